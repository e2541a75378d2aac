#include "ui_common/table_file_check.h"

#include "files/text_encoding.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace ui {

namespace {

// Enough of the file to tell a program, a picture or random bytes from text.
constexpr qint64 kStartBytes = 64 * 1024;

// What a decoder puts where the bytes were not text of its encoding.
constexpr QChar kReplacement = QChar::ReplacementCharacter;

} // namespace

TableFileCheck::TableFileCheck(const QString& fullPath, QChar separator)
    : m_path(fullPath)
    , m_separator(separator)
{
}

QString TableFileCheck::noRows(const QString& why) const
{
    return QStringLiteral("\"%1\" holds no rows of a table file: %2.").arg(QDir::toNativeSeparators(m_path), why);
}

QString TableFileCheck::notText() const
{
    return QStringLiteral("\"%1\" is not a table file: it holds bytes that are not text.")
        .arg(QDir::toNativeSeparators(m_path));
}

QString TableFileCheck::checkStart() const
{
    QFile file(m_path);
    // A file that does not open is the reader's to report, with its reason.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray start = file.read(kStartBytes);
    if (start.isEmpty() && file.atEnd())
        return noRows(QStringLiteral("the file is empty"));
    if (start.contains('\0'))
        return notText();
    QStringDecoder decoder(files::textEncoding());
    const QString text = decoder.decode(start);
    if (decoder.hasError() || text.contains(kReplacement))
        return notText();
    return {};
}

bool TableFileCheck::acceptCells(const QStringView* cells, int count)
{
    for (int i = 0; i < count; ++i)
        for (const QChar c : cells[i])
            if (c.isNull() || c == kReplacement) {
                m_notText = true;
                return false;
            }
    return true;
}

QString TableFileCheck::problem(const files::ReadResult& result) const
{
    if (m_notText)
        return notText();
    if (!result.ok())
        return result.error;
    if (result.rowsRead == 0 && !result.cancelled)
        return noRows(m_separator == files::kComma ? QStringLiteral("its first line has no comma")
                                                   : QStringLiteral("its first line has no tab"));
    return {};
}

} // namespace ui
