#pragma once

// ChartWindow: a graph window of either program. The chart (PESGraph1) fills
// it, under a row of buttons when the window has one. It does what the graph
// windows do alike: thin or thick lines, point marks, the titles and the value
// range through the shared dialogs, Undo Zoom, printing. A program's window
// adds its caption, subsets, help, commands of its own and how the points
// arrive, and puts the shared commands into its menu bar with the add… calls.

#include "ui_common/chart_model.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {

class Chart;
class TfrmEditTitle;
class TfrmSetupScale;

// How a Range command fills the scale dialog and reads its two boxes.
enum class RangeEntry {
    // Filled truncated to whole numbers; read as decimal numbers, the maximum
    // first: a maximum read before a minimum that fails still counts.
    Decimal,
    // Filled in general format (1370, 12.5); read as whole numbers, both or
    // neither; a minimum above the maximum swaps them.
    Whole,
};

struct ValueRange {
    bool answered = false;          // closed with OK
    std::optional<double> upper;
    std::optional<double> lower;
    QString error;                  // names the text of the box that could not be read
};

// Shows the scale dialog modally with the limits and reads it by `entry`.
// `fits` (Decimal only): a number it refuses counts as one that cannot be read.
ValueRange askValueRange(TfrmSetupScale& dialog, double upper, double lower, RangeEntry entry,
                         const std::function<bool(double)>& fits = {});

class ChartWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    // The shared range and title dialogs, which outlive the window.
    void setDialogs(TfrmSetupScale* scaleDialog, TfrmEditTitle* titleDialog);

    // Every subset thin or thick solid; Thin and Thick carry the check mark that says which.
    void setLineStyle(LineType type);
    // Point marks on or off, with the check mark of Mark Data.
    void setMarkPoints(bool on);

    // --- handlers ---
    void mnuThinClick();
    void mnuThickClick();
    void mnuMarkDataClick();
    void mnuTitleClick();
    void UndoZoomClick();      // full view; Undo Zoom disabled until the next zoom
    void printWithDialog();    // the chart's own print dialog, landscape
    void printAtOnce();        // the default printer, no dialog

    Chart* PESGraph1 = nullptr;
    // The shared commands a window added (null otherwise).
    QAction* mnuPrint = nullptr;
    QAction* mnuThin = nullptr;
    QAction* mnuThick = nullptr;
    QAction* mnuMarkData = nullptr;
    QAction* UndoZoom1 = nullptr;
    QAction* mnuTitle = nullptr;

signals:
    // A message box's text (a limit that cannot be read, a print that failed).
    void message(const QString& text);
    void zoomedIn();

protected:
    // A button in the row above the chart; the first one makes the row.
    QPushButton* addToolButton(const QString& text, const QString& hint, const char* name);
    QHBoxLayout* toolRow();

    // The shared entries of a menu bar, in the order the window adds them.
    // "&Print" with "&Print" (hint "PRINT"): at once or through the dialog.
    void addPrintMenu(bool atOnce);
    // "&Option" with "&Line" ("&Thin", "Thick") and "&Mark Data", checked as given.
    void addOptionMenu(LineType line, bool marks);
    // "&Undo Zoom" in the menu bar and as `button`, enabled only while the chart is zoomed.
    void addUndoZoom(QPushButton* button);
    // "&Title": the title dialog.
    void addTitleCommand(const char* objectName);

    // The Range command's dialog, or nothing answered when there is none.
    ValueRange askRange(RangeEntry entry, double upper, double lower);
    // Undo Zoom's menu entry and button, where the window has them.
    void setUndoZoomEnabled(bool enabled);

private:
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_tools = nullptr;
    QPushButton* m_undoZoomButton = nullptr;
    TfrmSetupScale* m_scaleDialog = nullptr;
    TfrmEditTitle* m_titleDialog = nullptr;
};

} // namespace ui
