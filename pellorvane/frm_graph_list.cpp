/*
 * Shows tabular readings as a zoomable chart of one or two channels. prepare resets the chart for
 * a data set, and showDrawn brings the window forward and draws it. A zoom by the user enables the
 * Undo Zoom button and menu item, which undo the zoom and disable themselves again. The Range menu
 * takes whole-number limits in either order, while line style, point marks and titles change the
 * chart directly.
 */
#include "pellorvane/frm_graph_list.h"

#include "pellorvane/help.h"
#include "ui_common/chart.h"
#include "ui_common/edit_title_dialog.h"
#include "ui_common/range_rule.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pellorvane {

namespace {

// Line colour of the second channel; prepare gives the first the chart's default first colour.
const QColor kSecondLine(255, 0, 0);

QPushButton* toolButton(QWidget* parent, QLayout* layout, const QString& text, const QString& hint, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

// With 15 significant digits, 'g' switches to exponent form only for magnitudes of 1e15 and above
// or below 1e-4.
QString generalNumber(double v)
{
    // General format without trailing zeros: 1370, 12.5.
    return QString::number(v, 'g', 15);
}

} // namespace

// nullopt whenever ui::parseWholeNumber refuses the text; the range handler turns that into a
// message.
std::optional<int> parseWholeLimit(const QString& text)
{
    int value = 0;
    if (!ui::parseWholeNumber(text, &value))
        return std::nullopt;
    return value;
}

TfrmGraphList::TfrmGraphList(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmGraphList"));
    setWindowTitle(QStringLiteral("Graphing from  Tabular"));
    resize(640, 400);

    QMenuBar* bar = menuBar();
    QMenu* print = bar->addMenu(QStringLiteral("&Print"));
    mnuPrint = print->addAction(QStringLiteral("&Print"), this, &TfrmGraphList::btnPrintClick);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setStatusTip(QStringLiteral("PRINT"));
    QMenu* option = bar->addMenu(QStringLiteral("&Option"));
    QMenu* line = option->addMenu(QStringLiteral("&Line"));
    mnuThin = line->addAction(QStringLiteral("&Thin"), this, &TfrmGraphList::mnuThinClick);
    mnuThick = line->addAction(QStringLiteral("Thick"), this, &TfrmGraphList::mnuThickClick);
    mnuThin->setObjectName(QStringLiteral("mnuThin"));
    mnuThick->setObjectName(QStringLiteral("mnuThick"));
    mnuThin->setCheckable(true);
    mnuThick->setCheckable(true);
    // Thin starts checked, matching the thin lines prepare sets.
    mnuThin->setChecked(true);
    mnuMarkData = option->addAction(QStringLiteral("&Mark Data"), this, &TfrmGraphList::mnuMarkDataClick);
    mnuMarkData->setObjectName(QStringLiteral("mnuMarkData"));
    mnuMarkData->setStatusTip(QStringLiteral("mark data-points with a small circle"));
    mnuMarkData->setCheckable(true);
    mnuMarkData->setChecked(true);
    // This menu item and btnClear run the same handler, and setUndoEnabled enables or disables
    // them together.
    UndoZoom1 = bar->addAction(QStringLiteral("&Undo Zoom"), this, &TfrmGraphList::btnClearClick);
    UndoZoom1->setObjectName(QStringLiteral("UndoZoom1"));
    mnuRange = bar->addAction(QStringLiteral("&Range"), this, &TfrmGraphList::mnuRangeClick);
    mnuRange->setObjectName(QStringLiteral("mnuRange"));
    mnuRange->setStatusTip(QStringLiteral("setup vertical display range"));
    mnuTitle = bar->addAction(QStringLiteral("&Title"), this, &TfrmGraphList::mnuTitleClick);
    mnuTitle->setObjectName(QStringLiteral("mnuTitle"));
    mnuHelp = bar->addAction(QStringLiteral("&Help"), this, &TfrmGraphList::btnHelpClick);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* tools = new QHBoxLayout;
    btnPrint = toolButton(central, tools, QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnClear = toolButton(central, tools, QStringLiteral("Undo Zoom"), QStringLiteral("Clear Graph"), "btnClear");
    btnHelp = toolButton(central, tools, QStringLiteral("Help"), QStringLiteral("HELP"), "btnHelp");
    tools->addStretch();
    layout->addLayout(tools);

    PESGraph1 = new ui::Chart(central);
    PESGraph1->setObjectName(QStringLiteral("PESGraph1"));
    layout->addWidget(PESGraph1, 1);
    setCentralWidget(central);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmGraphList::btnPrintClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmGraphList::btnClearClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmGraphList::btnHelpClick);
    // Each zoom the user makes enables the undo controls.
    connect(PESGraph1, &ui::Chart::zoomedIn, this, &TfrmGraphList::PESGraph1ZoomIn);

    // The chart as designed: lines, grid on both axes, legend, X scaled to the points.
    PESGraph1->setPlottingMethod(ui::PlottingMethod::Line);
    PESGraph1->setGrid(true, true);
    PESGraph1->setShowLegend(true);
    PESGraph1->setManualScaleX(false);
    // setUndoEnabled uses both btnClear and UndoZoom1, so it can only run after both exist;
    // nothing is zoomed yet.
    setUndoEnabled(false);
}

void TfrmGraphList::setDialogs(ui::TfrmSetupScale* scaleDialog, ui::TfrmEditTitle* titleDialog)
{
    m_scaleDialog = scaleDialog;
    m_titleDialog = titleDialog;
}

void TfrmGraphList::prepare(int channels, int slotCount, double lower, double upper)
{
    // Any count other than 2 means one channel: 3 gives 1, and so does 0.
    m_channels = channels == 2 ? 2 : 1;
    // A zoom left from an earlier data set is undone first, and undo is disabled to match.
    if (PESGraph1->isZoomed())
        PESGraph1->undoZoom();
    setUndoEnabled(false);
    PESGraph1->setSubsetCount(m_channels);
    PESGraph1->setPointCount(slotCount);
    PESGraph1->resetSubsets();
    if (m_channels == 2) {
        PESGraph1->setSubsetLabel(0, QStringLiteral("Main"));
        PESGraph1->setSubsetLabel(1, QStringLiteral("Second"));
        PESGraph1->setSubsetColor(1, kSecondLine);
    } else {
        PESGraph1->setSubsetLabel(0, QString());
    }
    PESGraph1->setSubsetColor(0, ui::defaultSubsetColor(0));
    PESGraph1->setMainTitle(QStringLiteral("Data Graph"));
    PESGraph1->setSubTitle(QString());
    PESGraph1->setYAxisLabel(QStringLiteral("Degree"));
    PESGraph1->setXAxisLabel(QStringLiteral("Time"));
    PESGraph1->setMarkPoints(true);
    mnuMarkData->setChecked(true);
    PESGraph1->setAllowCustomization(true);
    PESGraph1->setCursorPromptTracking(true);
    // Zooming on both axes is switched on here, not in the constructor.
    PESGraph1->setZoomMode(ui::ZoomMode::Both);
    PESGraph1->setManualScaleX(false);
    PESGraph1->setManualRangeY(lower, upper);
    // Thin lines; setLineStyle keeps both menu checks in step without redrawing.
    setLineStyle(false);
}

void TfrmGraphList::showDrawn()
{
    // showNormal also brings the window back from minimized or maximized, and raise puts it in
    // front.
    showNormal();
    raise();
    PESGraph1->redraw();
}

void TfrmGraphList::setUndoEnabled(bool enabled)
{
    btnClear->setEnabled(enabled);
    UndoZoom1->setEnabled(enabled);
}

void TfrmGraphList::PESGraph1ZoomIn()
{
    setUndoEnabled(true);
}

void TfrmGraphList::btnClearClick()
{
    // Both undo controls call this; they stay disabled until the next zoomedIn.
    PESGraph1->undoZoom();
    setUndoEnabled(false);
}

void TfrmGraphList::btnPrintClick()
{
    // The chart's own dialog; it prints in landscape.
    PESGraph1->printDialog();
}

void TfrmGraphList::btnHelpClick()
{
    openHelp(QString::fromLatin1(kTopicGraphList));
}

void TfrmGraphList::setLineStyle(bool thick)
{
    PESGraph1->setAllLineTypes(thick ? ui::LineType::ThickSolid : ui::LineType::ThinSolid);
    mnuThick->setChecked(thick);
    mnuThin->setChecked(!thick);
}

void TfrmGraphList::mnuThinClick()
{
    setLineStyle(false);
    PESGraph1->redraw();
}

void TfrmGraphList::mnuThickClick()
{
    setLineStyle(true);
    PESGraph1->redraw();
}

void TfrmGraphList::mnuMarkDataClick()
{
    // Toggles from the chart's setting, then copies the result to the action so that the two
    // agree.
    PESGraph1->setMarkPoints(!PESGraph1->markPoints());
    mnuMarkData->setChecked(PESGraph1->markPoints());
    PESGraph1->redraw();
}

void TfrmGraphList::mnuRangeClick()
{
    if (!m_scaleDialog)
        return;
    // The dialog opens with the chart's current Y range, in general number form.
    const ui::ScaleValues values =
        m_scaleDialog->askScale(generalNumber(PESGraph1->manualMaxY()), generalNumber(PESGraph1->manualMinY()));
    if (values.result != ui::DialogResult::Ok)
        return;
    // Maximum is checked first; if it cannot be read, the minimum is not looked at and the range
    // stays as it was.
    const std::optional<int> maximum = parseWholeLimit(values.maximum);
    if (!maximum) {
        emit message(QStringLiteral("'%1' is not a valid integer value").arg(values.maximum));
        return;
    }
    const std::optional<int> minimum = parseWholeLimit(values.minimum);
    if (!minimum) {
        emit message(QStringLiteral("'%1' is not a valid integer value").arg(values.minimum));
        return;
    }
    int upper = *maximum;
    int lower = *minimum;
    // Limits given the wrong way round are swapped: maximum 10 and minimum 50 give 10..50; equal
    // limits such as 20 and 20 become 20..21.
    if (lower > upper)
        std::swap(lower, upper);
    // Equal limits leave no height to draw in.
    PESGraph1->setManualRangeY(lower, upper == lower ? upper + 1 : upper);
    PESGraph1->redraw();
}

void TfrmGraphList::mnuTitleClick()
{
    if (!m_titleDialog)
        return;
    // The dialog starts from the chart's current titles; on Ok both are set, then one redraw shows
    // them.
    const ui::TitleValues values = m_titleDialog->askTitles(PESGraph1->mainTitle(), PESGraph1->subTitle());
    if (values.result != ui::DialogResult::Ok)
        return;
    PESGraph1->setSubTitle(values.subTitle);
    PESGraph1->setMainTitle(values.mainTitle);
    PESGraph1->redraw();
}

} // namespace pellorvane
