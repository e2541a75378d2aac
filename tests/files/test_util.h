/*
 * Helpers for file tests: readAll and writeAll move whole files through QFile, hex turns
 * hand-written hex text into a QByteArray, and the PrintTo overloads let gtest print Qt strings
 * and byte arrays readably when an expectation fails.
 */
#pragma once

#include "tests/support/hex.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace files_test {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unopenable file reads as the text <missing>, so a comparison fails visibly instead of
    // matching empty bytes.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_ in a void helper returns only from this function; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Bytes from hex text: test vectors are written by hand.
inline QByteArray hex(const char* text)
{
    return test_support::hexBytes<QByteArray>(text);
}

} // namespace files_test

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"';
    for (char c : b) {
        // CR, LF and tab are escaped so line-ending differences show; other bytes print raw.
        if (c == '\r')
            *os << "\\r";
        else if (c == '\n')
            *os << "\\n";
        else if (c == '\t')
            *os << "\\t";
        else
            *os << c;
    }
    *os << '"';
}
