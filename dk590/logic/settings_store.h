#pragma once
// DK590's settings in memory: read from the INI file once when the main window
// is created, written back once when it closes (LinkController::shutDown).

#include "files/dk590_settings.h"

#include <QString>

namespace dk590 {

class SettingsStore {
public:
    // Loads iniPath (files::dk590IniPath); a missing or unreadable file gives
    // the defaults.
    explicit SettingsStore(QString iniPath);
    // Kept in memory only (meterctl's headless recorder): save() writes nothing.
    explicit SettingsStore(const files::Dk590Settings& values);

    const QString& iniPath() const { return m_iniPath; }
    // Why an existing file could not be read; empty when it could (or did not exist).
    const QString& loadError() const { return m_loadError; }

    // The windows change maxScale/minScale (Range) and the titles here.
    files::Dk590Settings& values() { return m_values; }
    const files::Dk590Settings& values() const { return m_values; }

    // Writes all nine keys; empty string on success, otherwise what failed.
    // A store kept in memory has nothing to write.
    QString save() const;

private:
    QString m_iniPath;
    QString m_loadError;
    files::Dk590Settings m_values;
};

} // namespace dk590
