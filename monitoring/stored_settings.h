#pragma once
// Alarm and schedule settings as key/value texts, for each program to keep
// beside its other settings (DK590's INI file, Pellorvane's store).  Keys
// are single words, so they fit an INI section and a registry key alike;
// numbers are written with '.' whatever the locale.
//
//   AlarmT1High=30.5C        AlarmT1HighOn=1     (also T1Low, T2High, T2Low)
//   AlarmHysteresis=1        AlarmDelay=0        AlarmSensor=0
//   AlarmLink=0              AlarmLinkSeconds=30 AlarmCommand=/home/u/mail.sh
//   ScheduleStartAt=2026-12-13T07:55:00 (local; empty: at once)
//   ScheduleStopAfter=2h     ScheduleStopAfterRows=   (empty: none)
//   ScheduleSaveTo=/data/run-%Y%m%d-%H%M.csv          ScheduleAutosaveEvery=10

#include "monitoring/alarm_settings.h"
#include "monitoring/schedule.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace monitoring {

using SettingPairs = QList<std::pair<QString, QString>>;
// The stored text of a key; nullopt when the key is not there.
using SettingLookup = std::function<std::optional<QString>(const QString& key)>;

// Every key, in a fixed order.
SettingPairs alarmSettingPairs(const AlarmSettings& settings);
SettingPairs scheduleSettingPairs(const ScheduleSettings& settings);

// A missing key gives its default.  A text that cannot be used also gives
// the default, and problems gets a sentence naming the key; settings that do
// not fit together (a low limit not below the high one, a stop without a
// file) are switched off with a sentence as well.
AlarmSettings readAlarmSettings(const SettingLookup& lookup, QStringList* problems = nullptr);
ScheduleSettings readScheduleSettings(const SettingLookup& lookup, QStringList* problems = nullptr);

} // namespace monitoring
