/*
 * Holds an INI file as its list of lines, so reading or setting a value keeps comments, order,
 * blank lines and unknown sections. Lookups take the first header whose name matches
 * case-insensitively and, within its span, the first matching key line. value strips one pair of
 * quotes, and setValue adds quotes where needed so a value reads back unchanged. readIniBytes and
 * writeIniFile move the bytes to and from disk with a size cap and QSaveFile, and parseIniInteger
 * accepts only plain decimal integers.
 */
#include "files/ini_document.h"

#include "files/text_encoding.h"

#include <QFile>
#include <QSaveFile>

#include <limits>

namespace files {

namespace {

// "[Name]" gives "Name"; a missing "]" takes the rest of the line, as the
// profile functions do.
std::optional<QString> sectionName(const QString& line)
{
    // "  [Link ] " gives "Link", "[Link" gives "Link", and "[]" still counts as a header, with an
    // empty name.
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    qsizetype close = trimmed.indexOf(u']', 1);
    if (close < 0)
        close = trimmed.size();
    return trimmed.mid(1, close - 1).trimmed();
}

bool isComment(const QString& trimmed)
{
    // Called with already-trimmed text, so indented comment lines also count.
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value the profile functions would trim or unquote is written in quotes,
// so that it reads back unchanged; line breaks cannot be stored at all.
QString storedValue(QString value)
{
    // Line breaks become blanks, since a value must stay on one line.
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    // " a" is stored as "\" a\"". A value that is already quoted, such as 'x', gains outer double
    // quotes, and value() then strips only those and returns 'x' again. An empty value is stored
    // as it is.
    const bool edgeBlank = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
        && value.back() == value.front();
    if (edgeBlank || quoted)
        return u'"' + value + u'"';
    return value;
}

} // namespace

IniDocument IniDocument::fromText(const QString& text)
{
    IniDocument document;
    QString body = text;
    // A leading byte-order-mark character is dropped.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    // Empty text gives a document with no lines.
    if (body.isEmpty())
        return document;
    // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the loop chops the carriage returns, and the
    // empty last entry is removed below.
    document.m_lines = body.split(u'\n');
    for (QString& line : document.m_lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // A final line end leaves one empty entry that is not a line.
    if (document.m_lines.last().isEmpty())
        document.m_lines.removeLast();
    return document;
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    return fromText(decodeText(bytes));
}

std::optional<IniDocument::Span> IniDocument::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    // Only the first matching header is used; later duplicates are never read or written.
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const auto name = sectionName(m_lines.at(i));
        if (!name || !sameName(*name, wanted))
            continue;
        Span span;
        span.header = i;
        span.end = i + 1;
        // The span runs from the header up to, but not including, the next header or the end of
        // the lines.
        while (span.end < m_lines.size() && !sectionName(m_lines.at(span.end)))
            ++span.end;
        return span;
    }
    return std::nullopt;
}

std::optional<qsizetype> IniDocument::findKey(const Span& span, const QString& key) const
{
    const QString wanted = key.trimmed();
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const QString& line = m_lines.at(i);
        if (isComment(line.trimmed()))
            continue;
        // The key is the text before the first '=': "a=b=c" has key "a" and value "b=c". Lines
        // without an '=' are skipped.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (sameName(line.left(equals).trimmed(), wanted))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const auto span = findSection(section);
    if (!span)
        return std::nullopt;
    const auto index = findKey(*span, key);
    if (!index)
        return std::nullopt;
    const QString& line = m_lines.at(*index);
    // The text after the first '=' is trimmed, and one matching pair of quotes around it is
    // removed.
    QString text = line.mid(line.indexOf(u'=') + 1).trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return text;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    // The key is written exactly as the caller passes it.
    const QString line = key + u'=' + storedValue(value);
    const auto span = findSection(section);
    if (!span) {
        // A missing section is appended at the end, header first.
        m_lines.append(u'[' + section + u']');
        m_lines.append(line);
        return;
    }
    if (const auto index = findKey(*span, key)) {
        // The whole line is replaced, including any spacing around the '='.
        m_lines[*index] = line;
        return;
    }
    // After the section's last non-blank line, so a blank line before the
    // next section stays where it was.
    qsizetype at = span->end;
    // For a header at 3, "a" at 4, a blank at 5 and the next header at 6, end is 6, and at stops
    // at 5, so the new key lands right after "a".
    while (at > span->header + 1 && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

QString IniDocument::toText() const
{
    QString text;
    for (const QString& line : m_lines) {
        text += line;
        // Every line, the last one included, ends in CR LF.
        text += QLatin1String("\r\n");
    }
    return text;
}

QByteArray IniDocument::toBytes() const
{
    return encodeText(toText());
}

QByteArray readIniBytes(const QString& path, QString* error)
{
    QFile file(path);
    // A missing file gives empty bytes and no error, which the callers treat as all defaults.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the settings file \"%1\": %2.").arg(path, file.errorString());
        return {};
    }
    // A file over the cap is refused whole rather than parsed partly.
    if (file.size() > kMaxIniBytes) {
        if (error)
            *error = QStringLiteral("The settings file \"%1\" is too large (%2 bytes); its settings were not read.")
                         .arg(path)
                         .arg(file.size());
        return {};
    }
    // A device that reports no size still stops at the cap.
    return file.read(kMaxIniBytes);
}

IniDocument readIniFile(const QString& path, QString* error)
{
    return IniDocument::fromBytes(readIniBytes(path, error));
}

QString writeIniFile(const QString& path, const IniDocument& document)
{
    QSaveFile file(path);
    // When no temporary file can be made beside the target, the settings are written straight into
    // the target.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create the settings file \"%1\": %2.").arg(path, file.errorString());
    const QByteArray bytes = document.toBytes();
    if (file.write(bytes) != bytes.size()) {
        const QString error = QStringLiteral("Writing the settings file \"%1\" failed: %2.").arg(path, file.errorString());
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return QStringLiteral("Writing the settings file \"%1\" failed: %2.").arg(path, file.errorString());
    return {};
}

// Accepts optional blanks, at most one sign, then one or more digits and nothing else; "", "+" and
// "12a" all fail.
std::optional<int> parseIniInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-')) {
        negative = trimmed.at(i) == u'-';
        ++i;
    }
    if (i == trimmed.size())
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Stopping at INT_MAX + 1 keeps long digit runs from overflowing and still admits
        // "-2147483648"; the check below then rejects "+2147483648".
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

} // namespace files
