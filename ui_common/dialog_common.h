#pragma once

// What the shared small windows have in common: which program's copy, how
// a window was closed, and the rows of buttons of Pellorvane's windows.

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;
class QWidget;

namespace ui {

// The two programs' copies differ in captions, fonts and a few controls.
enum class DialogVariant { Dk590, Pellorvane };

enum class DialogResult { None, Ok, Cancel };

// Centres a top-level window on the screen it is shown on.
void centreOnScreen(QWidget* window);

// Appends a right-aligned OK / Cancel row to `layout`, wired to the dialog's
// accept and reject; OK is the default button.
void addOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

// Appends a button with caption, hint and object name to a window's row of
// buttons; it never takes the keyboard focus from the table or chart.
QPushButton* addToolButton(QWidget* parent, QBoxLayout* row, const QString& text, const QString& hint,
                           const char* name);

} // namespace ui
