#pragma once
// DK590's settings in memory: read from the INI file once when the main window
// is created, written back once when it closes (LinkController::shutDown).
// The alarm and schedule settings live in sections of their own in the same
// file; they are written when the user changes them, never at exit, so a
// run's command-line values stay out of the file.

#include "files/dk590_settings.h"
#include "monitoring/alarm_settings.h"
#include "monitoring/mqtt_options.h"
#include "monitoring/schedule.h"

#include <QString>
#include <QStringList>

namespace dk590 {

// The INI sections of the alarm and schedule keys (monitoring/stored_settings.h).
inline constexpr char kAlarmSection[] = "Alarm";
inline constexpr char kScheduleSection[] = "Schedule";
// The "Publish…" dialog's settings (monitoring/mqtt_options.h).
inline constexpr char kPublishSection[] = "Mqtt";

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
    // Stored alarm or schedule values that could not be used (their defaults were taken).
    const QStringList& monitoringProblems() const { return m_monitoringProblems; }

    // The windows change maxScale/minScale (Range) and the titles here.
    files::Dk590Settings& values() { return m_values; }
    const files::Dk590Settings& values() const { return m_values; }

    // Writes all nine keys; empty string on success, otherwise what failed.
    // A store kept in memory has nothing to write.
    QString save() const;

    // The alarm and schedule settings as the file holds them.
    const monitoring::AlarmSettings& storedAlarms() const { return m_alarms; }
    const monitoring::ScheduleSettings& storedSchedule() const { return m_schedule; }
    // Writes the alarm or schedule keys now (the rest of the file is kept);
    // the stored values change only when the file was written.  Empty on
    // success, otherwise what failed.
    QString saveAlarms(const monitoring::AlarmSettings& alarms);
    QString saveSchedule(const monitoring::ScheduleSettings& schedule);
    // The same for the publishing settings (the password file's path, never the password).
    const monitoring::PublishSettings& storedPublish() const { return m_publish; }
    QString savePublish(const monitoring::PublishSettings& publish);

private:
    QString m_iniPath;
    QString m_loadError;
    files::Dk590Settings m_values;
    monitoring::AlarmSettings m_alarms;
    monitoring::ScheduleSettings m_schedule;
    monitoring::PublishSettings m_publish;
    QStringList m_monitoringProblems;
};

} // namespace dk590
