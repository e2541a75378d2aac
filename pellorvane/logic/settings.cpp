#include "pellorvane/logic/settings.h"

namespace pellorvane {

Settings::Settings(files::SettingsStore& store)
    : m_store(store)
    , m_values(files::readPellorvaneSettings(store))
{
}

QString Settings::SaveSettings()
{
    return files::writePellorvaneSettings(m_store, m_values);
}

} // namespace pellorvane
