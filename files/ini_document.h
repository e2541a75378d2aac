#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace files {

// An INI text as the Windows profile functions read and write it: "[Section]"
// lines, "key=value" lines, CR LF. Section and key names match without regard
// to case and surrounding blanks; the first section of a name and the first
// key in it win. Everything else (comments, blank lines, junk, other
// sections) is kept as it is when values are changed.
class IniDocument {
public:
    IniDocument() = default;
    static IniDocument fromText(const QString& text);
    static IniDocument fromBytes(const QByteArray& bytes);

    // The value with surrounding blanks removed, and one pair of matching
    // quotes around it removed, as GetPrivateProfileString returns it.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Replaces the first such key in place, or adds it at the end of the
    // section, or adds the section at the end of the text.
    void setValue(const QString& section, const QString& key, const QString& value);

    QString toText() const;
    QByteArray toBytes() const;

private:
    struct Span {
        qsizetype header = -1; // line index of "[section]"
        qsizetype end = 0;     // one past its last line
    };
    std::optional<Span> findSection(const QString& section) const;
    std::optional<qsizetype> findKey(const Span& span, const QString& key) const;

    QStringList m_lines;
};

// The bytes of an INI file, at most kMaxIniBytes of them: the one place that
// opens a settings file for reading. A missing or unreadable file gives no
// bytes (every key then takes its default); error says why when the file
// exists but could not be used.
constexpr qint64 kMaxIniBytes = 1024 * 1024;
QByteArray readIniBytes(const QString& path, QString* error = nullptr);
IniDocument readIniFile(const QString& path, QString* error = nullptr);

// Writes the whole text, replacing the file once it is complete.
QString writeIniFile(const QString& path, const IniDocument& document);

// Decimal integer as the settings take it: optional sign, digits, within int.
// Anything else is nullopt.
std::optional<int> parseIniInteger(const QString& text);

} // namespace files
