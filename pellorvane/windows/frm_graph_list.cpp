/*
 * Builds the window that charts the tabular rows, and readies its chart for each Output To Graph.
 * The constructor sets up the print, undo-zoom and help buttons, the menus and the chart's fixed
 * settings. prepare then resets the chart to the given channel count and slot count before points
 * are filled in. showDrawn brings the window up and redraws it. The Range command reads new
 * vertical limits and applies them to the same chart.
 */
#include "pellorvane/windows/frm_graph_list.h"

#include "pellorvane/windows/frm_graph.h"
#include "pellorvane/windows/help.h"
#include "ui_common/chart.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPushButton>

namespace pellorvane {

TfrmGraphList::TfrmGraphList(QWidget* parent)
    : ui::ChartWindow(parent)
{
    setObjectName(QStringLiteral("frmGraphList"));
    setWindowTitle(QStringLiteral("Graphing from  Tabular"));
    resize(640, 400);

    btnPrint = addToolButton(QStringLiteral("Print"), QStringLiteral("Print"), "btnPrint");
    btnClear = addToolButton(QStringLiteral("Undo Zoom"), QStringLiteral("Clear Graph"), "btnClear");
    btnHelp = addToolButton(QStringLiteral("Help"), QStringLiteral("HELP"), "btnHelp");
    toolRow()->addStretch();

    addPrintMenu(false);
    addOptionMenu(ui::LineType::ThinSolid, true);
    addUndoZoom(btnClear);
    mnuRange = menuBar()->addAction(QStringLiteral("&Range"), this, &TfrmGraphList::mnuRangeClick);
    mnuRange->setObjectName(QStringLiteral("mnuRange"));
    mnuRange->setStatusTip(QStringLiteral("setup vertical display range"));
    addTitleCommand("mnuTitle");
    mnuHelp = menuBar()->addAction(QStringLiteral("&Help"), this, &TfrmGraphList::btnHelpClick);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));

    connect(btnPrint, &QPushButton::clicked, this, &TfrmGraphList::printWithDialog);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmGraphList::btnHelpClick);

    // The chart as designed: lines, grid on both axes, legend, X scaled to the points.
    PESGraph1->setPlottingMethod(ui::PlottingMethod::Line);
    PESGraph1->setGrid(true, true);
    PESGraph1->setShowLegend(true);
    PESGraph1->setManualScaleX(false);
}

void TfrmGraphList::prepare(int channels, int slotCount, double lower, double upper)
{
    // Any count other than 2 becomes 1, so 0 or 3 channels both give one subset with the
    // one-channel labels.
    channels = channels == 2 ? 2 : 1;
    // A zoom left over from the last chart would hide part of the new one, so it is undone and the
    // undo command disabled before the subsets are rebuilt.
    if (PESGraph1->isZoomed())
        PESGraph1->undoZoom();
    setUndoZoomEnabled(false);
    PESGraph1->setSubsetCount(channels);
    PESGraph1->setPointCount(slotCount);
    PESGraph1->resetSubsets();
    labelChannels(*PESGraph1, channels);
    PESGraph1->setMainTitle(QStringLiteral("Data Graph"));
    PESGraph1->setSubTitle(QString());
    PESGraph1->setYAxisLabel(QStringLiteral("Degree"));
    PESGraph1->setXAxisLabel(QStringLiteral("Time"));
    setMarkPoints(true);
    PESGraph1->setAllowCustomization(true);
    PESGraph1->setCursorPromptTracking(true);
    PESGraph1->setZoomMode(ui::ZoomMode::Both);
    PESGraph1->setManualScaleX(false);
    // X stays scaled to the points, while Y is fixed to the caller's lower..upper.
    PESGraph1->setManualRangeY(lower, upper);
    setLineStyle(ui::LineType::ThinSolid);
}

void TfrmGraphList::showDrawn()
{
    showNormal();
    raise();
    PESGraph1->redraw();
}

void TfrmGraphList::btnHelpClick()
{
    openHelp(QString::fromLatin1(kTopicGraphList));
}

void TfrmGraphList::mnuRangeClick()
{
    // The chart's current maximum is passed before its minimum; the result carries either an error
    // text or optional limits.
    const ui::ValueRange range = askRange(ui::RangeEntry::Whole, PESGraph1->manualMaxY(), PESGraph1->manualMinY());
    if (!range.error.isEmpty()) {
        emit message(range.error);
        return;
    }
    // If either limit is missing, the range stays as it was and nothing is redrawn.
    if (!range.upper || !range.lower)
        return;
    // Equal limits leave no height to draw in.
    PESGraph1->setManualRangeY(*range.lower, *range.upper == *range.lower ? *range.upper + 1 : *range.upper);
    PESGraph1->redraw();
}

} // namespace pellorvane
