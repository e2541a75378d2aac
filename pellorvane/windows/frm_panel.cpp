/*
 * Builds the meter panel window: a fixed face picture under layered labels for digits, marks,
 * legends and texts, all created hidden. Transparent PanelKey areas sit on top, and their clicks
 * become the panel's signals. showPanelState is the one path that changes the display. It compares
 * the new state with the last one shown and updates only the digit pixmaps, label visibilities and
 * TT key tooltip that differ. showAlarm fills an alarm strip below the face, and
 * setAlarmStripShown reveals it by growing the fixed window height. The glyph sets are held by
 * reference, so the PanelGlyphs passed in must outlive the window.
 */
#include "pellorvane/windows/frm_panel.h"

#include "pellorvane/windows/panel_face.h"
#include "ui_common/chart.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>

namespace pellorvane {

namespace {

constexpr int kNoLinkPixelSize = 12;
constexpr int kChannelLabelPixelSize = 11;
// The strip's height is added below the face's fixed height when the strip is shown.
constexpr int kAlarmStripHeight = 20;
constexpr int kAlarmPixelSize = 12;

} // namespace

// Both glyph sets are painted at the given device pixel ratio.
PanelGlyphs::PanelGlyphs(qreal dpr)
    : main(ui::GlyphSet::TcMain, dpr)
    , sub(ui::GlyphSet::TcSub, dpr)
{
}

// --- key areas ---------------------------------------------------------------------

PanelKey::PanelKey(const QRect& geometry, const char* name, const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setGeometry(geometry);
    setToolTip(hint);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PanelKey::mousePressEvent(QMouseEvent* event)
{
    // A press with any other button clears the flag, so a following left release is not taken as a
    // click.
    m_leftDown = event->button() == Qt::LeftButton;
    event->accept();
}

void PanelKey::mouseReleaseEvent(QMouseEvent* event)
{
    // Worked example: pressing left on the key, dragging out and releasing gives no click, because
    // the release point is outside rect().
    const bool click = event->button() == Qt::LeftButton && m_leftDown && rect().contains(event->position().toPoint());
    m_leftDown = false;
    event->accept();
    if (click)
        emit clicked();
}

// Qt sends press, release, double-click, release. Clearing the flag here stops the final release
// from emitting a second clicked.
void PanelKey::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of the pair has already been reported.
    m_leftDown = false;
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

// --- panel -------------------------------------------------------------------------

TfrmPanel::TfrmPanel(const PanelGlyphs& glyphs, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
    , m_glyphs(glyphs)
{
    setObjectName(QStringLiteral("frmPanel"));
    setWindowTitle(QStringLiteral("PANEL"));
    setFixedSize(face::kClientSize);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Filling the window white gives the strip area and any gaps a white ground.
    setAutoFillBackground(true);

    const qreal dpr = devicePixelRatioF();
    // The face is shown at once; addPicture leaves every label hidden.
    Image1 = addPicture(QRect(QPoint(0, 0), face::kClientSize), paintPanelFace(dpr), "Image1");
    Image1->setVisible(true);
    for (int m = 0; m < 4; ++m) {
        static const char* const names[4] = {"imgSpec520", "imgSpec521", "imgSpec522", "imgSpec523"};
        // Each legend is painted from 520 + m, matching the object names.
        imgSpec[static_cast<std::size_t>(m)] = addPicture(face::kSpec, paintKeyLegend(520 + m, dpr), names[m]);
    }
    imgtk = addPicture(face::kTypeKLegend, paintTypeLegend(false, dpr), "imgtk");
    imgtkj = addPicture(face::kTypeKJLegend, paintTypeLegend(true, dpr), "imgtkj");

    static const char* const mainNames[4] = {"MainD1", "MainD2", "MainD3", "MainD4"};
    for (int i = 0; i < 4; ++i) {
        // Digits start with no pixmap. The showPanelState call at the end of the constructor
        // paints them.
        MainD[static_cast<std::size_t>(i)] = addPicture(face::kMainDigits[i], {}, mainNames[i]);
        MainD[static_cast<std::size_t>(i)]->setVisible(true);
    }
    static const char* const subNames[6] = {"SubD1", "SubD2", "SubD3", "SubD4", "SubD5", "SubD6"};
    for (int i = 0; i < 6; ++i) {
        SubD[static_cast<std::size_t>(i)] = addPicture(face::kSubDigits[i], {}, subNames[i]);
        SubD[static_cast<std::size_t>(i)]->setVisible(true);
    }
    // Marks are painted now but stay hidden; their visibility comes only from the panel state.
    imgPoint = addPicture(face::kPoint, paintPanelMark(PanelMark::Point, dpr), "imgPoint");
    MainMinus = addPicture(face::kMainMinus, paintPanelMark(PanelMark::MainMinus, dpr), "MainMinus");
    imgCOL = addPicture(face::kColon, paintPanelMark(PanelMark::Colon, dpr), "imgCOL");
    imgSubPoint = addPicture(face::kSubPoint, paintPanelMark(PanelMark::SubPoint, dpr), "imgSubPoint");
    imgMIN = addPicture(face::kMin, paintPanelMark(PanelMark::Min, dpr), "imgMIN");
    imgAVG = addPicture(face::kAvg, paintPanelMark(PanelMark::Avg, dpr), "imgAVG");
    imgMAX = addPicture(face::kMax, paintPanelMark(PanelMark::Max, dpr), "imgMAX");
    imgHOLD = addPicture(face::kHold, paintPanelMark(PanelMark::Hold, dpr), "imgHOLD");
    imgT1 = addPicture(face::kT1, paintPanelMark(PanelMark::T1, dpr), "imgT1");
    imgT2 = addPicture(face::kT2, paintPanelMark(PanelMark::T2, dpr), "imgT2");
    imgT1_T2 = addPicture(face::kT1T2, paintPanelMark(PanelMark::T1T2, dpr), "imgT1_T2");
    imgREL = addPicture(face::kRel, paintPanelMark(PanelMark::Rel, dpr), "imgREL");
    imglbt = addPicture(face::kLowBattery, paintPanelMark(PanelMark::LowBattery, dpr), "imglbt");
    imgK = addPicture(face::kTypeK, paintPanelMark(PanelMark::TypeK, dpr), "imgK");
    imgJ = addPicture(face::kTypeJ, paintPanelMark(PanelMark::TypeJ, dpr), "imgJ");
    imgdT1 = addPicture(face::kSubT1, paintPanelMark(PanelMark::SubT1, dpr), "imgdT1");
    imgdT2 = addPicture(face::kSubT2, paintPanelMark(PanelMark::SubT2, dpr), "imgdT2");
    imguC = addPicture(face::kUnitC, paintPanelMark(PanelMark::UnitC, dpr), "imguC");
    imguF = addPicture(face::kUnitF, paintPanelMark(PanelMark::UnitF, dpr), "imguF");
    imgdC = addPicture(face::kSubUnitC, paintPanelMark(PanelMark::SubUnitC, dpr), "imgdC");
    imgdF = addPicture(face::kSubUnitF, paintPanelMark(PanelMark::SubUnitF, dpr), "imgdF");

    // The text is built from the constant's explicit size rather than relying on a terminator.
    lblnolink = addText(face::kNoLink, QString::fromLatin1(thermo::kNoLinkText.data(), static_cast<qsizetype>(thermo::kNoLinkText.size())), Qt::red,
                        "lblnolink");
    QFont font = lblnolink->font();
    font.setPixelSize(kNoLinkPixelSize);
    font.setBold(true);
    lblnolink->setFont(font);
    lblt1 = addText(face::kLabelT1, QStringLiteral("T1"), Qt::white, "lblt1");
    lblt2 = addText(face::kLabelT2, QStringLiteral("T2"), Qt::white, "lblt2");
    for (QLabel* label : {lblt1, lblt2}) {
        QFont bold = label->font();
        bold.setPixelSize(kChannelLabelPixelSize);
        bold.setBold(true);
        label->setFont(bold);
    }

    // The strip sits just below the face. It is hidden and stays outside the fixed size until
    // setAlarmStripShown.
    lblAlarm = new QLabel(this);
    lblAlarm->setObjectName(QStringLiteral("lblAlarm"));
    lblAlarm->setGeometry(0, face::kClientSize.height(), face::kClientSize.width(), kAlarmStripHeight);
    lblAlarm->setAlignment(Qt::AlignCenter);
    lblAlarm->setAutoFillBackground(true);
    QFont alarmFont = lblAlarm->font();
    alarmFont.setPixelSize(kAlarmPixelSize);
    alarmFont.setBold(true);
    lblAlarm->setFont(alarmFont);
    lblAlarm->hide();

    btnClose = new PanelKey(face::kKeyClose, "btnClose", QStringLiteral("Close PANEL"), this);
    btnREL = new PanelKey(face::kKeyRel, "btnREL", QStringLiteral("REL button"), this);
    btnHOLD = new PanelKey(face::kKeyHold, "btnHOLD", QStringLiteral("HOLD button"), this);
    btnMMA = new PanelKey(face::kKeyMma, "btnMMA",
                          QStringLiteral("single click to change AVG/MAX/MIN mode, double click to cancel ."), this);
    // The TT key's tooltip starts empty and comes from the state's btnTTHint.
    btnTT = new PanelKey(face::kKeyTT, "btnTT", QString(), this);
    btnCF = new PanelKey(face::kKeyCF, "btnCF", QStringLiteral("Change degree"), this);
    // The close key closes only this window.
    connect(btnClose, &PanelKey::clicked, this, &QWidget::close);
    connect(btnREL, &PanelKey::clicked, this, &TfrmPanel::relClicked);
    connect(btnHOLD, &PanelKey::clicked, this, &TfrmPanel::holdClicked);
    connect(btnMMA, &PanelKey::clicked, this, &TfrmPanel::mmaClicked);
    // A double click on MMA emits mmaClicked for the first click and then mmaDoubleClicked.
    connect(btnMMA, &PanelKey::doubleClicked, this, &TfrmPanel::mmaDoubleClicked);
    connect(btnTT, &PanelKey::clicked, this, &TfrmPanel::ttClicked);
    connect(btnCF, &PanelKey::clicked, this, &TfrmPanel::cfClicked);

    // The digit positions start with the glyphs of an all-blank display.
    showPanelState(thermo::PanelState{});
}

// Sounding with text shows white text on the alarm colour. Not sounding shows alarm-coloured text
// on white. Empty text keeps a white ground.
void TfrmPanel::showAlarm(const QString& text, bool sounding)
{
    lblAlarm->setText(text);
    QPalette p = lblAlarm->palette();
    const QColor alarm = ui::Chart::alarmColor();
    p.setColor(QPalette::Window, !text.isEmpty() && sounding ? alarm : QColor(Qt::white));
    p.setColor(QPalette::WindowText, sounding ? QColor(Qt::white) : alarm);
    lblAlarm->setPalette(p);
}

void TfrmPanel::setAlarmStripShown(bool shown)
{
    // isVisibleTo is used so the check is right while the window itself is hidden; an unchanged
    // state does nothing.
    if (lblAlarm->isVisibleTo(this) == shown)
        return;
    lblAlarm->setVisible(shown);
    // The fixed height grows or shrinks by the strip's 20 pixels, so without alarms the window is
    // exactly the face.
    setFixedSize(face::kClientSize + QSize(0, shown ? kAlarmStripHeight : 0));
}

QLabel* TfrmPanel::addPicture(const QRect& rect, const QPixmap& picture, const char* name)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Labels ignore the mouse, so presses reach whatever lies below them.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A null pixmap is skipped, leaving digit labels blank until showPanelState sets them.
    if (!picture.isNull())
        label->setPixmap(picture);
    label->setVisible(false);
    return label;
}

QLabel* TfrmPanel::addText(const QRect& rect, const QString& text, const QColor& colour, const char* name)
{
    // Going through addPicture makes text labels hidden and mouse-transparent as well.
    QLabel* label = addPicture(rect, {}, name);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

void TfrmPanel::showPanelState(const thermo::PanelState& s)
{
    // With no state shown yet, everything is applied. old then aliases s and serves only to keep
    // the comparisons valid.
    const bool all = !m_shown.has_value();
    const thermo::PanelState& old = all ? s : *m_shown;
    for (std::size_t i = 0; i < MainD.size(); ++i)
        if (all || old.MainD[i] != s.MainD[i])
            MainD[i]->setPixmap(m_glyphs.main.glyph(s.MainD[i]));
    for (std::size_t i = 0; i < SubD.size(); ++i)
        if (all || old.SubD[i] != s.SubD[i])
            SubD[i]->setPixmap(m_glyphs.sub.glyph(s.SubD[i]));

    const std::pair<QLabel*, bool> shown[] = {
        {imgPoint, s.imgPoint}, {MainMinus, s.MainMinus}, {imgCOL, s.imgCOL},   {imgSubPoint, s.imgSubPoint},
        {imgMIN, s.imgMIN},     {imgAVG, s.imgAVG},       {imgMAX, s.imgMAX},   {imgHOLD, s.imgHOLD},
        {imgREL, s.imgREL},     {imglbt, s.imglbt},       {imgK, s.imgK},       {imgJ, s.imgJ},
        {imguC, s.imguC},       {imguF, s.imguF},         {imgdC, s.imgdC},     {imgdF, s.imgdF},
        {imgT1, s.imgT1},       {imgT2, s.imgT2},         {imgT1_T2, s.imgT1_T2}, {imgdT1, s.imgdT1},
        {imgdT2, s.imgdT2},     {lblnolink, s.lblnolink}, {lblt1, s.lblt1},     {lblt2, s.lblt2},
        {imgSpec[0], s.imgSpec520}, {imgSpec[1], s.imgSpec521}, {imgSpec[2], s.imgSpec522},
        {imgSpec[3], s.imgSpec523}, {imgtk, s.imgtk},     {imgtkj, s.imgtkj},
    };
    // Visibility is compared with the widget itself rather than the old state, so it also holds on
    // the first call.
    for (const auto& [label, visible] : shown)
        if (label->isVisibleTo(this) != visible)
            label->setVisible(visible);
    if (all || old.btnTTHint != s.btnTTHint)
        btnTT->setToolTip(QString::fromUtf8(s.btnTTHint.data(), static_cast<qsizetype>(s.btnTTHint.size())));
    // Stored after applying, so the next call diffs against what is now on screen.
    m_shown = s;
}

} // namespace pellorvane
