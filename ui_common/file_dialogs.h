#pragma once

// Qt's own file and print dialogs as both programs' file commands ask them.

#include <QString>

class QPrinter;
class QWidget;

namespace ui {

enum class FileChoice { Open, Save };

// The chosen full name, empty on cancel. filter is in the programs'
// "description|patterns|..." form; Open takes only a file that exists.
QString chooseFile(QWidget* owner, FileChoice choice, const QString& caption, const QString& folder,
                   const QString& filter, const QString& defaultSuffix);

// Qt's print dialog on printer; false when cancelled.
bool askPrinter(QPrinter& printer, QWidget* owner);

} // namespace ui
