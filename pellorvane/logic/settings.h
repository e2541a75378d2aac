#pragma once
// Pellorvane's seven settings in memory: read once when the program starts,
// written once by ExitProgram.  Everything in between reads and changes the
// values here.  The alarm and schedule settings live in the same store under
// keys of their own; they are written when the user changes them.

#include "files/pellorvane_settings.h"
#include "monitoring/alarm_settings.h"
#include "monitoring/mqtt_options.h"
#include "monitoring/schedule.h"

#include <QStringList>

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

    // The alarm and schedule settings as stored (never the command line's).
    const monitoring::AlarmSettings& storedAlarms() const { return m_alarms; }
    const monitoring::ScheduleSettings& storedSchedule() const { return m_schedule; }
    // What could not be used of them at start, one sentence each.
    const QStringList& monitoringProblems() const { return m_problems; }
    // Stores and writes them at once; empty on success, otherwise what failed.
    QString saveAlarms(const monitoring::AlarmSettings& alarms);
    QString saveSchedule(const monitoring::ScheduleSettings& schedule);
    // The publishing settings, the same way (the password file's path, never the password).
    const monitoring::PublishSettings& storedPublish() const { return m_publish; }
    QString savePublish(const monitoring::PublishSettings& publish);

private:
    files::SettingsStore& m_store;
    files::PellorvaneSettings m_values;
    monitoring::AlarmSettings m_alarms;
    monitoring::ScheduleSettings m_schedule;
    monitoring::PublishSettings m_publish;
    QStringList m_problems;
};

} // namespace pellorvane
