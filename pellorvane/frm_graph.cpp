/*
 * Builds the "Real Time Graph" window and implements GraphView by passing each call to the chart
 * widget. Clear, Pause, Run and rate-box edits go back to the Recording rather than to the chart.
 * Line style, point marks and titles change the chart directly, and the Range menu changes the
 * Recording's limits. The range and title dialogs arrive later through setDialogs; until then,
 * their menus do nothing.
 */
#include "pellorvane/frm_graph.h"

#include "files/number_text.h"
#include "pellorvane/help.h"
#include "pellorvane/rate_box.h"
#include "pellorvane/recording.h"
#include "ui_common/chart.h"
#include "ui_common/edit_title_dialog.h"
#include "ui_common/setup_scale_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace pellorvane {

namespace {

// The chart's point count from construction until prepareChart sets kGraphSlots.
constexpr int kDesignPoints = 4;
// Line colour of the second channel; prepareChart gives the first channel the chart's default
// first colour.
const QColor kSecondLine(255, 0, 0);

// With no focus, a button click leaves keyboard focus where it was, for example in the rate box.
QPushButton* toolButton(QWidget* parent, QLayout* layout, const QString& text, const QString& hint, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(b);
    return b;
}

// The message text for a range box that does not hold a number.
QString conversionError(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace

// The Recording is kept by reference, so it must outlive this window.
TfrmGraph::TfrmGraph(Recording& recording, QWidget* parent)
    : QMainWindow(parent)
    , m_recording(recording)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Real Time Graph"));
    resize(640, 360);

    QMenuBar* bar = menuBar();
    QMenu* print = bar->addMenu(QStringLiteral("&Print"));
    mnuPrint = print->addAction(QStringLiteral("&Print"), this, &TfrmGraph::mnuPrintClick);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuPrint->setStatusTip(QStringLiteral("PRINT"));
    QMenu* option = bar->addMenu(QStringLiteral("&Option"));
    QMenu* line = option->addMenu(QStringLiteral("&Line"));
    mnuThin = line->addAction(QStringLiteral("&Thin"), this, &TfrmGraph::mnuThinClick);
    mnuThick = line->addAction(QStringLiteral("Thick"), this, &TfrmGraph::mnuThickClick);
    mnuThin->setCheckable(true);
    mnuThick->setCheckable(true);
    // Thick starts checked to match the ThickSolid lines set at the end of the constructor.
    mnuThick->setChecked(true);
    mnuMarkData = option->addAction(QStringLiteral("&Mark Data"), this, &TfrmGraph::mnuMarkDataClick);
    mnuMarkData->setObjectName(QStringLiteral("mnuMarkData"));
    mnuMarkData->setStatusTip(QStringLiteral("mark data-points with a small circle"));
    mnuMarkData->setCheckable(true);
    // Range and Title are actions placed directly on the menu bar, not inside a menu.
    mnuRange = bar->addAction(QStringLiteral("&Range"), this, &TfrmGraph::mnuRangeClick);
    mnuRange->setObjectName(QStringLiteral("mnuRange"));
    mnutitle = bar->addAction(QStringLiteral("&Title"), this, &TfrmGraph::mnutitleClick);
    mnutitle->setObjectName(QStringLiteral("mnutitle"));
    // The Help menu item and the Help button share btnHelpClick.
    mnuHelp = bar->addAction(QStringLiteral("&Help"), this, &TfrmGraph::btnHelpClick);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* tools = new QHBoxLayout;
    btnPrint = toolButton(central, tools, QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnClear = toolButton(central, tools, QStringLiteral("Clear"), QStringLiteral("clear and reset graph"), "btnClear");
    btnPause = toolButton(central, tools, QStringLiteral("Pause"), QStringLiteral("Pause"), "btnPause");
    btnRun = toolButton(central, tools, QStringLiteral("Run"), QStringLiteral("Run"), "btnRun");
    btnHelp = toolButton(central, tools, QStringLiteral("Help"), QStringLiteral("HELP"), "btnHelp");
    // Run starts disabled; only setRunPauseEnabled changes it after this.
    btnRun->setEnabled(false);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Sampling Rate"), central));
    MaskEdit1 = new RateBox(central);
    tools->addWidget(MaskEdit1);
    tools->addWidget(new QLabel(QStringLiteral("MM:SS"), central));
    tools->addStretch();
    layout->addLayout(tools);

    PESGraph1 = new ui::Chart(central);
    PESGraph1->setObjectName(QStringLiteral("PESGraph1"));
    // Stretch factor 1 gives the chart all the height the tool row does not use.
    layout->addWidget(PESGraph1, 1);
    setCentralWidget(central);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmGraph::BitBtn1Click);
    connect(btnClear, &QPushButton::clicked, this, &TfrmGraph::BitBtn2Click);
    connect(btnPause, &QPushButton::clicked, this, &TfrmGraph::BitBtn3Click);
    connect(btnRun, &QPushButton::clicked, this, &TfrmGraph::btnRunClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmGraph::btnHelpClick);
    // Each change of the rate text goes to the Recording as it stands, with no check here.
    connect(MaskEdit1, &RateBox::rateTextChanged, this, &TfrmGraph::MaskEdit1Change);

    // The chart as designed, until PrepareGraph.
    PESGraph1->setPlottingMethod(ui::PlottingMethod::Line);
    PESGraph1->setGrid(true, true);
    PESGraph1->setShowLegend(true);
    PESGraph1->setZoomMode(ui::ZoomMode::None);
    PESGraph1->setAllowCustomization(true);
    PESGraph1->setCursorPromptTracking(true);
    PESGraph1->setSubsetCount(1);
    PESGraph1->setPointCount(kDesignPoints);
    PESGraph1->setMainTitle(QStringLiteral("Main Title"));
    PESGraph1->setSubTitle(QStringLiteral("Sub Title"));
    PESGraph1->setAllLineTypes(ui::LineType::ThickSolid);
    PESGraph1->setManualScaleX(true);
    PESGraph1->setManualScaleY(true);
}

void TfrmGraph::setDialogs(ui::TfrmSetupScale* scaleDialog, ui::TfrmEditTitle* titleDialog)
{
    m_scaleDialog = scaleDialog;
    m_titleDialog = titleDialog;
}

// --- GraphView ------------------------------------------------------------------------

void TfrmGraph::prepareChart(int channels, const QString& mainTitle, const QString& subTitle, double lower,
                             double upper)
{
    // Sets up for a recording: channels subsets of kGraphSlots points each, titles, axis labels,
    // marks off, thick lines and the Y range from lower to upper; labels are set for the second
    // subset only when channels is 2.
    PESGraph1->setSubsetCount(channels);
    PESGraph1->setPointCount(kGraphSlots);
    if (channels == 2) {
        PESGraph1->setSubsetLabel(0, QStringLiteral("Main"));
        PESGraph1->setSubsetLabel(1, QStringLiteral("Second"));
        PESGraph1->setSubsetColor(1, kSecondLine);
    } else {
        PESGraph1->setSubsetLabel(0, QString());
    }
    // The first colour is set on every call, for one channel as well as two.
    PESGraph1->setSubsetColor(0, ui::defaultSubsetColor(0));
    PESGraph1->setMainTitle(mainTitle);
    PESGraph1->setSubTitle(subTitle);
    PESGraph1->setYAxisLabel(QStringLiteral("Degree"));
    PESGraph1->setXAxisLabel(QStringLiteral("Time"));
    PESGraph1->setMarkPoints(false);
    // The menu check is set with the chart's mark setting so that the two agree.
    mnuMarkData->setChecked(false);
    PESGraph1->setManualRangeY(lower, upper);
    setLineStyle(true);
}

void TfrmGraph::clearSlots(int count)
{
    // Clears the first count slots of every subset the chart has at the moment.
    for (int channel = 0; channel < PESGraph1->subsetCount(); ++channel)
        for (int slot = 0; slot < count; ++slot)
            PESGraph1->clearPoint(channel, slot);
}

void TfrmGraph::resetPoints()
{
    PESGraph1->resetSubsets();
}

void TfrmGraph::setPoint(int channel, int slot, double x, double y)
{
    // The chart takes Y as float, so the value is narrowed here, while X stays double.
    PESGraph1->setPoint(channel, slot, x, static_cast<float>(y));
}

void TfrmGraph::clearPoint(int channel, int slot)
{
    PESGraph1->clearPoint(channel, slot);
}

double TfrmGraph::pointX(int channel, int slot) const
{
    // A slot with no point gives 0.0.
    return PESGraph1->hasPoint(channel, slot) ? PESGraph1->pointX(channel, slot) : 0.0;
}

void TfrmGraph::dropOldestPoints(int count)
{
    PESGraph1->dropOldest(count);
}

void TfrmGraph::setTimeWindow(double left, double right)
{
    PESGraph1->setManualRangeX(left, right);
}

void TfrmGraph::setValueRange(double lower, double upper)
{
    PESGraph1->setManualMinY(lower);
    PESGraph1->setManualMaxY(upper);
}

void TfrmGraph::setRateText(const QString& text)
{
    MaskEdit1->setText(text);
}

void TfrmGraph::setRunPauseEnabled(bool runEnabled, bool pauseEnabled)
{
    btnRun->setEnabled(runEnabled);
    btnPause->setEnabled(pauseEnabled);
}

void TfrmGraph::redraw()
{
    // Coalesced: one replot however many changes come in a burst.
    PESGraph1->scheduleRedraw();
}

// --- handlers ----------------------------------------------------------------------------

void TfrmGraph::BitBtn1Click()
{
    // The Print button opens the chart's print dialog; the Print menu item prints at once without
    // it.
    PESGraph1->printDialog();
}

void TfrmGraph::mnuPrintClick()
{
    // A false return from printNow is passed on as a message signal; no box is shown from here.
    if (!PESGraph1->printNow())
        emit message(QStringLiteral("The graph could not be printed: no printer is ready. "
                                    "Check the printer and try again."));
}

void TfrmGraph::BitBtn2Click()
{
    // Clear, Pause and Run only tell the Recording; this window does not touch the chart in these
    // handlers.
    m_recording.graphClear();
}

void TfrmGraph::BitBtn3Click()
{
    m_recording.graphPause();
}

void TfrmGraph::btnRunClick()
{
    m_recording.graphRun();
}

void TfrmGraph::btnHelpClick()
{
    openHelp(QString::fromLatin1(kTopicGraph));
}

void TfrmGraph::MaskEdit1Change(const QString& text)
{
    m_recording.graphRateChanged(text);
}

// Sets both checks together so that exactly one of Thin and Thick is checked; it does not redraw,
// so the callers that need it redraw.
void TfrmGraph::setLineStyle(bool thick)
{
    PESGraph1->setAllLineTypes(thick ? ui::LineType::ThickSolid : ui::LineType::ThinSolid);
    mnuThick->setChecked(thick);
    mnuThin->setChecked(!thick);
}

void TfrmGraph::mnuThinClick()
{
    setLineStyle(false);
    PESGraph1->redraw();
}

void TfrmGraph::mnuThickClick()
{
    setLineStyle(true);
    PESGraph1->redraw();
}

void TfrmGraph::mnuMarkDataClick()
{
    // Toggles from the chart's own setting, not from the action's check, then copies the result
    // back so that the two cannot drift apart.
    PESGraph1->setMarkPoints(!PESGraph1->markPoints());
    mnuMarkData->setChecked(PESGraph1->markPoints());
    PESGraph1->redraw();
}

void TfrmGraph::mnuRangeClick()
{
    if (!m_scaleDialog)
        return;
    // The dialog shows the limits cut to whole numbers toward zero: 37.9 shows as "37", -2.5 as
    // "-2".
    const auto whole = [](double v) { return QString::number(static_cast<long long>(std::trunc(v))); };
    const ui::ScaleValues values =
        m_scaleDialog->askScale(whole(m_recording.upperLimit()), whole(m_recording.lowerLimit()));
    if (values.result != ui::DialogResult::Ok)
        return;
    // Upper first: a lower box that cannot be read leaves the upper limit applied.
    const std::optional<double> upper = files::parseTypedNumber(values.maximum);
    if (!upper) {
        emit message(conversionError(values.maximum));
        return;
    }
    m_recording.setUpperLimit(*upper);
    // Example: "100" and "abc" set the upper limit to 100, report 'abc' and leave the lower limit
    // as it was.
    const std::optional<double> lower = files::parseTypedNumber(values.minimum);
    if (!lower) {
        emit message(conversionError(values.minimum));
        return;
    }
    m_recording.setLowerLimit(*lower);
}

void TfrmGraph::mnutitleClick()
{
    if (!m_titleDialog)
        return;
    // The dialog starts from the chart's current titles.
    const ui::TitleValues values = m_titleDialog->askTitles(PESGraph1->mainTitle(), PESGraph1->subTitle());
    if (values.result != ui::DialogResult::Ok)
        return;
    // Both titles are set first, then one redraw shows them.
    PESGraph1->setSubTitle(values.subTitle);
    PESGraph1->setMainTitle(values.mainTitle);
    PESGraph1->redraw();
}

} // namespace pellorvane
