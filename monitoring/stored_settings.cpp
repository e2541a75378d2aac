/*
 * Turns alarm and schedule settings into key and text pairs for storage and reads them back
 * through a lookup function. Reading starts from the defaults and changes a field only when its
 * key is present and its text passes; each rejected text adds a sentence to problems and leaves
 * the default. After reading, the values are checked as a whole: a channel whose limits do not
 * validate has both limits switched off, and a schedule that does not validate is dropped
 * entirely.
 */
#include "monitoring/stored_settings.h"

#include "monitoring/value_text.h"

namespace monitoring {

namespace {

const QString kHysteresisKey = QStringLiteral("AlarmHysteresis");
const QString kDelayKey = QStringLiteral("AlarmDelay");
const QString kSensorKey = QStringLiteral("AlarmSensor");
const QString kLinkKey = QStringLiteral("AlarmLink");
const QString kLinkSecondsKey = QStringLiteral("AlarmLinkSeconds");
const QString kCommandKey = QStringLiteral("AlarmCommand");
const QString kStartAtKey = QStringLiteral("ScheduleStartAt");
const QString kStopAfterKey = QStringLiteral("ScheduleStopAfter");
const QString kStopAfterRowsKey = QStringLiteral("ScheduleStopAfterRows");
const QString kSaveToKey = QStringLiteral("ScheduleSaveTo");
const QString kAutosaveKey = QStringLiteral("ScheduleAutosaveEvery");

// Seconds to the millisecond.
constexpr int kStoredDecimals = 3;

// Keys such as AlarmT1High and AlarmT2Low; the on flags add "On", as in AlarmT1HighOn.
QString limitKey(Channel channel, bool high)
{
    return QStringLiteral("Alarm") + channelName(channel) + (high ? QStringLiteral("High") : QStringLiteral("Low"));
}

QString flagText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads keys and notes the ones whose text is no good.
class KeyReader {
public:
    KeyReader(const SettingLookup& lookup, QStringList* problems)
        : m_lookup(lookup)
        , m_problems(problems)
    {
    }

    // Without a lookup every key reads as absent, so all defaults stay.
    std::optional<QString> text(const QString& key) const { return m_lookup ? m_lookup(key) : std::nullopt; }

    void problem(const QString& sentence)
    {
        // A null problems list lets callers read without collecting sentences.
        if (m_problems)
            m_problems->append(sentence);
    }

    void bad(const QString& key, const QString& text, const QString& expected)
    {
        problem(QStringLiteral("The setting %1 \"%2\" is not %3; the default is used.").arg(key, text, expected));
    }

    void flag(const QString& key, bool& value)
    {
        const auto t = text(key);
        if (!t)
            return;
        // Only the exact texts 1 and 0 are accepted; "true" or " 1" keeps the default and is
        // noted.
        if (*t == u"1" || *t == u"0")
            value = *t == u"1";
        else
            bad(key, *t, QStringLiteral("0 or 1"));
    }

    void number(const QString& key, double& value, double low, double high)
    {
        const auto t = text(key);
        if (!t)
            return;
        const auto v = parsePlainNumber(*t);
        // Both bounds are included; a text that is no number or lies outside them keeps the
        // default.
        if (v && *v >= low && *v <= high)
            value = *v;
        else
            bad(key, *t, QStringLiteral("a number from %1 to %2").arg(low).arg(high));
    }

    // Empty text: none.
    template <typename T, typename Parse>
    void optional(const QString& key, std::optional<T>& value, Parse parse, const QString& expected)
    {
        const auto t = text(key);
        if (!t)
            return;
        // A present but empty key clears the value to none, which is how the pair writers store a
        // missing field; an absent key keeps the default.
        if (t->isEmpty()) {
            value.reset();
            return;
        }
        if (const auto v = parse(*t))
            value = *v;
        else
            bad(key, *t, expected);
    }

private:
    // Held by reference, so the lookup must outlive the reader; both functions below keep the
    // reader for their own call only.
    const SettingLookup& m_lookup;
    QStringList* m_problems;
};

} // namespace

SettingPairs alarmSettingPairs(const AlarmSettings& settings)
{
    SettingPairs pairs;
    // Each channel gets its high then its low limit, each followed by its On flag, before the
    // shared fields.
    for (Channel channel : {Channel::T1, Channel::T2}) {
        for (bool high : {true, false}) {
            const ChannelLimits& limits = settings.limits(channel);
            const AlarmLimit& limit = high ? limits.high : limits.low;
            const QString key = limitKey(channel, high);
            pairs.append({key, limitText(limit.value, limit.unit)});
            pairs.append({key + QStringLiteral("On"), flagText(limit.on)});
        }
    }
    pairs.append({kHysteresisKey, plainNumberText(settings.hysteresis, kStoredDecimals)});
    pairs.append({kDelayKey, plainNumberText(settings.delaySeconds, kStoredDecimals)});
    pairs.append({kSensorKey, flagText(settings.sensorAlarm)});
    pairs.append({kLinkKey, flagText(settings.linkAlarm)});
    pairs.append({kLinkSecondsKey, plainNumberText(settings.linkSeconds, kStoredDecimals)});
    pairs.append({kCommandKey, settings.command});
    return pairs;
}

SettingPairs scheduleSettingPairs(const ScheduleSettings& settings)
{
    // A field that is none is written as an empty text, which readScheduleSettings reads back as
    // none.
    return {
        {kStartAtKey, settings.startAt ? localDateTimeText(*settings.startAt) : QString()},
        {kStopAfterKey, settings.stopAfterSeconds ? durationText(*settings.stopAfterSeconds) : QString()},
        {kStopAfterRowsKey, settings.stopAfterRows ? QString::number(*settings.stopAfterRows) : QString()},
        {kSaveToKey, settings.saveTo},
        {kAutosaveKey, settings.autosaveMinutes ? QString::number(*settings.autosaveMinutes) : QString()},
    };
}

AlarmSettings readAlarmSettings(const SettingLookup& lookup, QStringList* problems)
{
    AlarmSettings settings;
    KeyReader reader(lookup, problems);
    for (Channel channel : {Channel::T1, Channel::T2}) {
        for (bool high : {true, false}) {
            ChannelLimits& limits = settings.limits(channel);
            AlarmLimit& limit = high ? limits.high : limits.low;
            const QString key = limitKey(channel, high);
            if (const auto text = reader.text(key)) {
                const LimitParse parse = parseLimitText(*text);
                // A limit text that names its own channel is refused, since the key already gives
                // the channel.
                if (parse.limit && !parse.limit->channel) {
                    limit.value = parse.limit->value;
                    limit.unit = parse.limit->unit;
                } else {
                    reader.bad(key, *text, QStringLiteral("a temperature such as 30.5C or 85F"));
                }
            }
            // The On flag is read even when the limit text was refused, so a limit can stay on
            // with its default value until the check below.
            reader.flag(key + QStringLiteral("On"), limit.on);
        }
    }
    reader.number(kHysteresisKey, settings.hysteresis, 0, kMaxHysteresis);
    reader.number(kDelayKey, settings.delaySeconds, 0, kMaxWaitSeconds);
    reader.flag(kSensorKey, settings.sensorAlarm);
    reader.flag(kLinkKey, settings.linkAlarm);
    reader.number(kLinkSecondsKey, settings.linkSeconds, 0, kMaxWaitSeconds);
    // The command is taken as stored, without any check.
    if (const auto text = reader.text(kCommandKey))
        settings.command = *text;

    for (Channel channel : {Channel::T1, Channel::T2}) {
        // Each channel is checked alone, with the other fields at their defaults, so one bad
        // channel does not switch off the other; the values read are kept and only the On flags
        // are cleared.
        AlarmSettings one;
        one.limits(channel) = settings.limits(channel);
        const QString problem = validateAlarmSettings(one);
        if (!problem.isEmpty()) {
            reader.problem(problem + QStringLiteral(" The limits of %1 are off.").arg(channelName(channel)));
            settings.limits(channel).high.on = false;
            settings.limits(channel).low.on = false;
        }
    }
    return settings;
}

ScheduleSettings readScheduleSettings(const SettingLookup& lookup, QStringList* problems)
{
    ScheduleSettings settings;
    KeyReader reader(lookup, problems);
    reader.optional(kStartAtKey, settings.startAt, parseLocalDateTime,
                    QStringLiteral("a local date and time YYYY-MM-DDTHH:MM[:SS]"));
    reader.optional(kStopAfterKey, settings.stopAfterSeconds, parseDuration,
                    QStringLiteral("a duration such as 90s, 10m or 2h"));
    reader.optional(
        kStopAfterRowsKey, settings.stopAfterRows,
        [](const QString& text) { return parseWholeNumber(text, 1, kMaxStopAfterRows); },
        QStringLiteral("a number of rows from 1 to %1").arg(kMaxStopAfterRows));
    if (const auto text = reader.text(kSaveToKey)) {
        // An empty pattern is accepted and means no saving; any other must pass checkSavePattern.
        const QString problem = text->isEmpty() ? QString() : checkSavePattern(*text);
        if (problem.isEmpty())
            settings.saveTo = *text;
        else
            reader.problem(QStringLiteral("The setting %1: %2").arg(kSaveToKey, problem));
    }
    reader.optional(
        kAutosaveKey, settings.autosaveMinutes,
        [](const QString& text) -> std::optional<int> {
            const auto minutes = parseWholeNumber(text, 1, kMaxAutosaveMinutes);
            // parseWholeNumber is given the range 1 to kMaxAutosaveMinutes (10080, a week of
            // minutes), which fits in the int field.
            return minutes ? std::optional<int>(int(*minutes)) : std::nullopt;
        },
        QStringLiteral("a number of minutes from 1 to %1").arg(kMaxAutosaveMinutes));

    const QString problem = validateScheduleSettings(settings);
    if (!problem.isEmpty()) {
        reader.problem(problem + QStringLiteral(" The stored schedule is not used."));
        // A stored schedule that fails as a whole, such as an autosave with no file name, leaves
        // every field unset rather than keeping a part of it.
        settings = {};
    }
    return settings;
}

} // namespace monitoring
