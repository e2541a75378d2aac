// The virtual panel as frames from the fake meter leave it: which glyph each
// digit position shows, the points, the marks, blinking, and the keys.
#include "ui_fixture.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>

#include <utility>

using namespace dk590_ui_test;

namespace {

// The code of the glyph a position shows, found by comparing pictures;
// -1 when it shows none of the set.
int shownCode(const QLabel* label, const ui::LcdGlyphs& set, int codes)
{
    // The comparison is pixel-exact, so the glyphs must be drawn at the same device pixel ratio as
    // the panel; PanelTest builds its set from qApp->devicePixelRatio() for that reason.
    const QImage shown = label->pixmap().toImage();
    // codes bounds the search: 16 codes for the main set, 12 for the 590 secondary set; the first
    // match wins.
    for (int code = 0; code < codes; ++code)
        if (set.glyph(code).toImage() == shown)
            return code;
    return -1;
}

// Codes 0 to 9 are the digits themselves; these name the others used in the expected arrays.
constexpr int M = 10;   // minus
constexpr int B = 11;   // blank
constexpr int P = 12, E = 13, N = 14, L = 15;

struct PanelTest : Dk590Ui {
    dk590::PanelGlyphs glyphs{qApp->devicePixelRatio()};

    // Reads the five main positions from left to right.
    std::array<int, 5> mainDigits() const
    {
        std::array<int, 5> out{};
        for (int i = 0; i < 5; ++i)
            out[i] = shownCode(panel()->MainD[i], glyphs.main, 16);
        return out;
    }
    std::array<int, 4> subDigits() const
    {
        std::array<int, 4> out{};
        for (int i = 0; i < 4; ++i)
            out[i] = shownCode(panel()->SubD[i], glyphs.sub590, 12);
        return out;
    }
    // Checks the widget's own hide flag, so a mark counts as shown even when its window is not on
    // screen.
    static bool shown(const QWidget* w) { return !w->isHidden(); }
};

// One reading: the value field given to frame(), the five main glyph codes, and the two decimal
// points.
struct Worked {
    const char* name;
    const char* current;   // value field, hex
    std::array<int, 5> digits;
    bool point;
    bool point2;
};

} // namespace

// ---- main digits of the worked readings ---------------------------------------------

TEST_F(PanelTest, WorkedReadingsShowTheirDigitsAndPoint)
{
    start();
    // The rows are sent in this order to one panel; the OL row depends on coming after -123.45.
    const Worked rows[] = {
        {"-5.25", "80020d", {M, B, 5, 2, 5}, true, false},
        {"-123.45", "803039", {M, 1, 2, 3, 4}, false, true},
        {"OL after -123.45 has no point", "400000", {B, B, 0, L, B}, false, false},
        {"850.00", "014c08", {8, 5, 0, 0, 0}, true, false},
        {"0.00", "000000", {B, B, 0, 0, 0}, true, false},
        {"0.05", "000005", {B, B, 0, 0, 5}, true, false},
        {"-OL", "c00000", {M, B, 0, L, B}, false, false},
        {"OPEn", "100000", {B, 0, P, E, N}, false, false},
        {"1234.56: a first digit above 9 shows that code", "01e240", {12, 3, 4, 5, 6}, true, false},
    };
    for (const Worked& row : rows) {
        SCOPED_TRACE(row.name);
        // inject redraws the panel in the same call, so no tick is needed.
        port.inject(frame("00", row.current));
        EXPECT_EQ(mainDigits(), row.digits);
        EXPECT_EQ(shown(panel()->imgPoint), row.point);
        EXPECT_EQ(shown(panel()->imgPoint2), row.point2);
    }
}

TEST_F(PanelTest, SecondaryDigitsFollowTheTimeCodes)
{
    start();
    // With time code 0b30 the four positions show 0, blank (11), 3 and 0, one code per position.
    port.inject(frame("00", "000000", "0b30"));
    EXPECT_EQ(subDigits(), (std::array<int, 4>{0, B, 3, 0}));
    // Code 10 is drawn as an 8 on the 590.
    port.inject(frame("00", "000000", "a123"));
    EXPECT_EQ(subDigits(), (std::array<int, 4>{8, 1, 2, 3}));
}

TEST_F(PanelTest, TheFaceShowsTheDigitWhereItBelongs)
{
    start();
    // The rectangles below only hold for this face size.
    ASSERT_EQ(panel()->size(), QSize(189, 528));
    // The rectangle of the first main digit on the face.
    const QRect first(29, 98, 24, 45);
    auto inkIn = [&](const QRect& r) {
        const QImage picture = panel()->grab(r).toImage();
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 80;
        return dark;
    };
    port.inject(frame("00", "000000"));   // first digit blank
    const int blank = inkIn(first);
    port.inject(frame("00", "014c08"));   // 850.00: first digit 8
    // An 8 must add more than 100 dark pixels over the blank position.
    EXPECT_GT(inkIn(first), blank + 100);
}

// What a user must be able to read on the face: the whole "No Connection", and
// the time digits of either model level with the fixed colon between them.
TEST_F(PanelTest, FaceTextsFitAndTheTimeStandsLevelWithTheColon)
{
    // Built alone from the fixture's glyphs, without the main window; it lives on the stack, so
    // closing must not delete it.
    dk590::TfrmPanel face(glyphs);
    face.setAttribute(Qt::WA_DeleteOnClose, false);
    face.show();
    const QLabel* label = face.lblnolink;
    EXPECT_EQ(label->text(), "No Connection");
    EXPECT_LE(label->font().pixelSize(), 17);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());

    // First and last row of a rect that holds dark ink.
    auto inkRows = [&face](const QRect& r) {
        const QImage picture = face.grab(r).toImage();
        int top = -1, bottom = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 80) {
                    if (top < 0)
                        top = r.top() + y;
                    bottom = r.top() + y;
                }
        // Both values stay -1 when the rectangle holds no ink.
        return std::pair{top, bottom};
    };
    // The fixed colon between the time digits.
    const QRect colon(113, 170, 5, 25);
    for (const auto set : {logger::GlyphSet::Secondary590, logger::GlyphSet::Secondary589}) {
        SCOPED_TRACE(static_cast<int>(set));
        logger::PanelDisplay display;
        display.secondarySet = set;
        // An 8 lights every segment and so gives each digit its fullest ink extent.
        display.secondaryDigits = {8, 8, 8, 8};
        face.render(display);
        const auto [colonTop, colonBottom] = inkRows(colon);
        ASSERT_GE(colonTop, 0);
        for (const QLabel* digit : face.SubD) {
            const auto [digitTop, digitBottom] = inkRows(digit->geometry());
            // Each digit's ink must span the colon's: starting no lower and ending no higher.
            EXPECT_LE(digitTop, colonTop);
            EXPECT_GE(digitBottom, colonBottom);
        }
    }
}

// ---- marks, Hold, blinking ---------------------------------------------------------------

TEST_F(PanelTest, MarksFollowTheStatusBytes)
{
    start();
    // Status 00: Celsius is shown and every other mark is hidden.
    port.inject(frame("00", "000000"));
    EXPECT_TRUE(shown(panel()->imguC));
    EXPECT_FALSE(shown(panel()->imguF));
    EXPECT_FALSE(shown(panel()->imgHOLD) || shown(panel()->imgREL) || shown(panel()->imglbt)
                 || shown(panel()->imgAutoOff) || shown(panel()->imgREC));

    // Fahrenheit, low battery, REL; status B: auto power-off.
    port.inject(frame("d0", "000000", "0b30", "20"));
    // One frame sets four marks at once: three from status A and auto power-off from status B.
    EXPECT_TRUE(shown(panel()->imguF));
    EXPECT_FALSE(shown(panel()->imguC));
    EXPECT_TRUE(shown(panel()->imglbt));
    EXPECT_TRUE(shown(panel()->imgREL));
    EXPECT_TRUE(shown(panel()->imgAutoOff));
    EXPECT_FALSE(shown(panel()->imgHOLD));
}

TEST_F(PanelTest, HoldFreezesTheMainDigitsOnly)
{
    start();
    // -5.25 with its point, before HOLD.
    port.inject(frame("00", "80020d", "0b30"));
    // HOLD with another value and other time digits.
    port.inject(frame("20", "014c08", "1234"));
    // The main digits keep -5.25 while the secondary digits follow the new time code.
    EXPECT_EQ(mainDigits(), (std::array<int, 5>{M, B, 5, 2, 5}));
    EXPECT_TRUE(shown(panel()->imgPoint));
    EXPECT_TRUE(shown(panel()->imgHOLD));
    EXPECT_EQ(subDigits(), (std::array<int, 4>{1, 2, 3, 4}));
    // Released: the value shows again.
    port.inject(frame("00", "014c08", "1234"));
    EXPECT_EQ(mainDigits(), (std::array<int, 5>{8, 5, 0, 0, 0}));
}

TEST_F(PanelTest, RecordingMarkBlinksWithFlashTimer)
{
    start();
    port.inject(frame("09", "000000"));   // recording + blink
    // The blink bit starts FlashTimer.
    EXPECT_TRUE(main->FlashTimer.isActive());
    EXPECT_TRUE(shown(panel()->imgREC));
    // Each FlashTimerTimer call flips the mark.
    main->FlashTimerTimer();
    EXPECT_FALSE(shown(panel()->imgREC));
    main->FlashTimerTimer();
    EXPECT_TRUE(shown(panel()->imgREC));
    // The third flip leaves the mark hidden until the next frame.
    main->FlashTimerTimer();
    // The next frame sets the mark from the recording flag again.
    port.inject(frame("09", "000000"));
    EXPECT_TRUE(shown(panel()->imgREC));
    port.inject(frame("01", "000000"));   // recording without blink
    // Without the blink bit the timer stops and the mark stays lit.
    EXPECT_FALSE(main->FlashTimer.isActive());
    EXPECT_TRUE(shown(panel()->imgREC));
}

TEST_F(PanelTest, MaxMinMarksBlinkInModeThreeAndStopInModeOne)
{
    start();
    port.inject(frame("06", "000000"));   // mode 3
    // In mode 3 the timer shows both marks, then hides both.
    ASSERT_TRUE(main->MaxMinTimer.isActive());
    main->MaxMinTimerTimer();
    EXPECT_TRUE(shown(panel()->imgMAX) && shown(panel()->imgMIN));
    main->MaxMinTimerTimer();
    EXPECT_FALSE(shown(panel()->imgMAX) || shown(panel()->imgMIN));
    port.inject(frame("02", "000000"));   // mode 1
    EXPECT_FALSE(main->MaxMinTimer.isActive());
    // Mode 1 shows MAX only, steadily.
    EXPECT_TRUE(shown(panel()->imgMAX));
    EXPECT_FALSE(shown(panel()->imgMIN));
}

// ---- keys -----------------------------------------------------------------------------

TEST_F(PanelTest, KeysSendTheirCommandsWhileConnected)
{
    start();
    // Each key sends one command letter, wrapped by the fixture's command().
    const struct {
        dk590::TPanelKey* key;
        char code;
    } keys[] = {{panel()->btnREL, 'T'}, {panel()->btnHOLD, 'H'}, {panel()->btnTT, 'E'}, {panel()->btnCF, 'C'}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.code);
        port.clearWrites();
        QTest::mouseClick(k.key, Qt::LeftButton);
        // Exactly one write per click.
        EXPECT_EQ(port.writes(), QList<QByteArray>{command(k.code)});
    }
    EXPECT_TRUE(link->CommandSent());

    // MAX/MIN: a click steps the mode, two seconds and more held cancels it.
    port.clearWrites();
    // A 500 ms press counts as a click and sends 'M'; 3000 ms held counts as a cancel and sends
    // 'N'.
    QTest::mousePress(panel()->btnMMA, Qt::LeftButton);
    clock.advance(500);
    QTest::mouseRelease(panel()->btnMMA, Qt::LeftButton);
    QTest::mousePress(panel()->btnMMA, Qt::LeftButton);
    clock.advance(3000);
    QTest::mouseRelease(panel()->btnMMA, Qt::LeftButton);
    EXPECT_EQ(port.writes(), (QList<QByteArray>{command('M'), command('N')}));
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(PanelTest, KeysWithoutConnectionSendNothing)
{
    // start(false) gives the ID request no reply, so the link stays down.
    start(false);
    EXPECT_TRUE(shown(panel()->lblnolink));
    port.clearWrites();
    QTest::mouseClick(panel()->btnREL, Qt::LeftButton);
    // REL shows no message, HOLD shows "No Connection", and neither writes to the port.
    EXPECT_TRUE(messages().isEmpty());
    QTest::mouseClick(panel()->btnHOLD, Qt::LeftButton);
    EXPECT_EQ(messages(), QStringList{"No Connection"});
    EXPECT_TRUE(port.writes().isEmpty());
}

// ---- the window ---------------------------------------------------------------------------

TEST_F(PanelTest, CloseKeyClosesAndControlPanelBringsItBack)
{
    start();
    EXPECT_TRUE(main->ControlPanel1->isChecked());
    QTest::mouseClick(panel()->btnClose, Qt::LeftButton);
    // The subwindow is deleted later in the event loop, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel() == nullptr; }, 2000));
    EXPECT_FALSE(main->ControlPanel1->isChecked());

    // The recreated panel sits at the frame's origin, and its no-link label is hidden because the
    // link is up.
    main->ControlPanel1->trigger();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(main->ControlPanel1->isChecked());
    EXPECT_EQ(panel()->frameWindow()->pos(), QPoint(0, 0));
    EXPECT_FALSE(shown(panel()->lblnolink));
    // The new panel follows the frames at once.
    port.inject(frame("00", "014c08"));
    EXPECT_EQ(mainDigits(), (std::array<int, 5>{8, 5, 0, 0, 0}));
}

TEST_F(PanelTest, DraggingTheFaceMovesTheWindow)
{
    start();
    QWidget* frameWindow = panel()->frameWindow();
    frameWindow->move(40, 30);
    const QPoint before = frameWindow->pos();
    // The drag from (10, 450) to (40, 470) moves the frame window by the same (30, 20).
    QTest::mousePress(panel(), Qt::LeftButton, {}, QPoint(10, 450));
    QTest::mouseMove(panel(), QPoint(40, 470));
    QTest::mouseRelease(panel(), Qt::LeftButton, {}, QPoint(40, 470));
    EXPECT_EQ(frameWindow->pos(), before + QPoint(30, 20));
}

TEST_F(PanelTest, StayOnTopMakesAFreeWindowAndFlipsTheMark)
{
    start();
    // At start the panel is stay-on-top and embedded, not a window of its own.
    ASSERT_TRUE(panel()->StayOnTop1->isChecked());
    EXPECT_FALSE(panel()->isWindow());
    dk590::TfrmPanel* before = panel();

    panel()->StayOnTop1->trigger();   // now unchecked: a free, ordinary window
    // The same panel object is kept, not a new one.
    ASSERT_EQ(panel(), before);
    EXPECT_FALSE(panel()->StayOnTop1->isChecked());
    EXPECT_TRUE(panel()->isWindow());
    EXPECT_FALSE(panel()->windowFlags() & Qt::WindowStaysOnTopHint);

    panel()->StayOnTop1->trigger();
    // Checking it again sets the stay-on-top hint, and the panel still follows frames.
    EXPECT_TRUE(panel()->windowFlags() & Qt::WindowStaysOnTopHint);
    port.inject(frame("00", "80020d"));
    EXPECT_EQ(mainDigits(), (std::array<int, 5>{M, B, 5, 2, 5}));
}
