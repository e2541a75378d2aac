/*
 * Registers the alarm and schedule options on a QCommandLineParser and, once the arguments are
 * parsed, reads them over the stored alarm and schedule settings the caller passes in. A Reader
 * wraps the parser and keeps only the first error, so every read after a failure returns nothing
 * and the message that reaches the caller names the first bad option. readAlarms runs before
 * readSchedule, and each checks its rules across options (low below high, stops that need a save
 * file) only when its single options read cleanly. The usage text is built from the same option
 * names as the parser.
 */
#include "monitoring/options.h"

#include "monitoring/usage_text.h"
#include "monitoring/value_text.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace monitoring {

namespace {

// Option names without their dashes, shared by registration, reading, error messages and the usage
// text, so a rename here changes all four.
const QString kHigh = QStringLiteral("alarm-high");
const QString kLow = QStringLiteral("alarm-low");
const QString kHysteresis = QStringLiteral("alarm-hysteresis");
const QString kDelay = QStringLiteral("alarm-delay");
const QString kSensor = QStringLiteral("alarm-sensor");
const QString kLink = QStringLiteral("alarm-link");
const QString kCommand = QStringLiteral("alarm-command");
const QString kStartAt = QStringLiteral("start-at");
const QString kStopAfter = QStringLiteral("stop-after");
const QString kStopAfterRows = QStringLiteral("stop-after-rows");
const QString kSaveTo = QStringLiteral("save-to");
const QString kAutosave = QStringLiteral("autosave-every");

// Error messages and usage entries show a name as it is typed on the command line, e.g.
// "--alarm-delay".
QString dashed(const QString& name)
{
    return QStringLiteral("--") + name;
}

// Collects the first error; later steps are skipped once there is one.
class Reader {
public:
    // Holds a reference to the parser, so the parser must outlive the Reader; program decides
    // whether channel T2 is accepted.
    Reader(const QCommandLineParser& parser, Program program)
        : m_parser(parser)
        , m_program(program)
    {
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Only the first call sets the error. For example, fail("alarm-delay", "bad") gives
    // "--alarm-delay: bad", and any later fail for another option is ignored.
    void fail(const QString& option, const QString& text)
    {
        if (m_error.isEmpty())
            m_error = dashed(option) + QStringLiteral(": ") + text;
    }

    bool isSet(const QString& option) const { return m_parser.isSet(option); }

    // The one value of an option that may be given once.
    std::optional<QString> single(const QString& option)
    {
        // values() has one entry per occurrence. An absent option and an earlier failure both give
        // nullopt without adding an error, so callers that must tell these apart check failed().
        const QStringList values = m_parser.values(option);
        if (values.isEmpty() || failed())
            return std::nullopt;
        if (values.size() > 1) {
            fail(option, QStringLiteral("given more than once"));
            return std::nullopt;
        }
        return values.front();
    }

    // low and high are inclusive bounds. Both a text that does not parse and a value outside the
    // bounds give the same message, e.g. "\"x\" is not a number of seconds from 0 to N".
    std::optional<double> number(const QString& option, double low, double high, const QString& what)
    {
        const auto text = single(option);
        if (!text)
            return std::nullopt;
        const auto value = parsePlainNumber(*text);
        if (!value || *value < low || *value > high) {
            // The two-argument arg fills %1 with the text and %2 with what; the next two calls
            // fill %3 and %4 with the bounds.
            fail(option, QStringLiteral("\"%1\" is not %2 from %3 to %4").arg(*text, what).arg(low).arg(high));
            return std::nullopt;
        }
        return value;
    }

    // Unlike number, the bounds go to parseWholeNumber, which returns nothing both for bad text
    // and for values outside them.
    std::optional<qint64> integer(const QString& option, qint64 low, qint64 high, const QString& what)
    {
        const auto text = single(option);
        if (!text)
            return std::nullopt;
        const auto value = parseWholeNumber(*text, low, high);
        if (!value) {
            fail(option, QStringLiteral("\"%1\" is not %2 from %3 to %4").arg(*text, what).arg(low).arg(high));
            return std::nullopt;
        }
        return value;
    }

    // --alarm-high / --alarm-low into the limits of each channel; true for a channel it set.
    void limits(const QString& option, AlarmSettings& settings, std::array<bool, kChannelCount>& given)
    {
        // Any option other than --alarm-high writes the low limit.
        const bool high = option == kHigh;
        // Each occurrence is one limit, possibly for another channel; given rejects a second limit
        // for the same channel.
        for (const QString& text : m_parser.values(option)) {
            if (failed())
                return;
            const LimitParse parse = parseLimitText(text);
            if (!parse.limit) {
                fail(option, parse.error);
                return;
            }
            // A limit without a channel prefix is for T1, so "--alarm-high 30" together with
            // "--alarm-high T1=40" fails as given twice.
            const Channel channel = parse.limit->channel.value_or(Channel::T1);
            if (channel == Channel::T2 && m_program == Program::Dk590) {
                fail(option, QStringLiteral("DK590 has only the channel T1"));
                return;
            }
            if (given[channelIndex(channel)]) {
                fail(option, QStringLiteral("given more than once for %1").arg(channelName(channel)));
                return;
            }
            given[channelIndex(channel)] = true;
            AlarmLimit& limit = high ? settings.limits(channel).high : settings.limits(channel).low;
            // The limit is switched on and replaces the stored one for that channel; given records
            // that it came from the command line.
            limit = {true, parse.limit->value, parse.limit->unit};
        }
    }

private:
    const QCommandLineParser& m_parser;
    Program m_program;
    QString m_error;
};

// Turns the --alarm-command text into an absolute executable path. On failure it sets *error and
// returns an empty string, so error must not be null; callers test the error, not the path.
QString commandPath(const QString& text, QString* error)
{
    if (text.trimmed().isEmpty()) {
        *error = QStringLiteral("no program named");
        return {};
    }
    // A name with neither separator is looked up on the PATH; with either, it is resolved against
    // the current folder and must be an executable regular file.
    if (!text.contains(u'/') && !text.contains(u'\\')) {
        const QString found = QStandardPaths::findExecutable(text);
        if (found.isEmpty())
            *error = QStringLiteral("no program \"%1\" found on the PATH").arg(text);
        return found;
    }
    const QFileInfo info(QDir::current().absoluteFilePath(text));
    if (!info.isFile() || !info.isExecutable()) {
        *error = QStringLiteral("\"%1\" is not an executable file").arg(text);
        return {};
    }
    return info.absoluteFilePath();
}

void readAlarms(Reader& reader, AlarmSettings& alarms)
{
    // These record which channels had a limit on the command line, so a clash can be blamed on an
    // option that was given.
    std::array<bool, kChannelCount> highGiven{};
    std::array<bool, kChannelCount> lowGiven{};
    reader.limits(kHigh, alarms, highGiven);
    reader.limits(kLow, alarms, lowGiven);
    // Each value replaces the stored one only when it is present and valid; an absent option
    // leaves the stored setting.
    if (const auto v = reader.number(kHysteresis, 0, kMaxHysteresis, QStringLiteral("a number of degrees")))
        alarms.hysteresis = *v;
    if (const auto v = reader.number(kDelay, 0, kMaxWaitSeconds, QStringLiteral("a number of seconds")))
        alarms.delaySeconds = *v;
    // The option takes no value, so it can switch a sensor alarm on but never off.
    if (reader.isSet(kSensor))
        alarms.sensorAlarm = true;
    // Giving --alarm-link both switches the link alarm on and sets its wait.
    if (const auto v = reader.number(kLink, 0, kMaxWaitSeconds, QStringLiteral("a number of seconds"))) {
        alarms.linkAlarm = true;
        alarms.linkSeconds = *v;
    }
    if (const auto text = reader.single(kCommand)) {
        QString error;
        const QString path = commandPath(*text, &error);
        if (!error.isEmpty())
            reader.fail(kCommand, error);
        else
            alarms.command = path;
    }
    // The cross-check is skipped after an error so the reported message stays the first fault.
    if (reader.failed())
        return;
    // Checks the merged limits, stored ones included. The low limit is converted into the high
    // limit's unit before comparing, and equal limits fail too, since low must be strictly below
    // high.
    for (Channel channel : {Channel::T1, Channel::T2}) {
        const ChannelLimits& limits = alarms.limits(channel);
        if (limits.high.on && limits.low.on
            && convertTemperature(limits.low.value, limits.low.unit, limits.high.unit) >= limits.high.value) {
            // Blames --alarm-low when this channel's low came from the command line, otherwise
            // --alarm-high, even when both limits were stored.
            reader.fail(lowGiven[channelIndex(channel)] ? kLow : kHigh,
                        QStringLiteral("the low limit of %1 (%2) must be below its high limit (%3)")
                            .arg(channelName(channel), limitText(limits.low.value, limits.low.unit),
                                 limitText(limits.high.value, limits.high.unit)));
            return;
        }
    }
}

// Same pattern as readAlarms: single values first, then one rule across options that runs only
// when they read cleanly.
void readSchedule(Reader& reader, ScheduleSettings& schedule)
{
    if (const auto text = reader.single(kStartAt)) {
        if (const auto time = parseLocalDateTime(*text))
            schedule.startAt = *time;
        else
            reader.fail(kStartAt,
                        QStringLiteral("\"%1\" is not a local date and time YYYY-MM-DDTHH:MM[:SS]").arg(*text));
    }
    if (const auto text = reader.single(kStopAfter)) {
        if (const auto seconds = parseDuration(*text))
            schedule.stopAfterSeconds = *seconds;
        else
            reader.fail(kStopAfter,
                        QStringLiteral("\"%1\" is not a duration (a whole number of seconds, minutes or hours "
                                       "up to a year: 90s, 10m, 2h)")
                            .arg(*text));
    }
    // At least one row is required; the upper bound is kMaxStopAfterRows.
    if (const auto rows = reader.integer(kStopAfterRows, 1, kMaxStopAfterRows, QStringLiteral("a number of rows")))
        schedule.stopAfterRows = *rows;
    // The pattern is checked first, and only a valid one is made absolute against the current
    // folder.
    if (const auto text = reader.single(kSaveTo)) {
        const QString problem = checkSavePattern(*text);
        if (!problem.isEmpty())
            reader.fail(kSaveTo, problem);
        else
            schedule.saveTo = QDir::current().absoluteFilePath(*text);
    }
    // The value is narrowed to int only after the range check.
    if (const auto minutes = reader.integer(kAutosave, 1, kMaxAutosaveMinutes, QStringLiteral("a number of minutes")))
        schedule.autosaveMinutes = int(*minutes);
    // The rule uses the merged schedule, so a saveTo from the stored settings also satisfies it.
    if (reader.failed() || !schedule.saveTo.isEmpty())
        return;
    // The first of these that is set is blamed; --start-at is not in the list, so it works without
    // a save file.
    for (const QString& option : {kStopAfter, kStopAfterRows, kAutosave})
        if (reader.isSet(option)) {
            reader.fail(option, QStringLiteral("needs --save-to, the file the table is saved to"));
            return;
        }
}

} // namespace

// Every option except --alarm-sensor takes a value. The descriptions stay empty because the help
// text comes from monitoringUsage.
void addMonitoringOptions(QCommandLineParser& parser)
{
    auto valued = [](const QString& name, const char* valueName) {
        return QCommandLineOption(name, QString(), QString::fromLatin1(valueName));
    };
    parser.addOptions({
        valued(kHigh, "LIMIT"),
        valued(kLow, "LIMIT"),
        valued(kHysteresis, "DEGREES"),
        valued(kDelay, "SECONDS"),
        QCommandLineOption(kSensor),
        valued(kLink, "SECONDS"),
        valued(kCommand, "PATH"),
        valued(kStartAt, "TIME"),
        valued(kStopAfter, "DURATION"),
        valued(kStopAfterRows, "N"),
        valued(kSaveTo, "PATTERN"),
        valued(kAutosave, "MINUTES"),
    });
}

// Starts from copies of the passed settings, so the caller's stored settings are never changed.
// Alarms are read before the schedule, so an alarm error makes every schedule read return nothing.
// An empty error means success.
OptionsParse readMonitoringOptions(const QCommandLineParser& parser, Program program, const AlarmSettings& alarms,
                                   const ScheduleSettings& schedule)
{
    OptionsParse result;
    result.options.alarms = alarms;
    result.options.schedule = schedule;
    Reader reader(parser, program);
    // A group's flag is true when any of its options is present, even if the value fails or only
    // restates the stored one.
    for (const QString& option : {kHigh, kLow, kHysteresis, kDelay, kSensor, kLink, kCommand})
        result.options.alarmsGiven = result.options.alarmsGiven || parser.isSet(option);
    for (const QString& option : {kStartAt, kStopAfter, kStopAfterRows, kSaveTo, kAutosave})
        result.options.scheduleGiven = result.options.scheduleGiven || parser.isSet(option);
    readAlarms(reader, result.options.alarms);
    readSchedule(reader, result.options.schedule);
    result.error = reader.error();
    return result;
}

// Only Pellorvane gets the T2= form and the once-per-channel note; every other program, DK590
// included, gets the T1-only form. The text is a wrapped heading followed by one entry per option,
// in registration order.
QString monitoringUsage(Program program, int descriptionColumn)
{
    const bool twoChannels = program == Program::Pellorvane;
    const QString limit = twoChannels ? QStringLiteral("[T1=|T2=]VALUE[C|F]") : QStringLiteral("[T1=]VALUE[C|F]");
    const QString channel = twoChannels ? QStringLiteral("the channel's value (T1, the main reading, unless T2=, the "
                                                         "second channel of two-channel meters, is named)")
                                        : QStringLiteral("the value");
    QString text = wrapped(QStringLiteral("  "),
                           QStringLiteral("Alarms and schedule (for this run; not written to the settings file):"),
                           2);
    text += usageEntry(dashed(kHigh) + u' ' + limit,
                       QStringLiteral("ring an alarm when %1 rises above VALUE degrees (Celsius unless F follows)%2")
                           .arg(channel, twoChannels ? QStringLiteral("; once per channel") : QString()),
                       descriptionColumn);
    text += usageEntry(dashed(kLow) + u' ' + limit,
                       QStringLiteral("ring an alarm when it falls below VALUE degrees"), descriptionColumn);
    text += usageEntry(dashed(kHysteresis) + QStringLiteral(" DEGREES"),
                       QStringLiteral("a limit alarm that rang clears only when the value is back inside by this "
                                      "much (default 1, in the limit's unit)"),
                       descriptionColumn);
    text += usageEntry(dashed(kDelay) + QStringLiteral(" SECONDS"),
                       QStringLiteral("the value must stay beyond a limit (or the sensor show no number) this long "
                                      "before the alarm rings (default 0)"),
                       descriptionColumn);
    text += usageEntry(dashed(kSensor),
                       QStringLiteral("ring an alarm when the sensor shows no number (OL, -OL, OPEN)"),
                       descriptionColumn);
    text += usageEntry(dashed(kLink) + QStringLiteral(" SECONDS"),
                       QStringLiteral("ring an alarm when the link to the meter has been lost this long"),
                       descriptionColumn);
    text += usageEntry(dashed(kCommand) + QStringLiteral(" PATH"),
                       QStringLiteral("run this program on every alarm event, without a shell or arguments, with "
                                      "the event in the environment variables METER_ALARM_TIME, _CHANNEL, _KIND, "
                                      "_EVENT, _VALUE, _UNIT, _LIMIT, _MESSAGE and _PROGRAM"),
                       descriptionColumn);
    text += usageEntry(dashed(kStartAt) + QStringLiteral(" YYYY-MM-DDTHH:MM[:SS]"),
                       QStringLiteral("start recording at this local time (default: at once; also when the time "
                                      "has passed)"),
                       descriptionColumn);
    text += usageEntry(dashed(kStopAfter) + QStringLiteral(" DURATION"),
                       QStringLiteral("stop recording after this time: 90s, 10m, 2h"), descriptionColumn);
    text += usageEntry(dashed(kStopAfterRows) + QStringLiteral(" N"),
                       QStringLiteral("stop recording after N rows"), descriptionColumn);
    text += usageEntry(dashed(kSaveTo) + QStringLiteral(" PATTERN"),
                       QStringLiteral("at the stop, save the table to this file; %Y %m %d %H %M %S in the name are "
                                      "the start's date and time (%% a %); saved as Save does, with commas for a "
                                      ".csv name, otherwise with tabs; an existing file is never replaced (-2, "
                                      "-3 ... is added to the name)"),
                       descriptionColumn);
    text += usageEntry(dashed(kAutosave) + QStringLiteral(" MINUTES"),
                       QStringLiteral("while recording, also save the table to that file every MINUTES"),
                       descriptionColumn);
    return text;
}

} // namespace monitoring
