#pragma once

#include "files/ini_document.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace files {

// Pellorvane's seven integer settings (the names are the stored value names).
struct PellorvaneSettings {
    int GraphingRate = 0;
    int ListingRate = 0;
    int MaxScale = 0;
    int MinScale = 0;
    int ShowReso = 0;
    int LastConnectedPort = 0;
    int LastModel = 0; // written from CurrentModel
    bool SettingsMissing = false;
};

// Where the integers live: the registry on Windows, a file elsewhere.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // nullopt when the value is missing or not an integer.
    virtual std::optional<int> readInteger(const QString& name) = 0;
    virtual bool writeInteger(const QString& name, int value) = 0;
    // Texts beside the integers (the alarm and schedule settings); a store
    // that keeps only integers has none and refuses to write them.
    virtual std::optional<QString> readText(const QString& name)
    {
        Q_UNUSED(name);
        return std::nullopt;
    }
    virtual bool writeText(const QString& name, const QString& value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        return false;
    }
    // Makes the written values permanent; empty string on success.
    virtual QString flush() = 0;
};

// The store off Windows: the text file "Pellorvane.ini" in the data folder,
// UTF-8, CR LF, in the INI form the DK590 settings use:
//
//   [PELLORVANE]
//   GraphingRate=2
//   ListingRate=2
//   MaxScale=1370
//   ...
//
// one "Name=value" line per setting, values in signed decimal. A missing or
// unreadable file reads as no values at all.
class FileSettingsStore : public SettingsStore {
public:
    // Reads the file at path (readIniBytes).
    explicit FileSettingsStore(QString path);
    // The file's bytes, read elsewhere; flush() still writes to path.
    FileSettingsStore(QString path, const QByteArray& contents);
    static QString pathIn(const QString& dataDir);

    std::optional<int> readInteger(const QString& name) override;
    bool writeInteger(const QString& name, int value) override;
    std::optional<QString> readText(const QString& name) override;
    bool writeText(const QString& name, const QString& value) override;
    QString flush() override;

private:
    QString m_path;
    IniDocument m_ini;
};

// Reads the seven values in their fixed order. The first value that is
// missing or not an integer ends the reading: SettingsMissing is set, the
// scales become 1370 and -200 and ShowReso 1 whatever had been read, and the
// values from the failing one on stay 0.
PellorvaneSettings readPellorvaneSettings(SettingsStore& store);

// Writes the seven values in the same order; the first failure ends the
// writing. Empty string on success.
QString writePellorvaneSettings(SettingsStore& store, const PellorvaneSettings& settings);

// The DATE column's format: the locale's short date format with a two-digit
// year widened for the four orders d/M/yy, M/d/yy, yy/M/d and yy/d/M (any
// one-character separator); any other format unchanged.
QString DateFormatText(const QString& shortDateFormat);
QString DateFormatText(const QLocale& locale);

} // namespace files
