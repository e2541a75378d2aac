/*
 * Builds MQTT topic names and JSON payloads for the meter's readings, its alarm events and its
 * discovery configs. Every topic level passes through sanitizeTopicLevel, so a meter id or prefix
 * cannot add levels or MQTT wildcards. MeterTopics fixes the base "prefix/meterId" once and
 * appends the channel, "availability" or "alarm" to it. readingPayload and alarmPayload give
 * compact JSON with rounded numbers, and discoveryMessage points a hub at the same reading and
 * availability topics.
 */
#include "monitoring/mqtt_payload.h"

#include "monitoring/value_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace monitoring {

namespace {

bool topicChar(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters and digits, '-' and '.' pass; '/', '+', '#' and spaces become '_'.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'.';
}

// JSON has no trailing zeros: 23.40 goes out as 23.4, but never as
// 23.399999999999999.
double rounded(double value, int decimals)
{
    // decimals is clamped to 0..9. Example: 23.40 with 2 decimals gives round(2340) / 100 = 23.4.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 9));
    const double r = std::round(value * scale) / scale;
    // -0.04 with 1 decimal rounds to -0.0, which equals 0, so 0.0 goes out instead.
    return r == 0 ? 0.0 : r; // no -0
}

QJsonValue numberOrNull(const std::optional<double>& value, int decimals)
{
    // A missing value is sent as JSON null, so the key is always present.
    return value ? QJsonValue(rounded(*value, decimals)) : QJsonValue(QJsonValue::Null);
}

// Discovery ids: letters, digits, '-' and '_' only.
QString discoveryId(QStringView text)
{
    QString id = sanitizeTopicLevel(text);
    // '.' is allowed in topics but not in ids, so "590.a" becomes "590_a".
    id.replace(u'.', u'_');
    return id;
}

} // namespace

QString sanitizeTopicLevel(QStringView name)
{
    // An empty level becomes "_", so no topic gets an empty level.
    if (name.isEmpty())
        return QStringLiteral("_");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        out += topicChar(c) ? c : u'_';
    return out;
}

QString sanitizeTopicPrefix(QStringView prefix)
{
    QStringList levels;
    // Empty levels are kept and become "_": "a//b" gives "a/_/b"; '/' itself survives only as the
    // separator.
    for (const QStringView level : prefix.split(u'/'))
        levels.append(sanitizeTopicLevel(level));
    return levels.join(u'/');
}

// Example: prefix "thermometers" and meter "590-ttyUSB0" give the base "thermometers/590-ttyUSB0",
// with reading topics such as "thermometers/590-ttyUSB0/T1".
MeterTopics::MeterTopics(const QString& prefix, const QString& meterId)
    : m_base(sanitizeTopicPrefix(prefix) + u'/' + sanitizeTopicLevel(meterId))
{
}

QString MeterTopics::reading(Channel channel) const
{
    return m_base + u'/' + channelName(channel);
}

QString MeterTopics::availability() const
{
    return m_base + QStringLiteral("/availability");
}

QString MeterTopics::alarm() const
{
    return m_base + QStringLiteral("/alarm");
}

QByteArray readingPayload(const QDateTime& time, const ChannelReading& reading, const QStringList& status,
                          const QString& model)
{
    const QJsonObject object{
        {QStringLiteral("time"), isoTimeWithOffset(time)},
        {QStringLiteral("value"), numberOrNull(reading.value, reading.decimals)},
        {QStringLiteral("unit"), unitLetter(reading.unit)},
        {QStringLiteral("text"), reading.text},
        {QStringLiteral("status"), QJsonArray::fromStringList(status)},
        {QStringLiteral("model"), model},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray alarmPayload(const AlarmEvent& event)
{
    constexpr int kLimitDecimals = 2; // as the events file writes limits
    const QJsonObject object{
        {QStringLiteral("time"), isoTimeWithOffset(event.time)},
        {QStringLiteral("channel"), channelName(event.channel)},
        {QStringLiteral("kind"), alarmKindName(event.kind)},
        {QStringLiteral("event"), alarmEventName(event.event)},
        {QStringLiteral("value"), numberOrNull(event.value, event.decimals)},
        {QStringLiteral("text"), event.valueText},
        {QStringLiteral("unit"), event.unit ? QJsonValue(unitLetter(*event.unit)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("limit"), numberOrNull(event.limit, kLimitDecimals)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

MqttMessage discoveryMessage(const QString& discoveryPrefix, const QString& topicPrefix, const QString& meterId,
                             Channel channel, Unit unit, const QString& model)
{
    const MeterTopics topics(topicPrefix, meterId);
    const QString channelText = channelName(channel);
    // Example: meter "590-ttyUSB0" and T1 give "590-ttyUSB0_T1", used both as unique_id and as a
    // topic level.
    const QString objectId = discoveryId(meterId) + u'_' + channelText;
    const QJsonObject device{
        {QStringLiteral("identifiers"), QJsonArray{discoveryId(meterId)}},
        {QStringLiteral("name"), meterId},
        {QStringLiteral("model"), model},
    };
    const QJsonObject config{
        {QStringLiteral("name"), meterId + u' ' + channelText},
        {QStringLiteral("state_topic"), topics.reading(channel)},
        {QStringLiteral("value_template"), QStringLiteral("{{ value_json.value }}")},
        {QStringLiteral("unit_of_measurement"), unit == Unit::Celsius ? QStringLiteral("°C") : QStringLiteral("°F")},
        {QStringLiteral("device_class"), QStringLiteral("temperature")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("availability_topic"), topics.availability()},
        {QStringLiteral("payload_available"), QString::fromLatin1(kOnline)},
        {QStringLiteral("payload_not_available"), QString::fromLatin1(kOffline)},
        {QStringLiteral("unique_id"), objectId},
        {QStringLiteral("device"), device},
    };
    // The last field is true, so the config is published retained, as the --mqtt-discovery help
    // states.
    return {sanitizeTopicPrefix(discoveryPrefix) + QStringLiteral("/sensor/") + objectId + QStringLiteral("/config"),
            QJsonDocument(config).toJson(QJsonDocument::Compact), true};
}

} // namespace monitoring
