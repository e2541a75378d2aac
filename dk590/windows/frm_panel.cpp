/*
 * Shows the meter's face as a fixed-size widget. A painted background pixmap sits under label
 * pictures for the digits and annunciator marks, with transparent key areas laid over the drawn
 * keys. Decode steps and timer ticks change a held PanelDisplay through logger functions, and
 * render copies that state to the labels, touching only the digit pictures that changed. Key areas
 * turn mouse input into signals that the panel re-emits. Presses elsewhere drag whichever window
 * holds the panel, and the context menu makes the panel a free window that is kept on top or not.
 */
#include "dk590/windows/frm_panel.h"

#include "dk590/windows/frm_panel_face.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace dk590 {

namespace {

// These are the starting and smallest pixel sizes for the "No Connection" text; the alarm label
// also uses the first.
constexpr int kNoLinkPixelSize = 17;
constexpr int kNoLinkMinPixelSize = 8;

// Maps a logger glyph set to the matching painted set. A value outside the three cases falls back
// to the 590 secondary set.
const ui::LcdGlyphs& pick(const PanelGlyphs& g, logger::GlyphSet set)
{
    switch (set) {
    case logger::GlyphSet::Main: return g.main;
    case logger::GlyphSet::Secondary590: return g.sub590;
    case logger::GlyphSet::Secondary589: return g.sub589;
    }
    return g.sub590;
}

QLabel* makePictureLabel(QWidget* parent, const QRect& rect, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse events pass through picture labels, so presses on digits and marks reach the panel and
    // start a drag there.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

PanelGlyphs::PanelGlyphs(qreal dpr)
    : main(ui::GlyphSet::RtdMain, dpr)
    , sub590(ui::GlyphSet::RtdSub590, dpr)
    , sub589(ui::GlyphSet::RtdSub589, dpr)
{
}

const ui::LcdGlyphs& PanelGlyphs::secondary(logger::GlyphSet set) const
{
    return pick(*this, set);
}

// --- key areas ---------------------------------------------------------------------

TPanelKey::TPanelKey(const QRect& geometry, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TPanelKey::mousePressEvent(QMouseEvent* event)
{
    // Only the left button arms a click, but pressed is emitted for any button, so the MAX MIN key
    // also reports other buttons going down.
    if (event->button() == Qt::LeftButton)
        m_leftDown = true;
    emit pressed();
    event->accept();
}

void TPanelKey::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs the left button to have gone down on this key and come up inside it. Sliding
    // off before releasing gives released but no clicked.
    const bool click = event->button() == Qt::LeftButton && m_leftDown && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftDown = false;
    emit released();
    if (click)
        emit clicked();
    event->accept();
}

// --- panel -------------------------------------------------------------------------

TfrmPanel::TfrmPanel(const PanelGlyphs& glyphs, QWidget* parent)
    : QWidget(parent)
    , m_glyphs(glyphs)
{
    setObjectName(QStringLiteral("frmPanel"));
    setWindowTitle(QStringLiteral("PANEL"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The face covers every pixel, so nothing needs painting under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(face::kClientSize);
    m_face = paintPanelFace(devicePixelRatioF());

    const qreal dpr = devicePixelRatioF();
    imglbt = addMark(face::kLowBattery, paintPanelMark(PanelMark::LowBattery, dpr), "imglbt");
    imgMIN = addMark(face::kMin, paintPanelMark(PanelMark::Min, dpr), "imgMIN");
    imgMAX = addMark(face::kMax, paintPanelMark(PanelMark::Max, dpr), "imgMAX");
    imgHOLD = addMark(face::kHold, paintPanelMark(PanelMark::Hold, dpr), "imgHOLD");
    imgAutoOff = addMark(face::kAutoOff, paintPanelMark(PanelMark::AutoOff, dpr), "imgAutoOff");
    imgREC = addMark(face::kRec, paintPanelMark(PanelMark::Rec, dpr), "imgREC");
    imgREL = addMark(face::kRel, paintPanelMark(PanelMark::Rel, dpr), "imgREL");
    imguF = addMark(face::kFahrenheit, paintPanelMark(PanelMark::Fahrenheit, dpr), "imguF");
    imguC = addMark(face::kCelsius, paintPanelMark(PanelMark::Celsius, dpr), "imguC");
    // One dot picture serves both decimal points, since kPoint and kPoint2 share the same size.
    const QPixmap point = paintPanelMark(PanelMark::Point, dpr);
    imgPoint = addMark(face::kPoint, point, "imgPoint");
    imgPoint2 = addMark(face::kPoint2, point, "imgPoint2");

    static const char* const mainNames[5] = {"MainD1", "MainD2", "MainD3", "MainD4", "MainD5"};
    for (int i = 0; i < 5; ++i)
        MainD[i] = makePictureLabel(this, face::kMainDigits[i], mainNames[i]);
    static const char* const subNames[4] = {"SubD1", "SubD2", "SubD3", "SubD4"};
    for (int i = 0; i < 4; ++i) {
        SubD[i] = makePictureLabel(this, face::kSubDigits[i], subNames[i]);
        // Both secondary sets are smaller than their positions (the 589's by
        // far): centred, the digits stand level with the fixed colon.
        SubD[i]->setAlignment(Qt::AlignCenter);
    }

    lblnolink = new QLabel(QStringLiteral("No Connection"), this);
    lblnolink->setObjectName(QStringLiteral("lblnolink"));
    lblnolink->setGeometry(face::kNoLink);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(kNoLinkPixelSize);
    // Where that face is missing its substitute runs wider; the text must
    // still fit the label whole.
    while (font.pixelSize() > kNoLinkMinPixelSize
           && QFontMetrics(font).horizontalAdvance(lblnolink->text()) > face::kNoLink.width())
        font.setPixelSize(font.pixelSize() - 1);
    lblnolink->setFont(font);
    QPalette palette = lblnolink->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    lblnolink->setPalette(palette);
    lblnolink->setAlignment(Qt::AlignCenter);
    lblnolink->setAttribute(Qt::WA_TransparentForMouseEvents);

    lblAlarm = new QLabel(this);
    lblAlarm->setObjectName(QStringLiteral("lblAlarm"));
    lblAlarm->setGeometry(face::kAlarm);
    QFont alarmFont = font;
    // The alarm label keeps the family of that font but returns to 17 px bold, however far the
    // no-connection text had to shrink.
    alarmFont.setPixelSize(kNoLinkPixelSize);
    alarmFont.setBold(true);
    lblAlarm->setFont(alarmFont);
    lblAlarm->setAlignment(Qt::AlignCenter);
    lblAlarm->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblAlarm->hide();

    btnClose = new TPanelKey(face::kKeyClose, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("Close PANEL"));
    btnMMA = new TPanelKey(face::kKeyMaxMin, this);
    btnMMA->setObjectName(QStringLiteral("btnMMA"));
    btnMMA->setToolTip(
        QStringLiteral("single click to change AVG/MAX/MIN mode, mouse down 2 seconds  to cancel ."));
    btnREL = new TPanelKey(face::kKeyRel, this);
    btnREL->setObjectName(QStringLiteral("btnREL"));
    btnHOLD = new TPanelKey(face::kKeyHold, this);
    btnHOLD->setObjectName(QStringLiteral("btnHOLD"));
    btnTT = new TPanelKey(face::kKeyTT, this);
    btnTT->setObjectName(QStringLiteral("btnTT"));
    btnCF = new TPanelKey(face::kKeyCF, this);
    btnCF->setObjectName(QStringLiteral("btnCF"));

    connect(btnClose, &TPanelKey::clicked, this, &TfrmPanel::btnCloseClick);
    connect(btnREL, &TPanelKey::clicked, this, &TfrmPanel::relClicked);
    connect(btnHOLD, &TPanelKey::clicked, this, &TfrmPanel::holdClicked);
    connect(btnTT, &TPanelKey::clicked, this, &TfrmPanel::ttClicked);
    connect(btnCF, &TPanelKey::clicked, this, &TfrmPanel::cfClicked);
    // The MAX MIN key reports press and release instead of a click, so the receiver can time how
    // long it is held.
    connect(btnMMA, &TPanelKey::pressed, this, &TfrmPanel::maxMinPressed);
    connect(btnMMA, &TPanelKey::released, this, &TfrmPanel::maxMinReleased);

    PopupMenu1 = new QMenu(this);
    StayOnTop1 = PopupMenu1->addAction(QStringLiteral("&Stay on top"));
    StayOnTop1->setObjectName(QStringLiteral("StayOnTop1"));
    // Checked from the start, although the panel stays a child window until
    // the first choice; choosing flips the mark.
    StayOnTop1->setCheckable(true);
    StayOnTop1->setChecked(true);
    connect(StayOnTop1, &QAction::triggered, this, &TfrmPanel::StayOnTop1Click);

    // m_shown is still empty here, so this first render sets every digit picture.
    render(m_display);
}

TfrmPanel::~TfrmPanel() = default;

QLabel* TfrmPanel::addMark(const QRect& rect, const QPixmap& picture, const char* name)
{
    QLabel* label = makePictureLabel(this, rect, name);
    label->setPixmap(picture);
    label->setVisible(false);
    return label;
}

void TfrmPanel::render(const logger::PanelDisplay& d)
{
    // Before any render there is nothing to compare with, so the new state is compared with itself
    // and every digit is set.
    const bool all = !m_shown.has_value();
    const logger::PanelDisplay& old = all ? d : *m_shown;
    for (int i = 0; i < 5; ++i)
        if (all || old.mainDigits[i] != d.mainDigits[i])
            MainD[i]->setPixmap(m_glyphs.main.glyph(d.mainDigits[i]));
    // A change of secondary glyph set repaints all four secondary digits, even when their codes
    // are equal, because the same code draws a different glyph in each set.
    const bool newSet = all || old.secondarySet != d.secondarySet;
    const ui::LcdGlyphs& sub = m_glyphs.secondary(d.secondarySet);
    for (int i = 0; i < 4; ++i)
        if (newSet || old.secondaryDigits[i] != d.secondaryDigits[i])
            SubD[i]->setPixmap(sub.glyph(d.secondaryDigits[i]));
    // The marks are cheap flags and are set on every render, changed or not.
    imgPoint->setVisible(d.point);
    imgPoint2->setVisible(d.point2);
    imgREC->setVisible(d.rec);
    imgMAX->setVisible(d.max);
    imgMIN->setVisible(d.min);
    imgHOLD->setVisible(d.hold);
    imgREL->setVisible(d.rel);
    imglbt->setVisible(d.lowBattery);
    imgAutoOff->setVisible(d.autoOff);
    imguC->setVisible(d.celsius);
    imguF->setVisible(d.fahrenheit);
    // Kept so the next render can skip digits whose codes did not change.
    m_shown = d;
}

void TfrmPanel::setAlarm(const QString& text, bool acknowledged)
{
    lblAlarm->setText(text);
    // Ringing: white on red; acknowledged: red on the body, still there until it clears.
    lblAlarm->setStyleSheet(acknowledged ? QStringLiteral("QLabel { color: #ff5050; border: 2px solid #ff5050; }")
                                         : QStringLiteral("QLabel { color: white; background: #d00000; }"));
    lblAlarm->setVisible(!text.isEmpty());
}

void TfrmPanel::SetNoConnection(bool noConnection)
{
    lblnolink->setVisible(noConnection);
}

void TfrmPanel::readingStepDecoded(logger::DecodeStep step, const logger::MeterReading& reading, int meterModel)
{
    // RenderStep updates the held display state from one decode step, and then the whole state is
    // rendered.
    logger::RenderStep(step, reading, meterModel, m_display);
    render(m_display);
    // Timers are asked for once per frame, after the StatusA step has set the flags that decide
    // them.
    if (step == logger::DecodeStep::StatusA)
        emit timersWanted(m_display.flashTimerRunning, m_display.maxMinTimerRunning);
}

void TfrmPanel::FlashTimerTick(const logger::MeterReading& reading)
{
    logger::FlashTimerTick(reading, m_display);
    render(m_display);
}

void TfrmPanel::MaxMinTimerTick()
{
    logger::MaxMinTimerTick(m_display);
    render(m_display);
}

QWidget* TfrmPanel::frameWindow()
{
    // A panel inside an MDI sub-window moves and closes with that frame. With no parent, or a
    // parent of another kind, the cast yields null and the panel itself is used.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

bool TfrmPanel::isFreeWindow() const
{
    return isWindow();
}

void TfrmPanel::btnCloseClick()
{
    // The panel has WA_DeleteOnClose, so closing its frame also deletes the panel.
    frameWindow()->close();
}

void TfrmPanel::StayOnTop1Click()
{
    // The action is checkable, so by the time triggered arrives, isChecked already holds the new
    // state.
    const bool onTop = StayOnTop1->isChecked();
    // The screen position is taken before reparenting so the panel reappears where it stood.
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    QWidget* owner = window();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // For an MDI panel, the owner is the window that holds the MDI area.
        owner = sub->mdiArea() ? sub->mdiArea()->window() : sub->window();
        // The panel is taken out of the sub-window and unparented before that frame closes, so
        // closing the frame does not close the panel, which deletes itself on close.
        if (QMdiArea* area = sub->mdiArea())
            area->removeSubWindow(this);
        setParent(nullptr);
        sub->close();
    } else if (parentWidget()) {
        // An already free panel has its owner as parent, so toggling again keeps the same owner.
        owner = parentWidget();
    }
    // A free window kept in front of the main window, or an ordinary one.
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Window;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    // A panel with no parent at all has window() equal to itself, and it stays without an owner.
    setParent(owner == this ? nullptr : owner, flags);
    move(topLeft);
    // Changing the parent hides a widget in Qt, so it has to be shown again.
    show();
}

void TfrmPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
    // The thin fixed border of a window without caption.
    p.setPen(QColor(128, 128, 128));
    p.setBrush(Qt::NoBrush);
    // The one-pixel adjustment puts the right and bottom edges on the last column and row (188 and
    // 527) instead of just outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmPanel::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class; the right button's menu arrives separately through
    // contextMenuEvent.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    QWidget* frame = frameWindow();
    // Stores the pointer's offset from the frame's top-left in screen coordinates. For example,
    // pressing at (400,300) on a frame whose corner is at (350,250) stores (50,50).
    m_dragOffset = event->globalPosition().toPoint() - frame->mapToGlobal(QPoint(0, 0));
    event->accept();
}

void TfrmPanel::mouseMoveEvent(QMouseEvent* event)
{
    // Moves only after a left press on the panel itself has stored an offset, and only while that
    // button is still held.
    if (!m_dragOffset || !(event->buttons() & Qt::LeftButton))
        return;
    QWidget* frame = frameWindow();
    const QPoint topLeft = event->globalPosition().toPoint() - *m_dragOffset;
    // A sub-window lives inside its parent, so the screen point is mapped into the parent's
    // coordinates, while a free window moves in screen coordinates. In the example above, the
    // pointer at (420,310) puts the corner at (370,260).
    if (!frame->isWindow() && frame->parentWidget())
        frame->move(frame->parentWidget()->mapFromGlobal(topLeft));
    else
        frame->move(topLeft);
    event->accept();
}

void TfrmPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Clearing the offset ends the drag, so later moves without a fresh press do nothing.
    if (event->button() == Qt::LeftButton)
        m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void TfrmPanel::contextMenuEvent(QContextMenuEvent* event)
{
    PopupMenu1->popup(event->globalPos());
}

} // namespace dk590
