#pragma once

// What the shared small windows have in common: which program's copy, how
// a window was closed, and the rows of buttons of Pellorvane's windows.

#include <QString>

#include <optional>

class QBoxLayout;
class QDialog;
class QLocale;
class QPushButton;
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

// A number the user typed in a settings dialog: the user's locale (without
// group separators) or '.' decimals, blanks around it ignored.  nullopt for
// anything else, also "inf" and "nan".
std::optional<double> readTypedNumber(const QString& text, const QLocale& locale);
// The number as such a box shows it: the locale's decimal separator, no group
// separators, no trailing zeros, at most `decimals` decimals.
QString typedNumberText(double value, const QLocale& locale, int decimals = 2);

} // namespace ui
