#pragma once

// TfrmGraphList ("Graphing from  Tabular"): the rows of the tabular window as
// a chart, with zoom and undo, thin or thick lines, point marks, the value
// range, titles, printing and help.  "Output To Graph" fills it.

#include <QMainWindow>

#include <optional>

class QAction;
class QPushButton;

namespace ui {
class Chart;
class TfrmEditTitle;
class TfrmSetupScale;
}

namespace pellorvane {

class TfrmGraphList : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmGraphList(QWidget* parent = nullptr);
    void setDialogs(ui::TfrmSetupScale* scaleDialog, ui::TfrmEditTitle* titleDialog);

    // A fresh chart for "Output To Graph": channels of slotCount empty slots,
    // titles, thin lines, marks on, the value axis lower..upper, zoom undone.
    void prepare(int channels, int slotCount, double lower, double upper);
    // Normal state, shown, redrawn.
    void showDrawn();

    // --- handlers ---
    void btnPrintClick();
    void btnClearClick();   // undo zoom
    void btnHelpClick();
    void mnuThinClick();
    void mnuThickClick();
    void mnuMarkDataClick();
    void mnuRangeClick();
    void mnuTitleClick();
    void PESGraph1ZoomIn();

    ui::Chart* PESGraph1 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnHelp = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* UndoZoom1 = nullptr;
    QAction* mnuThin = nullptr;
    QAction* mnuThick = nullptr;
    QAction* mnuMarkData = nullptr;
    QAction* mnuRange = nullptr;
    QAction* mnuTitle = nullptr;
    QAction* mnuHelp = nullptr;

signals:
    // A message box's text (a limit that is not a whole number).
    void message(const QString& text);

private:
    void setLineStyle(bool thick);
    void setUndoEnabled(bool enabled);

    ui::TfrmSetupScale* m_scaleDialog = nullptr;
    ui::TfrmEditTitle* m_titleDialog = nullptr;
    int m_channels = 1;
};

// A range box of the graph from the table: a whole decimal number, or nullopt.
std::optional<int> parseWholeLimit(const QString& text);

} // namespace pellorvane
