#include "dk590/logic/settings_store.h"

namespace dk590 {

SettingsStore::SettingsStore(QString iniPath)
    : m_iniPath(std::move(iniPath))
{
    m_values = files::loadDk590Settings(m_iniPath, &m_loadError);
}

SettingsStore::SettingsStore(const files::Dk590Settings& values)
    : m_values(values)
{
}

QString SettingsStore::save() const
{
    if (m_iniPath.isEmpty())
        return {};
    return files::saveDk590Settings(m_iniPath, m_values);
}

} // namespace dk590
