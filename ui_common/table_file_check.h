#pragma once

// Whether a file opened as a table holds rows of one. Both programs read the
// file whole into rows of their own and replace or show nothing until this
// check has passed, so a file that is not a table never costs the rows on
// screen: an empty file, one that is not text (NUL bytes, or bytes the table
// reader's encoding cannot decode) and one without a row line each get a
// message that names the file and says why.

#include "files/tabular.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace ui {

class TableFileCheck {
public:
    // fullPath: the file as opened; separator: the one the reader splits by.
    TableFileCheck(const QString& fullPath, QChar separator);

    // Before reading: the file's first bytes show it empty or not text. The
    // message, or empty when the file may be read.
    QString checkStart() const;
    // Each row as the reader hands it over; false once a cell shows that the
    // file is not text (the reading should stop there).
    bool acceptCells(const QStringView* cells, int count);
    // After reading: why the rows read must not replace or open anything, or
    // empty. A reading cancelled before its first row is no fault of the
    // file: empty here, and the caller keeps what it had.
    QString problem(const files::ReadResult& result) const;

private:
    QString noRows(const QString& why) const;
    QString notText() const;

    QString m_path;
    QChar m_separator;
    bool m_notText = false;
};

} // namespace ui
