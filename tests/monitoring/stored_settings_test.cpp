// Alarm and schedule settings as the programs' settings files keep them.
#include "monitoring/stored_settings.h"
#include "tests/monitoring/test_print.h"

#include "tests/support/comma_locale.h"

#include <QHash>
#include <QLocale>

#include <gtest/gtest.h>

using namespace monitoring;

namespace {

// Copies the pairs into a hash captured by value, so the returned lookup stays valid after pairs
// is gone; a repeated key keeps its last value, because QHash::insert replaces, and an absent key
// answers std::nullopt, which the reading functions treat as a missing setting.
SettingLookup lookupIn(const SettingPairs& pairs)
{
    QHash<QString, QString> map;
    for (const auto& [key, value] : pairs)
        map.insert(key, value);
    return [map](const QString& key) -> std::optional<QString> {
        const auto it = map.find(key);
        return it == map.end() ? std::nullopt : std::optional<QString>(*it);
    };
}

// Returns the first value stored under key; "<missing>" keeps an absent key apart from an empty
// value, which matters where a key must be present but empty, as ScheduleStopAfterRows is below.
QString valueOf(const SettingPairs& pairs, const char* key)
{
    for (const auto& [k, v] : pairs)
        if (k == QLatin1String(key))
            return v;
    return QStringLiteral("<missing>");
}

// Built fresh on each call, so the same settings serve both as the input written out and as the
// expected result read back.
AlarmSettings someAlarms()
{
    AlarmSettings s;
    s.limits(Channel::T1).high = {true, 30.5, Unit::Celsius};
    // A switched-off limit still carries a value, so the round trip checks that its number
    // survives along with the off flag.
    s.limits(Channel::T1).low = {false, -12.25, Unit::Celsius};
    s.limits(Channel::T2).high = {true, 185, Unit::Fahrenheit};
    s.hysteresis = 0.5;
    s.delaySeconds = 2.5;
    s.sensorAlarm = true;
    s.linkAlarm = true;
    s.linkSeconds = 45;
    // The space in the path checks that the command text is stored as it is, neither split nor
    // quoted.
    s.command = QStringLiteral("/home/user/bin/page me.sh");
    return s;
}

ScheduleSettings someSchedule()
{
    ScheduleSettings s;
    s.startAt = QDateTime(QDate(2026, 12, 13), QTime(7, 55, 9));
    // 7200 seconds is two hours, and its stored text is expected to be "2h".
    s.stopAfterSeconds = 7200;
    // The %Y%m%d placeholders are stored untouched; an unknown one such as %q is refused by the
    // bad-text test below.
    s.saveTo = QStringLiteral("/data/run-%Y%m%d.csv");
    s.autosaveMinutes = 10;
    return s;
}

} // namespace

// The stored texts are the same on every desktop, whatever its locale.
TEST(StoredSettings, TextsAndRoundTrip)
{
    // If the comma locale cannot be made active, the test stops with the reason from
    // commaLocaleMissing instead of passing without the condition it exists to check.
    const test_support::CommaNumericLocale comma;
    ASSERT_TRUE(comma.active()) << test_support::commaLocaleMissing();
    // Only the two writes run under a German default locale, which uses a decimal comma; the
    // previous default comes back at once, so the reads and later tests run as before.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const SettingPairs alarms = alarmSettingPairs(someAlarms());
    const SettingPairs schedule = scheduleSettingPairs(someSchedule());
    QLocale::setDefault(previous);

    EXPECT_EQ(alarms.size(), 14);
    // Checking the first key as well as the count shows the pairs come out in a fixed order.
    EXPECT_EQ(alarms.front().first, QStringLiteral("AlarmT1High"));
    EXPECT_EQ(valueOf(alarms, "AlarmT1High"), QStringLiteral("30.5C"));
    EXPECT_EQ(valueOf(alarms, "AlarmT1HighOn"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(alarms, "AlarmT1Low"), QStringLiteral("-12.25C"));
    EXPECT_EQ(valueOf(alarms, "AlarmT1LowOn"), QStringLiteral("0"));
    EXPECT_EQ(valueOf(alarms, "AlarmT2High"), QStringLiteral("185F"));
    // T2's low limit was never set, so this is how the default limit is written: 0 in Celsius.
    EXPECT_EQ(valueOf(alarms, "AlarmT2Low"), QStringLiteral("0C"));
    EXPECT_EQ(valueOf(alarms, "AlarmHysteresis"), QStringLiteral("0.5"));
    EXPECT_EQ(valueOf(alarms, "AlarmDelay"), QStringLiteral("2.5"));
    EXPECT_EQ(valueOf(alarms, "AlarmSensor"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(alarms, "AlarmLink"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(alarms, "AlarmLinkSeconds"), QStringLiteral("45"));
    EXPECT_EQ(valueOf(alarms, "AlarmCommand"), QStringLiteral("/home/user/bin/page me.sh"));
    EXPECT_EQ(valueOf(schedule, "ScheduleStartAt"), QStringLiteral("2026-12-13T07:55:09"));
    EXPECT_EQ(valueOf(schedule, "ScheduleStopAfter"), QStringLiteral("2h"));
    // An unset row limit is still written, as an empty text; an absent key would have given
    // "<missing>".
    EXPECT_EQ(valueOf(schedule, "ScheduleStopAfterRows"), QString());
    EXPECT_EQ(valueOf(schedule, "ScheduleSaveTo"), QStringLiteral("/data/run-%Y%m%d.csv"));
    EXPECT_EQ(valueOf(schedule, "ScheduleAutosaveEvery"), QStringLiteral("10"));

    QStringList problems;
    // Equality with a freshly built someAlarms means every compared field, including the value of
    // the off limit, came back unchanged.
    EXPECT_EQ(readAlarmSettings(lookupIn(alarms), &problems), someAlarms());
    EXPECT_EQ(readScheduleSettings(lookupIn(schedule), &problems), someSchedule());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(StoredSettings, MissingKeysGiveTheDefaults)
{
    QStringList problems;
    // An empty lookup answers nullopt for each key, which must give default settings and report no
    // problem.
    EXPECT_EQ(readAlarmSettings(lookupIn({}), &problems), AlarmSettings{});
    EXPECT_EQ(readScheduleSettings(lookupIn({}), &problems), ScheduleSettings{});
    // Defaults written out and read back must stay defaults, so the texts written for unset
    // fields, such as the empty row limit, read as "not set".
    EXPECT_EQ(readScheduleSettings(lookupIn(scheduleSettingPairs({})), &problems), ScheduleSettings{});
    EXPECT_TRUE(problems.isEmpty());
}

// A bad text keeps that one setting's default and says which key it was.
TEST(StoredSettings, BadTextsAreNamedAndLeftOut)
{
    struct Case {
        const char* key;
        const char* text;
    };
    // The texts cover a word, a wrong form, a word for a flag, a negative number, a decimal comma,
    // exponent notation and a flag other than 0 or 1.
    const Case alarmCases[] = {
        {"AlarmT1High", "thirty"},   {"AlarmT1High", "T2=30"}, {"AlarmT2LowOn", "yes"},
        {"AlarmHysteresis", "-1"},   {"AlarmDelay", "1,5"},    {"AlarmLinkSeconds", "1e9"},
        {"AlarmSensor", "2"},
    };
    for (const Case& c : alarmCases) {
        SCOPED_TRACE(c.key);
        QStringList problems;
        const AlarmSettings read =
            readAlarmSettings(lookupIn({{QString::fromLatin1(c.key), QString::fromLatin1(c.text)}}), &problems);
        // The whole result equals the defaults, so no part of a refused text reaches the settings.
        EXPECT_EQ(read, AlarmSettings{});
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].startsWith(QStringLiteral("The setting %1 \"%2\" is not ")
                                               .arg(QString::fromLatin1(c.key), QString::fromLatin1(c.text))))
            << problems[0].toStdString();
    }
    const Case scheduleCases[] = {
        {"ScheduleStartAt", "2026-13-01T00:00"}, {"ScheduleStopAfter", "2 hours"},
        {"ScheduleStopAfterRows", "0"},          {"ScheduleAutosaveEvery", "-5"},
        {"ScheduleSaveTo", "run-%q.csv"},
    };
    for (const Case& c : scheduleCases) {
        SCOPED_TRACE(c.key);
        QStringList problems;
        SettingPairs pairs{{QString::fromLatin1(c.key), QString::fromLatin1(c.text)}};
        // Each case but the save path gets a valid ScheduleSaveTo, so the single problem comes
        // from the key under test and not from a stop or autosave that lacks a file name.
        if (c.key != std::string("ScheduleSaveTo"))
            pairs.append({QStringLiteral("ScheduleSaveTo"), QStringLiteral("/data/run.csv")});
        const ScheduleSettings read = readScheduleSettings(lookupIn(pairs), &problems);
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].contains(QString::fromLatin1(c.key))) << problems[0].toStdString();
        EXPECT_FALSE(read.startAt || read.stopAfterSeconds || read.stopAfterRows || read.autosaveMinutes);
    }
}

TEST(StoredSettings, SettingsThatDoNotFitTogetherAreSwitchedOff)
{
    AlarmSettings crossed;
    crossed.limits(Channel::T2).high = {true, 50, Unit::Fahrenheit};
    // 10 C is 50 F, equal to T2's high limit, so low is not below high and the pair clashes even
    // though the numbers differ.
    crossed.limits(Channel::T2).low = {true, 10, Unit::Celsius}; // 50 F
    // T1's valid limit has to stay on, which shows that only the clashing channel is switched off.
    crossed.limits(Channel::T1).high = {true, 30, Unit::Celsius};
    QStringList problems;
    // The clash is written out unchecked and caught only when it is read back.
    const AlarmSettings alarms = readAlarmSettings(lookupIn(alarmSettingPairs(crossed)), &problems);
    EXPECT_FALSE(alarms.limits(Channel::T2).high.on || alarms.limits(Channel::T2).low.on);
    EXPECT_EQ(alarms.limits(Channel::T2).high.value, 50); // the values stay for the dialog
    EXPECT_TRUE(alarms.limits(Channel::T1).high.on);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0], QStringLiteral("The low limit of T2 (10C) must be below its high limit (50F). "
                                          "The limits of T2 are off."));

    problems.clear();
    ScheduleSettings unsaved;
    // A row limit with no file to save to is dropped in full, giving the defaults, and the problem
    // says a file name is needed.
    unsaved.stopAfterRows = 100;
    EXPECT_EQ(readScheduleSettings(lookupIn(scheduleSettingPairs(unsaved)), &problems), ScheduleSettings{});
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("A scheduled stop needs a file name")));
}
