// The panel of a one- and a two-channel meter as frames leave it: glyphs,
// points, marks, labels and key legend; and its keys, which send their
// command byte only to a linked meter.
#include "ui_fixture.h"

#include "meter_thermocouple/meter_link.h"
#include "pellorvane/windows/frm_panel.h"

#include <QImage>
#include <QLabel>

using namespace pell_ui_test;
using pellorvane::TfrmPanel;

namespace {

const QByteArray kId523 = QByteArray("523\x13", 4);
constexpr int B = 11;   // blank
constexpr int H = 12;   // the letter H of the sub display

// The code of the glyph a position shows, found by comparing pictures; -1 for none of the set.
int shownCode(const QLabel* label, const ui::LcdGlyphs& set)
{
    const QImage image = label->pixmap().toImage();
    for (int code = 0; code < ui::glyphCodeCount(set.set()); ++code)
        if (set.glyph(code).toImage() == image)
            return code;
    return -1;
}

struct PanelTest : ::testing::Test {
    pellorvane::PanelGlyphs glyphs{qApp->devicePixelRatio()};
    TfrmPanel panel{glyphs};
    thermo::MeterLink meter;

    void model(const QByteArray& id)
    {
        meter.ApplyModel({reinterpret_cast<const std::uint8_t*>(id.constData()), static_cast<std::size_t>(id.size())});
        panel.showPanelState(meter.panel());
    }
    void receive(const QByteArray& frame)
    {
        meter.OnBytesReceived(
            {reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<std::size_t>(frame.size())});
        panel.showPanelState(meter.panel());
    }
    std::vector<int> mainDigits() const
    {
        std::vector<int> out;
        for (const QLabel* d : panel.MainD)
            out.push_back(shownCode(d, glyphs.main));
        return out;
    }
    std::vector<int> subDigits() const
    {
        std::vector<int> out;
        for (const QLabel* d : panel.SubD)
            out.push_back(shownCode(d, glyphs.sub));
        return out;
    }
    static bool shown(const QWidget* w) { return !w->isHidden(); }
    // The visible ones among the channel marks, main display first.
    std::vector<std::string> channelMarks() const
    {
        std::vector<std::string> out;
        for (const QLabel* l : {panel.imgT1, panel.imgT2, panel.imgT1_T2, panel.imgdT1, panel.imgdT2})
            if (shown(l))
                out.push_back(l->objectName().toStdString());
        return out;
    }
};

} // namespace

TEST_F(PanelTest, FreshPanelShowsBlanksAndNoMarks)
{
    EXPECT_EQ(panel.windowTitle(), "PANEL");
    EXPECT_EQ(panel.size(), QSize(152, 422));
    EXPECT_EQ(mainDigits(), std::vector<int>(4, B));
    EXPECT_EQ(subDigits(), std::vector<int>(6, B));
    for (const QLabel* l : {panel.imgPoint, panel.MainMinus, panel.imgCOL, panel.imgMAX, panel.lblnolink, panel.lblt1,
                            panel.imgSpec[0], panel.imgSpec[1]})
        EXPECT_FALSE(shown(l)) << l->objectName().toStdString();
    // Positions of the model's own elements.
    EXPECT_EQ(panel.MainD[3]->geometry(), QRect(98, 99, 14, 24));
    EXPECT_EQ(panel.SubD[5]->geometry(), QRect(97, 125, 8, 14));
    EXPECT_EQ(panel.btnCF->geometry(), QRect(84, 270, 51, 34));
    EXPECT_EQ(panel.imgSpec[2]->pos(), QPoint(14, 264));
}

TEST_F(PanelTest, OneChannelMeterShowsItsTimer)
{
    model(kId520);
    EXPECT_TRUE(shown(panel.imgSpec[0]));
    EXPECT_FALSE(shown(panel.imgSpec[1]) || shown(panel.imgSpec[2]) || shown(panel.imgSpec[3]));
    EXPECT_TRUE(shown(panel.imgtk));
    EXPECT_FALSE(shown(panel.lblt1) || shown(panel.lblt2));
    EXPECT_EQ(panel.btnTT->toolTip(), "START/STOP TIMER");

    receive(kFrame520);   // MAX and REL, 123.4, timer 05:30 in minutes and seconds
    EXPECT_EQ(mainDigits(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(shown(panel.imgPoint));
    EXPECT_FALSE(shown(panel.MainMinus));
    EXPECT_EQ(subDigits(), (std::vector<int>{0, 5, 3, 0, B, B}));
    EXPECT_TRUE(shown(panel.imgCOL));
    EXPECT_TRUE(shown(panel.imgMAX) && shown(panel.imgREL) && shown(panel.imgK) && shown(panel.imguC));
    EXPECT_FALSE(shown(panel.imgMIN) || shown(panel.imgAVG) || shown(panel.imgHOLD) || shown(panel.imgJ));
    EXPECT_TRUE(channelMarks().empty());

    receive(hex("02 91 00 12 34 05 30 03"));   // hours and minutes: the sixth position shows H
    EXPECT_EQ(subDigits(), (std::vector<int>{0, 5, 3, 0, B, H}));
    receive(hex("02 11 07 12 34 05 30 03"));   // over range, minus, unit F
    EXPECT_EQ(mainDigits(), std::vector<int>(4, 10));
    EXPECT_FALSE(shown(panel.imgPoint));
    EXPECT_TRUE(shown(panel.MainMinus));
    EXPECT_TRUE(shown(panel.imguF));
    EXPECT_FALSE(shown(panel.imguC));
}

TEST_F(PanelTest, TwoChannelMeterShowsT2AndItsSelector)
{
    model(kId523);
    EXPECT_TRUE(shown(panel.imgSpec[3]));
    EXPECT_TRUE(shown(panel.imgtkj));
    EXPECT_FALSE(shown(panel.imgtk));
    EXPECT_TRUE(shown(panel.lblt1) && shown(panel.lblt2));
    EXPECT_EQ(panel.btnTT->toolTip(), "T1/T2/T1-T2 switch");

    receive(kFrame521);   // selector 2: T1 on the main display, T2 on the sub display; 12.3 and 45.6
    EXPECT_EQ(mainDigits(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(subDigits(), (std::vector<int>{B, B, 0, 4, 5, 6}));
    EXPECT_TRUE(shown(panel.imgSubPoint));
    EXPECT_FALSE(shown(panel.imgCOL));
    EXPECT_TRUE(shown(panel.imgdC));
    EXPECT_EQ(channelMarks(), (std::vector<std::string>{"imgT1", "imgdT2"}));

    receive(hex("02 88 18 01 23 04 56 03"));   // type J, selector 0, T2 over range
    EXPECT_EQ(subDigits(), (std::vector<int>{B, B, 10, 10, 10, 10}));
    EXPECT_TRUE(shown(panel.imgJ));
    EXPECT_EQ(channelMarks(), (std::vector<std::string>{"imgT1_T2", "imgdT1"}));
}

// ---- the keys, through the program ----

struct PanelKeys : PellUi {};

TEST_F(PanelKeys, SendTheirByteOnlyToALinkedMeter)
{
    make();
    TfrmPanel* panel = program->frmPanel.get();
    panel->show();
    QTest::mouseClick(panel->btnHOLD, Qt::LeftButton);
    EXPECT_TRUE(port.writes().isEmpty());
    bool noLink = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == "No Link")
            noLink = true;
    EXPECT_TRUE(noLink);

    link->FormActivate();
    ASSERT_TRUE(link->Linked());
    port.clearWrites();
    QTest::mouseClick(panel->btnREL, Qt::LeftButton);
    QTest::mouseClick(panel->btnHOLD, Qt::LeftButton);
    QTest::mouseClick(panel->btnMMA, Qt::LeftButton);
    QTest::mouseDClick(panel->btnMMA, Qt::LeftButton);
    QTest::mouseClick(panel->btnTT, Qt::LeftButton);
    QTest::mouseClick(panel->btnCF, Qt::LeftButton);
    // A double click is a click and then the cancel.
    EXPECT_EQ(port.written(), "RHMNTC");

    QTest::mouseClick(panel->btnClose, Qt::LeftButton);
    EXPECT_TRUE(panel->isHidden());
}
