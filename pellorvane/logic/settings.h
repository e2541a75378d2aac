#pragma once
// Pellorvane's seven settings in memory: read once when the program starts,
// written once by ExitProgram.  Everything in between reads and changes the
// values here.

#include "files/pellorvane_settings.h"

namespace pellorvane {

class Settings {
public:
    // Reads the values at once (the first one missing ends the reading).
    explicit Settings(files::SettingsStore& store);

    files::PellorvaneSettings& values() { return m_values; }
    const files::PellorvaneSettings& values() const { return m_values; }
    bool SettingsMissing() const { return m_values.SettingsMissing; }

    // Writes the seven values; empty on success, otherwise what failed.
    QString SaveSettings();

private:
    files::SettingsStore& m_store;
    files::PellorvaneSettings m_values;
};

} // namespace pellorvane
