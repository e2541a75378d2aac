/*
 * Converts text to and from bytes in one fixed encoding: the system code page on Windows and UTF-8
 * elsewhere. Each call builds its own converter, so no state carries between calls.
 */
#include "files/text_encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace files {

namespace {
#ifdef Q_OS_WIN
constexpr auto kTextEncoding = QStringConverter::System;
#else
constexpr auto kTextEncoding = QStringConverter::Utf8;
#endif
} // namespace

QByteArray encodeText(const QString& text)
{
    QStringEncoder encoder(kTextEncoding);
    return encoder.encode(text);
}

QStringConverter::Encoding textEncoding()
{
    return kTextEncoding;
}

QString decodeText(const QByteArray& bytes)
{
    QStringDecoder decoder(kTextEncoding);
    return decoder.decode(bytes);
}

} // namespace files
