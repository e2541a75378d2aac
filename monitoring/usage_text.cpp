/*
 * Lays out --help option entries: the synopsis, then its description wrapped at 79 characters,
 * with further lines indented to a fixed column.
 */
#include "monitoring/usage_text.h"

#include <QStringList>

namespace monitoring {

namespace {
constexpr int kUsageWidth = 79;
}

QString wrapped(QString line, const QString& words, int indent)
{
    QString text;
    bool lineHasWords = false;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        // The first word after the given text always joins that line, and a word longer than the
        // width still gets a line of its own.
        if (lineHasWords && line.size() + 1 + word.size() > kUsageWidth) {
            text += line + u'\n';
            line = QString(indent, u' ');
            lineHasWords = false;
        }
        if (lineHasWords)
            line += u' ';
        line += word;
        lineHasWords = true;
    }
    return text + line + u'\n';
}

QString usageEntry(const QString& synopsis, const QString& description, int column)
{
    const QString head = QStringLiteral("  ") + synopsis;
    if (head.size() < column)
        return wrapped(head.leftJustified(column), description, column);
    return head + u'\n' + wrapped(QString(column, u' '), description, column);
}

} // namespace monitoring
