/*
 * Runs Qt's file and print dialogs modally and returns only the answer the caller needs.
 */
#include "ui_common/file_dialogs.h"

#include "files/filters.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {

QString chooseFile(QWidget* owner, FileChoice choice, const QString& caption, const QString& folder,
                   const QString& filter, const QString& defaultSuffix)
{
    const bool open = choice == FileChoice::Open;
    QFileDialog dialog(owner, caption, folder);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The programs' "description|patterns" filter is converted to Qt's list of name filters here.
    dialog.setNameFilters(files::qtNameFilters(filter));
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix);
    // A rejected dialog and one with no selection both give an empty name, as cancel does.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

bool askPrinter(QPrinter& printer, QWidget* owner)
{
    // On acceptance the dialog writes the chosen printer and its settings into printer.
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ui
