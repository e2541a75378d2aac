#pragma once
// The alarm and schedule options of both programs' command lines:
//   --alarm-high [T1=|T2=]VALUE[C|F]   --alarm-low [T1=|T2=]VALUE[C|F]
//   --alarm-hysteresis DEGREES  --alarm-delay SECONDS  --alarm-sensor
//   --alarm-link SECONDS  --alarm-command PATH
//   --start-at YYYY-MM-DDTHH:MM[:SS]  --stop-after DURATION
//   --stop-after-rows N  --save-to PATTERN  --autosave-every MINUTES
// They apply to one run: each option given replaces that one setting of the
// settings the program passes in (its stored ones), and the result is not
// meant to be written back.

#include "monitoring/alarm_settings.h"
#include "monitoring/readings.h"
#include "monitoring/schedule.h"

#include <QString>

class QCommandLineParser;

namespace monitoring {

struct MonitoringOptions {
    AlarmSettings alarms;
    ScheduleSettings schedule;
    bool alarmsGiven = false;   // some --alarm-* option was given
    bool scheduleGiven = false; // some schedule option was given: arm the schedule at start
};

struct OptionsParse {
    MonitoringOptions options;
    QString error; // names the option: "--alarm-delay: ..."; the program exits with status 2
    bool ok() const { return error.isEmpty(); }
};

// Adds the options (each taking its value as the next argument or after "=").
void addMonitoringOptions(QCommandLineParser& parser);

// Reads the options of a parser that has parsed the arguments, on top of
// alarms and schedule.  A relative --save-to or --alarm-command is taken
// from the current folder, and a command without a folder is looked up on
// the PATH, so the result holds absolute paths.  DK590 refuses T2.
OptionsParse readMonitoringOptions(const QCommandLineParser& parser, Program program,
                                   const AlarmSettings& alarms = {}, const ScheduleSettings& schedule = {});

// The options' part of --help: "  --option ARG" at column 2, the description
// from descriptionColumn on, lines of at most 79 characters.
QString monitoringUsage(Program program, int descriptionColumn);

} // namespace monitoring
