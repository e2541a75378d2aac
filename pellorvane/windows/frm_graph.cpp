/*
 * TfrmGraph is the real-time graph window: a chart window with tool buttons, a rate box and menus
 * whose handlers forward to Recording (clear, pause, run, rate text, value limits). Its chart
 * methods draw on PESGraph1 by channel and slot. prepareChart sizes the chart to kGraphSlots
 * points per channel and sets titles and the value range. setPoint and clearPoint fill or empty
 * single slots, dropOldestPoints and setTimeWindow move the visible span, and redraw asks for one
 * coalesced replot. Range errors go out through the message signal.
 */
#include "pellorvane/windows/frm_graph.h"

#include "pellorvane/windows/help.h"
#include "pellorvane/windows/rate_box.h"
#include "pellorvane/logic/recording.h"
#include "ui_common/chart.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>

namespace pellorvane {

namespace {

// Points per line while the chart shows its design-time look, before prepareChart replaces them.
constexpr int kDesignPoints = 4;
const QColor kSecondLine(255, 0, 0);

} // namespace

// Two channels get the labels Main and Second, the second line in red; with any other count only
// channel 0's label is emptied. Channel 0 always gets the first default colour.
void labelChannels(ui::Chart& chart, int channels)
{
    if (channels == 2) {
        chart.setSubsetLabel(0, QStringLiteral("Main"));
        chart.setSubsetLabel(1, QStringLiteral("Second"));
        chart.setSubsetColor(1, kSecondLine);
    } else {
        chart.setSubsetLabel(0, QString());
    }
    chart.setSubsetColor(0, ui::defaultSubsetColor(0));
}

TfrmGraph::TfrmGraph(Recording& recording, QWidget* parent)
    : ui::ChartWindow(parent)
    , m_recording(recording)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QStringLiteral("Real Time Graph"));
    resize(640, 360);

    btnPrint = addToolButton(QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnClear = addToolButton(QStringLiteral("Clear"), QStringLiteral("clear and reset graph"), "btnClear");
    btnPause = addToolButton(QStringLiteral("Pause"), QStringLiteral("Pause"), "btnPause");
    btnRun = addToolButton(QStringLiteral("Run"), QStringLiteral("Run"), "btnRun");
    btnHelp = addToolButton(QStringLiteral("Help"), QStringLiteral("HELP"), "btnHelp");
    // Run starts disabled while Pause is enabled; setRunPauseEnabled changes both later.
    btnRun->setEnabled(false);
    // The rate box goes into the tool row after the buttons and before the stretch that pushes
    // them to the left.
    MaskEdit1 = addRateBox(centralWidget(), toolRow());
    toolRow()->addStretch();

    addPrintMenu(true);
    addOptionMenu(ui::LineType::ThickSolid, false);
    mnuRange = menuBar()->addAction(QStringLiteral("&Range"), this, &TfrmGraph::mnuRangeClick);
    mnuRange->setObjectName(QStringLiteral("mnuRange"));
    addTitleCommand("mnutitle");
    mnuHelp = menuBar()->addAction(QStringLiteral("&Help"), this, &TfrmGraph::btnHelpClick);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The Alarms menu goes before Help, so Help stays last in the menu bar.
    mnuAlarm = addMonitorMenu(this, mnuHelp);
    monitorStatus = new MonitorStatus(this);

    connect(btnPrint, &QPushButton::clicked, this, &TfrmGraph::printWithDialog);
    connect(btnClear, &QPushButton::clicked, this, &TfrmGraph::BitBtn2Click);
    connect(btnPause, &QPushButton::clicked, this, &TfrmGraph::BitBtn3Click);
    connect(btnRun, &QPushButton::clicked, this, &TfrmGraph::btnRunClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmGraph::btnHelpClick);
    // Each edit of the rate box hands its display text to the recording.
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

// --- GraphView ------------------------------------------------------------------------

void TfrmGraph::prepareChart(int channels, const QString& mainTitle, const QString& subTitle, double lower,
                             double upper)
{
    PESGraph1->setSubsetCount(channels);
    // Replaces the design-time count of kDesignPoints with kGraphSlots.
    PESGraph1->setPointCount(kGraphSlots);
    labelChannels(*PESGraph1, channels);
    PESGraph1->setMainTitle(mainTitle);
    PESGraph1->setSubTitle(subTitle);
    PESGraph1->setYAxisLabel(QStringLiteral("Degree"));
    PESGraph1->setXAxisLabel(QStringLiteral("Time"));
    setMarkPoints(false);
    // The value axis starts at lower..upper; setValueRange moves it later.
    PESGraph1->setManualRangeY(lower, upper);
    setLineStyle(ui::LineType::ThickSolid);
}

void TfrmGraph::clearSlots(int count)
{
    // Clears slots 0 to count - 1 of every channel; with two channels and a count of 3, that is
    // six points.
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
    PESGraph1->setPoint(channel, slot, x, static_cast<float>(y));
}

void TfrmGraph::clearPoint(int channel, int slot)
{
    PESGraph1->clearPoint(channel, slot);
}

double TfrmGraph::pointX(int channel, int slot) const
{
    // A slot without a point reads as 0.0.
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

void TfrmGraph::BitBtn2Click()
{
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

void TfrmGraph::mnuRangeClick()
{
    // The limits are the recording's: it keeps them for the settings and the next PrepareGraph.
    const ui::ValueRange range =
        askRange(ui::RangeEntry::Decimal, m_recording.upperLimit(), m_recording.lowerLimit());
    // Each limit is applied only when the user gave it, so one can change without the other; an
    // error text is still sent after any valid limit has been applied.
    if (range.upper)
        m_recording.setUpperLimit(*range.upper);
    if (range.lower)
        m_recording.setLowerLimit(*range.lower);
    if (!range.error.isEmpty())
        emit message(range.error);
}

} // namespace pellorvane
