#pragma once

// TfrmGraph ("Real Time Graph"): the chart of the recording, T1 and for the
// two-channel models T2, with its rate box, Run/Pause/Clear, line style,
// point marks, value range, titles and printing.  No zooming.

#include "pellorvane/views.h"

#include <QMainWindow>

#include <optional>

class QAction;
class QLabel;
class QPushButton;

namespace ui {
class Chart;
class TfrmEditTitle;
class TfrmSetupScale;
}

namespace pellorvane {

class RateBox;
class Recording;

class TfrmGraph : public QMainWindow, public GraphView {
    Q_OBJECT
public:
    explicit TfrmGraph(Recording& recording, QWidget* parent = nullptr);
    // The shared range and title dialogs, created after this window.
    void setDialogs(ui::TfrmSetupScale* scaleDialog, ui::TfrmEditTitle* titleDialog);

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
    void BitBtn1Click();     // print dialog
    void mnuPrintClick();    // print at once
    void BitBtn2Click();     // clear
    void BitBtn3Click();     // pause
    void btnRunClick();
    void btnHelpClick();
    void MaskEdit1Change(const QString& text);
    void mnuThinClick();
    void mnuThickClick();
    void mnuMarkDataClick();
    void mnuRangeClick();
    void mnutitleClick();

    ui::Chart* PESGraph1 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnPause = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnHelp = nullptr;
    RateBox* MaskEdit1 = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuThin = nullptr;
    QAction* mnuThick = nullptr;
    QAction* mnuMarkData = nullptr;
    QAction* mnuRange = nullptr;
    QAction* mnutitle = nullptr;
    QAction* mnuHelp = nullptr;

signals:
    // A message box's text (a limit that is not a number).
    void message(const QString& text);

private:
    void setLineStyle(bool thick);

    Recording& m_recording;
    ui::TfrmSetupScale* m_scaleDialog = nullptr;
    ui::TfrmEditTitle* m_titleDialog = nullptr;
};

} // namespace pellorvane
