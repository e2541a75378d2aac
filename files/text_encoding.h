#pragma once

#include <QByteArray>
#include <QString>
#include <QStringConverter>

namespace files {

// The text files of both programs are in the system's 8-bit code page on
// Windows; elsewhere they are UTF-8. Every text reader and writer goes
// through these two, so the choice lives in one place.
QByteArray encodeText(const QString& text);
QString decodeText(const QByteArray& bytes);
// For readers and writers that keep one converter over many lines.
QStringConverter::Encoding textEncoding();

} // namespace files
