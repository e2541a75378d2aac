/*
 * Turns a reader's result into the text shown to the user. An empty file and a first line without
 * the separator get their own message naming the file in native path form. Every other problem
 * passes the reader's own error text through unchanged.
 */
#include "ui_common/table_file_check.h"

#include <QDir>

namespace ui {

TableFileCheck::TableFileCheck(const QString& fullPath, QChar separator)
    : m_path(fullPath)
    , m_separator(separator)
{
}

QString TableFileCheck::noRows(const QString& why) const
{
    return QStringLiteral("\"%1\" holds no rows of a table file: %2.").arg(QDir::toNativeSeparators(m_path), why);
}

QString TableFileCheck::problem(const files::ReadResult& result) const
{
    switch (result.problem) {
    case files::ReadProblem::Empty:
        return noRows(QStringLiteral("the file is empty"));
    case files::ReadProblem::NoRows:
        // The reason names the separator the reader split by: a comma, or a tab for anything else.
        return noRows(m_separator == files::kComma ? QStringLiteral("its first line has no comma")
                                                   : QStringLiteral("its first line has no tab"));
    default:
        return result.error;
    }
}

} // namespace ui
