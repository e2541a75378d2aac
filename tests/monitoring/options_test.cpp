// The alarm and schedule options of both programs' command lines.
#include "monitoring/options.h"
#include "tests/monitoring/test_print.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace monitoring;

namespace {

// QCommandLineParser takes the first argument as the program name, so one is prepended. Parser
// errors get the prefix "parser: ", which no expected error in these tests begins with. The
// defaults are Program::Pellorvane and empty stored settings.
OptionsParse parse(const QStringList& args, Program program = Program::Pellorvane, const AlarmSettings& alarms = {},
                   const ScheduleSettings& schedule = {})
{
    QCommandLineParser parser;
    addMonitoringOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("program")} + args)) {
        OptionsParse failed;
        failed.error = QStringLiteral("parser: ") + parser.errorText();
        return failed;
    }
    return readMonitoringOptions(parser, program, alarms, schedule);
}

// An enabled limit with the given value, in Celsius unless a unit is passed.
AlarmLimit on(double value, Unit unit = Unit::Celsius)
{
    return {true, value, unit};
}

// An absolute pattern with fields, so it comes back from parsing unchanged.
const QString kSave = QStringLiteral("/tmp/run-%Y%m%d.csv");

} // namespace

TEST(Options, GoodValues)
{
    struct Case {
        QStringList args;
        Program program;
        // Each case starts from default MonitoringOptions, and this function sets only what the
        // arguments should change.
        std::function<void(MonitoringOptions&)> expected; // applied to the defaults
    };
    // The cases show that a bare value applies to T1, that an F suffix means Fahrenheit while no
    // suffix means Celsius, and that a channel prefix may be written in lower case.
    const Case cases[] = {
        {{"--alarm-high", "30"}, Program::Dk590, [](MonitoringOptions& o) { o.alarms.limits(Channel::T1).high = on(30); }},
        {{"--alarm-high", "T1=30"}, Program::Dk590,
         [](MonitoringOptions& o) { o.alarms.limits(Channel::T1).high = on(30); }},
        // A value that begins with '-' is still the option's value.
        {{"--alarm-low", "-5.5"}, Program::Dk590,
         [](MonitoringOptions& o) { o.alarms.limits(Channel::T1).low = on(-5.5); }},
        {{"--alarm-high=T2=85.5F"}, Program::Pellorvane,
         [](MonitoringOptions& o) { o.alarms.limits(Channel::T2).high = on(85.5, Unit::Fahrenheit); }},
        {{"--alarm-high", "30", "--alarm-high", "T2=40", "--alarm-low", "t2=10f"}, Program::Pellorvane,
         [](MonitoringOptions& o) {
             o.alarms.limits(Channel::T1).high = on(30);
             o.alarms.limits(Channel::T2).high = on(40);
             o.alarms.limits(Channel::T2).low = on(10, Unit::Fahrenheit);
         }},
        {{"--alarm-high", "30", "--alarm-low", "29"}, Program::Dk590,
         [](MonitoringOptions& o) {
             o.alarms.limits(Channel::T1).high = on(30);
             o.alarms.limits(Channel::T1).low = on(29);
         }},
        {{"--alarm-hysteresis", "0", "--alarm-delay", "2.5"}, Program::Dk590,
         [](MonitoringOptions& o) {
             o.alarms.hysteresis = 0;
             o.alarms.delaySeconds = 2.5;
         }},
        {{"--alarm-sensor", "--alarm-link", "10"}, Program::Dk590,
         [](MonitoringOptions& o) {
             o.alarms.sensorAlarm = true;
             o.alarms.linkAlarm = true;
             o.alarms.linkSeconds = 10;
         }},
        {{"--start-at", "2026-12-13T07:55"}, Program::Dk590,
         [](MonitoringOptions& o) { o.schedule.startAt = QDateTime(QDate(2026, 12, 13), QTime(7, 55)); }},
        {{"--start-at=2026-12-13T07:55:30"}, Program::Dk590,
         [](MonitoringOptions& o) { o.schedule.startAt = QDateTime(QDate(2026, 12, 13), QTime(7, 55, 30)); }},
        {{"--stop-after", "2h", "--save-to", kSave}, Program::Dk590,
         [](MonitoringOptions& o) {
             // 2h is 2 × 3600 = 7200 seconds.
             o.schedule.stopAfterSeconds = 7200;
             o.schedule.saveTo = kSave;
         }},
        {{"--stop-after-rows", "500", "--autosave-every", "15", "--save-to", kSave}, Program::Pellorvane,
         [](MonitoringOptions& o) {
             o.schedule.stopAfterRows = 500;
             o.schedule.autosaveMinutes = 15;
             o.schedule.saveTo = kSave;
         }},
        {{"--save-to", kSave}, Program::Pellorvane, [](MonitoringOptions& o) { o.schedule.saveTo = kSave; }},
        {{}, Program::Dk590, [](MonitoringOptions&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const OptionsParse p = parse(c.args, c.program);
        ASSERT_TRUE(p.ok()) << p.error.toStdString();
        MonitoringOptions expected;
        c.expected(expected);
        EXPECT_EQ(p.options.alarms, expected.alarms);
        EXPECT_EQ(p.options.schedule, expected.schedule);
        // alarmsGiven and scheduleGiven are true exactly when the parsed settings differ from the
        // defaults; with no arguments, both are false.
        EXPECT_EQ(p.options.alarmsGiven, expected.alarms != AlarmSettings{});
        EXPECT_EQ(p.options.scheduleGiven, expected.schedule != ScheduleSettings{});
    }
}

TEST(Options, BadValuesNameTheOption)
{
    struct Case {
        QStringList args;
        Program program;
        // Only the start is compared, so the rest of the message may vary.
        const char* error; // the start of the error
    };
    // Each error starts with the option it blames. Exponents, decimal commas, nan, units other
    // than C or F, and out-of-range numbers are all rejected.
    const Case cases[] = {
        // Limits
        {{"--alarm-high", "abc"}, Program::Dk590, "--alarm-high: \"abc\" is not a temperature"},
        {{"--alarm-low", "30K"}, Program::Dk590, "--alarm-low: \"30K\" is not a temperature"},
        {{"--alarm-high", ""}, Program::Dk590, "--alarm-high: \"\" is not a temperature"},
        {{"--alarm-high", "nan"}, Program::Dk590, "--alarm-high: \"nan\" is not a temperature"},
        {{"--alarm-high", "1e3"}, Program::Dk590, "--alarm-high: \"1e3\" is not a temperature"},
        {{"--alarm-high", "30,5"}, Program::Dk590, "--alarm-high: \"30,5\" is not a temperature"},
        {{"--alarm-high", "T3=5"}, Program::Pellorvane, "--alarm-high: \"T3\" is no channel (T1 or T2)"},
        {{"--alarm-high", "T2=40"}, Program::Dk590, "--alarm-high: DK590 has only the channel T1"},
        {{"--alarm-high", "30", "--alarm-high", "T1=31"}, Program::Dk590, "--alarm-high: given more than once for T1"},
        {{"--alarm-low", "T2=1", "--alarm-low", "T2=2"}, Program::Pellorvane,
         "--alarm-low: given more than once for T2"},
        // The option that makes the pair wrong is named: the low one when given.
        {{"--alarm-high", "10", "--alarm-low", "20"}, Program::Dk590,
         "--alarm-low: the low limit of T1 (20C) must be below its high limit (10C)"},
        {{"--alarm-high", "86F", "--alarm-low", "30"}, Program::Dk590,
         "--alarm-low: the low limit of T1 (30C) must be below its high limit (86F)"},
        // A value option swallows the next option as its value.
        {{"--alarm-high", "--alarm-sensor"}, Program::Dk590, "--alarm-high: \"--alarm-sensor\" is not a temperature"},
        // Numbers
        {{"--alarm-hysteresis", "-1"}, Program::Dk590,
         "--alarm-hysteresis: \"-1\" is not a number of degrees from 0 to 100"},
        {{"--alarm-hysteresis", "101"}, Program::Dk590, "--alarm-hysteresis: \"101\" is not"},
        {{"--alarm-hysteresis", "1", "--alarm-hysteresis", "2"}, Program::Dk590,
         "--alarm-hysteresis: given more than once"},
        {{"--alarm-delay", "x"}, Program::Dk590, "--alarm-delay: \"x\" is not a number of seconds from 0 to 86400"},
        {{"--alarm-delay", "86401"}, Program::Dk590, "--alarm-delay: \"86401\" is not"},
        {{"--alarm-link", "-3"}, Program::Pellorvane, "--alarm-link: \"-3\" is not a number of seconds"},
        {{"--alarm-link", "10s"}, Program::Pellorvane, "--alarm-link: \"10s\" is not a number of seconds"},
        // Command
        {{"--alarm-command", "/no/such/program"}, Program::Dk590,
         "--alarm-command: \"/no/such/program\" is not an executable file"},
        {{"--alarm-command", "no-such-program-of-ours"}, Program::Dk590,
         "--alarm-command: no program \"no-such-program-of-ours\" found on the PATH"},
        {{"--alarm-command", ""}, Program::Dk590, "--alarm-command: no program named"},
        // Schedule
        {{"--start-at", "2026-02-30T10:00"}, Program::Dk590,
         "--start-at: \"2026-02-30T10:00\" is not a local date and time YYYY-MM-DDTHH:MM[:SS]"},
        {{"--start-at", "2026-12-13 07:55"}, Program::Dk590, "--start-at: \"2026-12-13 07:55\" is not"},
        {{"--start-at", "tomorrow"}, Program::Dk590, "--start-at: \"tomorrow\" is not"},
        {{"--stop-after", "90", "--save-to", kSave}, Program::Dk590, "--stop-after: \"90\" is not a duration"},
        {{"--stop-after", "1.5h", "--save-to", kSave}, Program::Dk590, "--stop-after: \"1.5h\" is not a duration"},
        {{"--stop-after", "0s", "--save-to", kSave}, Program::Dk590, "--stop-after: \"0s\" is not a duration"},
        {{"--stop-after-rows", "0", "--save-to", kSave}, Program::Dk590,
         "--stop-after-rows: \"0\" is not a number of rows from 1 to 1000000000"},
        {{"--stop-after-rows", "1e3", "--save-to", kSave}, Program::Dk590, "--stop-after-rows: \"1e3\" is not"},
        {{"--stop-after-rows", "-1", "--save-to", kSave}, Program::Dk590, "--stop-after-rows: \"-1\" is not"},
        {{"--save-to", "run-%y.csv"}, Program::Dk590, "--save-to: \"%y\" in the file name pattern is no field"},
        {{"--save-to", "/tmp/"}, Program::Dk590, "--save-to: The file name pattern \"/tmp/\" names no file"},
        {{"--autosave-every", "0", "--save-to", kSave}, Program::Dk590,
         "--autosave-every: \"0\" is not a number of minutes from 1 to 10080"},
        {{"--autosave-every", "10"}, Program::Dk590,
         "--autosave-every: needs --save-to, the file the table is saved to"},
        {{"--stop-after", "10m"}, Program::Pellorvane, "--stop-after: needs --save-to"},
        {{"--stop-after-rows", "10"}, Program::Pellorvane, "--stop-after-rows: needs --save-to"},
        {{"--save-to", kSave, "--save-to", kSave}, Program::Dk590, "--save-to: given more than once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const OptionsParse p = parse(c.args, c.program);
        EXPECT_TRUE(p.error.startsWith(QString::fromLatin1(c.error))) << p.error.toStdString();
    }
}

TEST(Options, PathsBecomeAbsolute)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QDir(dir.path()).filePath(QStringLiteral("notify.sh"));
    const QString plain = QDir(dir.path()).filePath(QStringLiteral("notes.txt"));
    for (const QString& path : {script, plain}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
    }
    // Only the script gets the execute bit; notes.txt stays a plain file.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString previous = QDir::currentPath();
    // The working directory is changed only around the two parses and restored before any
    // assertion, so a failing ASSERT cannot leave it changed.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const OptionsParse relative = parse({"--alarm-command", "./notify.sh", "--save-to", "out/run-%H.txt"});
    const OptionsParse notExecutable = parse({"--alarm-command", "./notes.txt"});
    QDir::setCurrent(previous);

    ASSERT_TRUE(relative.ok()) << relative.error.toStdString();
    // The relative command is stored as an absolute path.
    EXPECT_EQ(relative.options.alarms.command, QFileInfo(script).absoluteFilePath());
    // The pattern is made absolute against the working directory, even though the out folder does
    // not exist.
    EXPECT_EQ(relative.options.schedule.saveTo, QDir(dir.path()).filePath(QStringLiteral("out/run-%H.txt")));
    EXPECT_TRUE(notExecutable.error.startsWith(QStringLiteral("--alarm-command: \"./notes.txt\" is not an executable")));

    // A bare name is looked up on the PATH.
    const OptionsParse sh = parse({"--alarm-command", "sh"});
    ASSERT_TRUE(sh.ok()) << sh.error.toStdString();
    // The stored command is the absolute path that findExecutable gives for the bare name.
    EXPECT_EQ(sh.options.alarms.command, QStandardPaths::findExecutable(QStringLiteral("sh")));
    EXPECT_TRUE(QFileInfo(sh.options.alarms.command).isAbsolute());
}

// Each option replaces one stored setting; the rest stay.
TEST(Options, ApplyOnTopOfTheStoredSettings)
{
    // These stored settings stand for what was saved from an earlier run.
    AlarmSettings stored;
    stored.limits(Channel::T1).high = on(30);
    stored.hysteresis = 2;
    stored.command = QStringLiteral("/usr/local/bin/page-me");
    ScheduleSettings storedSchedule;
    storedSchedule.saveTo = kSave;

    // The options are applied on top of the stored settings.
    const OptionsParse p = parse({"--alarm-low", "10", "--stop-after", "1m"}, Program::Dk590, stored, storedSchedule);
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    EXPECT_EQ(p.options.alarms.limits(Channel::T1).high, on(30));
    EXPECT_EQ(p.options.alarms.limits(Channel::T1).low, on(10));
    EXPECT_EQ(p.options.alarms.hysteresis, 2);
    EXPECT_EQ(p.options.alarms.command, stored.command);
    // 1m is 60 seconds.
    EXPECT_EQ(p.options.schedule.stopAfterSeconds, 60);
    EXPECT_EQ(p.options.schedule.saveTo, kSave);

    // The stored high limit and the new low one must still fit together.
    EXPECT_TRUE(parse({"--alarm-low", "35"}, Program::Dk590, stored)
                    .error.startsWith(QStringLiteral("--alarm-low: the low limit of T1 (35C)")));
}

TEST(Options, HelpListsEveryOptionWithinEightyColumns)
{
    for (Program program : {Program::Dk590, Program::Pellorvane}) {
        // The column where descriptions start differs per program: 19 for Program::Dk590 and 21
        // for Program::Pellorvane.
        const int column = program == Program::Dk590 ? 19 : 21;
        const QString usage = monitoringUsage(program, column);
        for (const char* option : {"--alarm-high ", "--alarm-low ", "--alarm-hysteresis DEGREES",
                                   "--alarm-delay SECONDS", "--alarm-sensor", "--alarm-link SECONDS",
                                   "--alarm-command PATH", "--start-at YYYY-MM-DDTHH:MM[:SS]", "--stop-after DURATION",
                                   "--stop-after-rows N", "--save-to PATTERN", "--autosave-every MINUTES"}) {
            SCOPED_TRACE(option);
            // Every option must begin a line, indented by two spaces.
            EXPECT_TRUE(usage.contains(QStringLiteral("\n  ") + QString::fromLatin1(option)));
        }
        // Only the two-channel program mentions the T2= form.
        EXPECT_EQ(usage.contains(QStringLiteral("T2=")), program == Program::Pellorvane);
        const QStringList lines = usage.split(u'\n');
        EXPECT_TRUE(lines.back().isEmpty()); // ends with a line end
        for (const QString& line : lines) {
            SCOPED_TRACE(line.toStdString());
            // Lines are at most 79 characters long, which fits within eighty columns.
            EXPECT_LE(line.size(), 79);
            // Options at column 2, descriptions at the column asked for.
            EXPECT_TRUE(line.isEmpty() || line.startsWith(QStringLiteral("  ")));
            // Option lines with a two-space gap after the option name carry a description. It must
            // begin exactly at index `column`, with a space just before it.
            if (line.startsWith(QStringLiteral("  --")) && line.indexOf(u"  ", 4) > 0) {
                EXPECT_EQ(line[column - 1], u' ');
                EXPECT_NE(line[column], u' ');
            }
        }
    }
}
