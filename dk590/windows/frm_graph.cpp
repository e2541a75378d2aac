#include "dk590/windows/frm_graph.h"

#include "dk590/logic/sampling.h"
#include "ui_common/chart.h"
#include "ui_common/chart_preset.h"

#include <QMdiSubWindow>

namespace dk590 {

TfrmGraph::TfrmGraph(const QString& dataDir, QWidget* parent)
    : ui::ChartWindow(parent)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("frmGraph"));
    setWindowTitle(QString::fromLatin1(kRealTimeGraphCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    connect(PESGraph1, &ui::Chart::customizeDialogClosed, this, &TfrmGraph::PESGraph1CustomizeDlg);
}

QString TfrmGraph::prepareRealTime(double maxY, double minY)
{
    // The time window is set by the sampling logic right after this; X is
    // manual from the start, as PrepareChart makes it with a window given.
    // The window's own design comes first; a template may change it.
    PESGraph1->setShowLegend(true);
    PESGraph1->setGrid(true, true);
    PESGraph1->setMarkPoints(false);
    PESGraph1->setAllowCustomization(true);
    const ui::PrepareChartResult result = ui::PrepareChart(*PESGraph1, m_dataDir, 1, maxY, minY, 0, 0, kGraphSlots);
    PESGraph1->setManualScaleX(true);
    if (!result.ok())
        return result.error;
    return result.templateWarning;
}

void TfrmGraph::ResetSubsets()
{
    PESGraph1->resetSubsets();
}

void TfrmGraph::setPoint(int slot, double x, double y)
{
    // A failing write (slot out of range) is ignored; the logic's counter still advances.
    PESGraph1->setPoint(0, slot, x, static_cast<float>(y));
}

double TfrmGraph::pointX(int slot) const
{
    return PESGraph1->pointX(0, slot);
}

void TfrmGraph::dropOldestPoints(int count)
{
    PESGraph1->dropOldest(count);
}

void TfrmGraph::setTimeWindow(double left, double right)
{
    // Only the edges: after the customization dialog the axis stays automatic.
    PESGraph1->setManualMinX(left);
    PESGraph1->setManualMaxX(right);
}

void TfrmGraph::redraw()
{
    // Coalesced: one replot however many changes come in a burst.
    PESGraph1->scheduleRedraw();
}

void TfrmGraph::restoreWindow()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showNormal();
    else
        showNormal();
}

void TfrmGraph::PESGraph1CustomizeDlg(bool accepted)
{
    PESGraph1->setManualScaleX(false);
    if (accepted) {
        const QString error = ui::SaveChartTemplate(*PESGraph1, m_dataDir);
        if (!error.isEmpty())
            emit message(error);
    }
    PESGraph1->redraw();
}

} // namespace dk590
