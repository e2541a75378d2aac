/*
 * Keeps the program's integer settings in the PELLORVANE section of Pellorvane.ini.
 * FileSettingsStore holds an IniDocument in memory; its writes change only that document until
 * flush() writes the file. readPellorvaneSettings and writePellorvaneSettings walk kFields through
 * the SettingsStore interface, and DateFormatText widens two-digit years in a short date format.
 */
#include "files/pellorvane_settings.h"

#include "files/ini_document.h"

#include <QDir>
#include <QRegularExpression>

#include <array>

namespace files {

namespace {

const QString kSection = QStringLiteral("PELLORVANE");

// Used only when some stored setting is missing or not an integer.
constexpr int kMissingMaxScale = 1370;
constexpr int kMissingMinScale = -200;
constexpr int kMissingShowReso = 1;

// The stored names, in read and write order, with their members.
struct Field {
    const char* name;
    int PellorvaneSettings::*member;
};
// Order matters: reading stops at the first missing field, writing at the first failed one.
constexpr std::array<Field, 7> kFields{{
    {"GraphingRate", &PellorvaneSettings::GraphingRate},
    {"ListingRate", &PellorvaneSettings::ListingRate},
    {"MaxScale", &PellorvaneSettings::MaxScale},
    {"MinScale", &PellorvaneSettings::MinScale},
    {"ShowReso", &PellorvaneSettings::ShowReso},
    {"LastConnectedPort", &PellorvaneSettings::LastConnectedPort},
    {"LastModel", &PellorvaneSettings::LastModel},
}};

} // namespace

FileSettingsStore::FileSettingsStore(QString path)
    : FileSettingsStore(path, readIniBytes(path))
{
}

FileSettingsStore::FileSettingsStore(QString path, const QByteArray& contents)
    : m_path(std::move(path))
    , m_ini(IniDocument::fromBytes(contents))
{
}

QString FileSettingsStore::pathIn(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("Pellorvane.ini"));
}

std::optional<int> FileSettingsStore::readInteger(const QString& name)
{
    const auto text = m_ini.value(kSection, name);
    // An absent key and text that is no decimal integer within int both give nullopt.
    return text ? parseIniInteger(*text) : std::nullopt;
}

bool FileSettingsStore::writeInteger(const QString& name, int value)
{
    // Only the in-memory document changes, so this cannot fail; the file changes at flush().
    m_ini.setValue(kSection, name, QString::number(value));
    return true;
}

std::optional<QString> FileSettingsStore::readText(const QString& name)
{
    return m_ini.value(kSection, name);
}

bool FileSettingsStore::writeText(const QString& name, const QString& value)
{
    m_ini.setValue(kSection, name, value);
    return true;
}

QString FileSettingsStore::flush()
{
    // Writes the whole document, unchanged keys and other sections included, and returns what
    // writeIniFile returns.
    return writeIniFile(m_path, m_ini);
}

PellorvaneSettings readPellorvaneSettings(SettingsStore& store)
{
    PellorvaneSettings settings;
    for (const Field& field : kFields) {
        const auto value = store.readInteger(QString::fromLatin1(field.name));
        if (!value) {
            // Fields read before the missing one keep their values; later ones stay as a default
            // PellorvaneSettings holds them.
            settings.SettingsMissing = true;
            settings.MaxScale = kMissingMaxScale;
            settings.MinScale = kMissingMinScale;
            settings.ShowReso = kMissingShowReso;
            return settings;
        }
        settings.*field.member = *value;
    }
    return settings;
}

QString writePellorvaneSettings(SettingsStore& store, const PellorvaneSettings& settings)
{
    for (const Field& field : kFields) {
        if (!store.writeInteger(QString::fromLatin1(field.name), settings.*field.member))
            return QStringLiteral("Writing the setting %1 failed.").arg(QString::fromLatin1(field.name));
    }
    return store.flush();
}

QString DateFormatText(const QString& shortDateFormat)
{
    // Three parts around one separator character used twice.
    const QString& f = shortDateFormat;
    const qsizetype first = f.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    // No separator, or a format that begins with one, is returned unchanged.
    if (first <= 0)
        return f;
    const QChar separator = f.at(first);
    const QStringList parts = f.split(separator);
    // For "d/M/yy" the parts are "d", "M", "yy" and the result is "d/M/yyyy"; "dd/MM/yy" matches
    // no order and stays as it is.
    if (parts.size() != 3)
        return f;
    static const std::array<std::array<const char*, 3>, 4> kWidened{{
        {"d", "M", "yy"},
        {"M", "d", "yy"},
        {"yy", "M", "d"},
        {"yy", "d", "M"},
    }};
    for (const auto& order : kWidened) {
        if (parts.at(0) == QLatin1String(order[0]) && parts.at(1) == QLatin1String(order[1])
            && parts.at(2) == QLatin1String(order[2])) {
            QStringList widened = parts;
            for (QString& part : widened) {
                if (part == QLatin1String("yy"))
                    part = QStringLiteral("yyyy");
            }
            return widened.join(separator);
        }
    }
    return f;
}

QString DateFormatText(const QLocale& locale)
{
    // Uses the locale's short date format.
    return DateFormatText(locale.dateFormat(QLocale::ShortFormat));
}

} // namespace files
