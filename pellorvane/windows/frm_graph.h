#pragma once

// TfrmGraph ("Real Time Graph"): the chart of the recording, T1 and for the
// two-channel models T2, with its rate box, Run/Pause/Clear, line style,
// point marks, value range, titles and printing.  No zooming.

#include "pellorvane/logic/views.h"
#include "pellorvane/windows/alarm_views.h"
#include "ui_common/chart_window.h"

class QPushButton;

namespace ui {
class Chart;
}

namespace pellorvane {

class RateBox;
class Recording;

// One channel, or the meter's two as "Main" and "Second" (drawn in red).
void labelChannels(ui::Chart& chart, int channels);

class TfrmGraph : public ui::ChartWindow, public GraphView {
    Q_OBJECT
public:
    explicit TfrmGraph(Recording& recording, QWidget* parent = nullptr);

    // GraphView
    void prepareChart(int channels, const QString& mainTitle, const QString& subTitle, double lower,
                      double upper) override;
    void clearSlots(int count) override;
    void resetPoints() override;
    void setPoint(int channel, int slot, double x, double y) override;
    void clearPoint(int channel, int slot) override;
    double pointX(int channel, int slot) const override;
    void dropOldestPoints(int count) override;
    void setTimeWindow(double left, double right) override;
    void setValueRange(double lower, double upper) override;
    void setRateText(const QString& text) override;
    void setRunPauseEnabled(bool runEnabled, bool pauseEnabled) override;
    void redraw() override;

    // --- handlers ---
    void BitBtn2Click();     // clear
    void BitBtn3Click();     // pause
    void btnRunClick();
    void btnHelpClick();
    void MaskEdit1Change(const QString& text);
    void mnuRangeClick();

    QPushButton* btnPrint = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnHelp = nullptr;
    RateBox* MaskEdit1 = nullptr;
    QAction* mnuRange = nullptr;
    QAction* mnuHelp = nullptr;
    MonitorMenu mnuAlarm;
    MonitorStatus* monitorStatus = nullptr;

private:
    Recording& m_recording;
};

} // namespace pellorvane
