#pragma once

// TfrmGraph: a chart in a child window. The real-time graph ("Real-Time
// Graph") stores the points the sampling logic hands it; the same class shows
// charts that come from elsewhere under another caption.

#include "dk590/views.h"

#include <QString>
#include <QWidget>

namespace ui {
class Chart;
}

namespace dk590 {

inline constexpr char kRealTimeGraphCaption[] = "Real-Time Graph";

class TfrmGraph : public QWidget, public GraphView {
    Q_OBJECT
public:
    // dataDir: where "template/graph.ghf" lives.
    TfrmGraph(const QString& dataDir, QWidget* parent = nullptr);

    // PrepareChart for the real-time graph: one subset of kGraphSlots points,
    // value axis minY..maxY. Returns the error to show, empty when none.
    QString prepareRealTime(double maxY, double minY);

    ui::Chart* PESGraph1 = nullptr;

    // GraphView
    void ResetSubsets() override;
    void setPoint(int slot, double x, double y) override;
    double pointX(int slot) const override;
    void dropOldestPoints(int count) override;
    void setTimeWindow(double left, double right) override;
    void redraw() override;
    void restoreWindow() override;

signals:
    void zoomedIn();
    // Something to tell the user (a template that could not be written).
    void message(const QString& text);

private:
    // After the chart's own customization dialog.
    void PESGraph1CustomizeDlg(bool accepted);

    QString m_dataDir;
};

} // namespace dk590
