/*
 * Gives GoogleTest PrintTo overloads for QString, QByteArray and QStringList, so failed assertions
 * show quoted text instead of raw bytes.
 */
#pragma once
// Readable failure output for Qt strings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// Line breaks are escaped, so a multi-line reply prints on one line.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"';
    for (char c : b) {
        if (c == '\n')
            *os << "\\n";
        else if (c == '\r')
            *os << "\\r";
        else
            *os << c;
    }
    *os << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
