#pragma once

// TfrmGraphList ("Graphing from  Tabular"): the rows of the tabular window as
// a chart, with zoom and undo, thin or thick lines, point marks, the value
// range, titles, printing and help.  "Output To Graph" fills it.

#include "ui_common/chart_window.h"

class QPushButton;

namespace pellorvane {

class TfrmGraphList : public ui::ChartWindow {
    Q_OBJECT
public:
    explicit TfrmGraphList(QWidget* parent = nullptr);

    // A fresh chart for "Output To Graph": channels of slotCount empty slots,
    // titles, thin lines, marks on, the value axis lower..upper, zoom undone.
    void prepare(int channels, int slotCount, double lower, double upper);
    // Normal state, shown, redrawn.
    void showDrawn();

    // --- handlers ---
    void btnClearClick() { UndoZoomClick(); }
    void btnHelpClick();
    void mnuRangeClick();

    QPushButton* btnPrint = nullptr;
    QPushButton* btnClear = nullptr;   // Undo Zoom
    QPushButton* btnHelp = nullptr;
    QAction* mnuRange = nullptr;
    QAction* mnuHelp = nullptr;
};

} // namespace pellorvane
