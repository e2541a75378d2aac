/*
 * Holds Pellorvane's seven settings and the monitoring settings, all read from one store at
 * construction, and writes them back on request. The alarm, schedule and publish setters copy
 * their values into memory before writing them as key-value pairs. Memory therefore keeps the new
 * values even when writing fails.
 */
#include "pellorvane/logic/settings.h"

#include "monitoring/stored_settings.h"

namespace pellorvane {

namespace {

// Stops at the first key that fails and names it, leaving the keys before it written; only when
// every key succeeds does it flush and return the flush's result.
QString writePairs(files::SettingsStore& store, const monitoring::SettingPairs& pairs)
{
    for (const auto& [key, value] : pairs) {
        if (!store.writeText(key, value))
            return QStringLiteral("Writing the setting %1 failed.").arg(key);
    }
    return store.flush();
}

} // namespace

Settings::Settings(files::SettingsStore& store)
    : m_store(store)
    , m_values(files::readPellorvaneSettings(store))
{
    const monitoring::SettingLookup lookup = [&store](const QString& key) { return store.readText(key); };
    // The three readers add what they could not use to one shared list.
    m_alarms = monitoring::readAlarmSettings(lookup, &m_problems);
    m_schedule = monitoring::readScheduleSettings(lookup, &m_problems);
    m_publish = monitoring::readPublishSettings(lookup, &m_problems);
}

QString Settings::SaveSettings()
{
    return files::writePellorvaneSettings(m_store, m_values);
}

QString Settings::saveAlarms(const monitoring::AlarmSettings& alarms)
{
    m_alarms = alarms;
    return writePairs(m_store, monitoring::alarmSettingPairs(alarms));
}

QString Settings::saveSchedule(const monitoring::ScheduleSettings& schedule)
{
    m_schedule = schedule;
    return writePairs(m_store, monitoring::scheduleSettingPairs(schedule));
}

QString Settings::savePublish(const monitoring::PublishSettings& publish)
{
    m_publish = publish;
    return writePairs(m_store, monitoring::publishSettingPairs(publish));
}

} // namespace pellorvane
