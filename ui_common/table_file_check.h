#pragma once

// Whether a file opened as a table holds rows of one. Both programs read the
// file whole into rows of their own and replace or show nothing until this
// check has passed, so a file that is not a table never costs the rows on
// screen. The reader tells an empty file, one that is not text and one
// without a row line; this says it to the user, naming the file and why.

#include "files/tabular.h"

#include <QChar>
#include <QString>

namespace ui {

class TableFileCheck {
public:
    // fullPath: the file as opened; separator: the one the reader splits by.
    TableFileCheck(const QString& fullPath, QChar separator);

    // After reading: why the rows read must not replace or open anything, or
    // empty. A reading cancelled before its first row is no fault of the
    // file: empty here, and the caller keeps what it had.
    QString problem(const files::ReadResult& result) const;

private:
    QString noRows(const QString& why) const;

    QString m_path;
    QChar m_separator;
};

} // namespace ui
