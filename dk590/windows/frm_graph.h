#pragma once

// TfrmGraph: a chart in a child window. The real-time graph ("Real-Time
// Graph") stores the points the sampling logic hands it; the same class shows
// charts that come from elsewhere under another caption. Its commands (Range,
// Graph Customization, Undo Zoom, Print) are the main window's.

#include "dk590/logic/views.h"
#include "ui_common/chart_window.h"

#include <QString>

namespace dk590 {

inline constexpr char kRealTimeGraphCaption[] = "Real-Time Graph";

class TfrmGraph : public ui::ChartWindow, public GraphView {
    Q_OBJECT
public:
    // dataDir: where "template/graph.ghf" lives.
    TfrmGraph(const QString& dataDir, QWidget* parent = nullptr);

    // PrepareChart for the real-time graph: one subset of kGraphSlots points,
    // value axis minY..maxY. Returns the error to show, empty when none.
    QString prepareRealTime(double maxY, double minY);

    // GraphView
    void ResetSubsets() override;
    void setPoint(int slot, double x, double y) override;
    double pointX(int slot) const override;
    void dropOldestPoints(int count) override;
    void setTimeWindow(double left, double right) override;
    void redraw() override;
    void restoreWindow() override;

private:
    // After the chart's own customization dialog.
    void PESGraph1CustomizeDlg(bool accepted);

    QString m_dataDir;
};

} // namespace dk590
