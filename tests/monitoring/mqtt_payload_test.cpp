// Topics and JSON payloads of the published messages.
#include "monitoring/mqtt_payload.h"
#include "tests/monitoring/test_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace monitoring;

namespace {

// Fails the current test on invalid JSON, showing the payload, and returns the top-level object,
// which is empty if the document is not an object.
QJsonObject parsed(const QByteArray& payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload.toStdString();
    return document.object();
}

// The payload's text has exactly this value (no float noise, '.' as separator).
bool hasValue(const QByteArray& payload, const char* value)
{
    // Looks for the value text right after the key and requires ',' or '}' next, so 23.4 does not
    // match 23.45. The bound check keeps the index inside the payload. Only the first occurrence
    // of the key is checked.
    const QByteArray key = QByteArray("\"value\":") + value;
    const qsizetype at = payload.indexOf(key);
    return at >= 0 && at + key.size() < payload.size()
           && (payload[at + key.size()] == ',' || payload[at + key.size()] == '}');
}

// One hour east of UTC, so times are written with +01:00.
const QDateTime kTime(QDate(2026, 12, 13), QTime(7, 55, 1, 123), QTimeZone(3600));

} // namespace

TEST(MqttTopics, LevelsAreSanitised)
{
    struct Case {
        const char* name;
        const char* level;
    };
    // '/', '+', '#', a space and the non-ASCII ü each become one '_', while '.' and '-' stay. An
    // empty name becomes '_', so no topic level is empty.
    const Case cases[] = {
        {"590-ttyUSB0", "590-ttyUSB0"},
        {"a/b", "a_b"},          // never an extra level
        {"+#", "__"},            // never a wildcard
        {"Küche 1", "K_che_1"},
        {"v1.2", "v1.2"},
        {"", "_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sanitizeTopicLevel(QString::fromUtf8(c.name)), QLatin1String(c.level)) << c.name;

    // The prefix keeps its '/' between levels, but each level is sanitised. The meter id's '/' is
    // replaced, so the id stays one level.
    const MeterTopics topics(QStringLiteral("lab/me ters"), QStringLiteral("590/ttyUSB0"));
    EXPECT_EQ(topics.reading(Channel::T1), QStringLiteral("lab/me_ters/590_ttyUSB0/T1"));
    EXPECT_EQ(topics.reading(Channel::T2), QStringLiteral("lab/me_ters/590_ttyUSB0/T2"));
    EXPECT_EQ(topics.availability(), QStringLiteral("lab/me_ters/590_ttyUSB0/availability"));
    EXPECT_EQ(topics.alarm(), QStringLiteral("lab/me_ters/590_ttyUSB0/alarm"));
}

TEST(MqttPayload, Reading)
{
    ChannelReading reading;
    reading.value = 23.4;
    reading.text = QStringLiteral("23,40"); // the user's decimal separator stays in the text only
    reading.unit = Unit::Fahrenheit;
    reading.decimals = 2;
    const QByteArray payload = readingPayload(kTime, reading, {QStringLiteral("HOLD"), QStringLiteral("REL")},
                                              QStringLiteral("590"));
    // '.' and no float noise, whatever the locale.
    EXPECT_TRUE(hasValue(payload, "23.4")) << payload.toStdString();
    // Besides value, the object holds the time, the unit letter, the raw text, the status list and
    // the model: six keys in all.
    const QJsonObject o = parsed(payload);
    EXPECT_EQ(o.value("time").toString(), QStringLiteral("2026-12-13T07:55:01.123+01:00"));
    EXPECT_EQ(o.value("value").toDouble(), 23.4);
    EXPECT_EQ(o.value("unit").toString(), QStringLiteral("F"));
    EXPECT_EQ(o.value("text").toString(), QStringLiteral("23,40"));
    EXPECT_EQ(o.value("status").toArray(), (QJsonArray{"HOLD", "REL"}));
    EXPECT_EQ(o.value("model").toString(), QStringLiteral("590"));
    EXPECT_EQ(o.size(), 6);

    // Rounded to the reading's decimals; no number: null, and no "-0".
    struct Case {
        std::optional<double> value;
        int decimals;
        const char* json; // the value's text
    };
    // 0.1+0.2 is 0.30000000000000004 and prints as 0.3 at one decimal. -1234.56 rounds to -1234.6.
    // -0.001 at two decimals rounds to minus zero and must print as 0. No value gives JSON null.
    const Case cases[] = {
        {0.1 + 0.2, 1, "0.3"},
        {-1234.56, 1, "-1234.6"},
        {-0.001, 2, "0"},
        {std::nullopt, 2, "null"},
    };
    for (const Case& c : cases) {
        ChannelReading r;
        r.value = c.value;
        r.decimals = c.decimals;
        r.text = QStringLiteral("OPEN");
        const QByteArray p = readingPayload(kTime, r, {}, QStringLiteral("521"));
        EXPECT_TRUE(hasValue(p, c.json)) << p.toStdString();
        // An empty status list still appears as an empty array.
        EXPECT_EQ(parsed(p).value("status").toArray(), QJsonArray());
    }
}

TEST(MqttPayload, AlarmHasTheEventsFileFields)
{
    AlarmEvent high;
    high.time = kTime;
    high.channel = Channel::T2;
    high.kind = AlarmKind::High;
    high.event = AlarmEventType::Raised;
    high.value = 30.6;
    high.valueText = QStringLiteral("30.60");
    high.unit = Unit::Celsius;
    high.limit = 30;
    // The same fields as an events file row, with value and limit as JSON numbers and the unit as
    // a letter.
    QJsonObject o = parsed(alarmPayload(high));
    EXPECT_EQ(o.value("time").toString(), QStringLiteral("2026-12-13T07:55:01.123+01:00"));
    EXPECT_EQ(o.value("channel").toString(), QStringLiteral("T2"));
    EXPECT_EQ(o.value("kind").toString(), QStringLiteral("high"));
    EXPECT_EQ(o.value("event").toString(), QStringLiteral("raised"));
    EXPECT_EQ(o.value("value").toDouble(), 30.6);
    EXPECT_EQ(o.value("text").toString(), QStringLiteral("30.60"));
    EXPECT_EQ(o.value("unit").toString(), QStringLiteral("C"));
    EXPECT_EQ(o.value("limit").toDouble(), 30);

    AlarmEvent link;
    link.time = kTime;
    link.kind = AlarmKind::Link;
    link.event = AlarmEventType::Cleared;
    // A link event has no value, unit or limit, so these come out as JSON null, while text is an
    // empty string.
    o = parsed(alarmPayload(link));
    EXPECT_EQ(o.value("kind").toString(), QStringLiteral("link"));
    EXPECT_EQ(o.value("event").toString(), QStringLiteral("cleared"));
    EXPECT_TRUE(o.value("value").isNull());
    EXPECT_TRUE(o.value("unit").isNull());
    EXPECT_TRUE(o.value("limit").isNull());
    EXPECT_EQ(o.value("text").toString(), QString());
}

TEST(MqttPayload, DiscoveryConfig)
{
    // The meter id holds a '.' to show where ids and topics differ.
    const MqttMessage m = discoveryMessage(QStringLiteral("homeassistant"), QStringLiteral("thermometers"),
                                           QStringLiteral("590-tty.USB0"), Channel::T1, Unit::Fahrenheit,
                                           QStringLiteral("590"));
    // Discovery ids keep letters, digits, '-' and '_': the '.' goes too.
    EXPECT_EQ(m.topic, QStringLiteral("homeassistant/sensor/590-tty_USB0_T1/config"));
    // Retained, so the broker hands the config to clients that subscribe later.
    EXPECT_TRUE(m.retained);
    const QJsonObject o = parsed(m.payload);
    // The state and availability topics keep the '.', because topic levels allow it; only the ids
    // replace it.
    EXPECT_EQ(o.value("state_topic").toString(), QStringLiteral("thermometers/590-tty.USB0/T1"));
    EXPECT_EQ(o.value("availability_topic").toString(), QStringLiteral("thermometers/590-tty.USB0/availability"));
    // Takes the value field of the reading payload.
    EXPECT_EQ(o.value("value_template").toString(), QStringLiteral("{{ value_json.value }}"));
    EXPECT_EQ(o.value("unit_of_measurement").toString(), QStringLiteral("°F"));
    EXPECT_EQ(o.value("device_class").toString(), QStringLiteral("temperature"));
    EXPECT_EQ(o.value("payload_available").toString(), QStringLiteral("online"));
    EXPECT_EQ(o.value("payload_not_available").toString(), QStringLiteral("offline"));
    EXPECT_EQ(o.value("unique_id").toString(), QStringLiteral("590-tty_USB0_T1"));
    const QJsonObject device = o.value("device").toObject();
    EXPECT_EQ(device.value("identifiers").toArray(), QJsonArray{"590-tty_USB0"});
    EXPECT_EQ(device.value("name").toString(), QStringLiteral("590-tty.USB0"));
    EXPECT_EQ(device.value("model").toString(), QStringLiteral("590"));
    // No manufacturer key is sent.
    EXPECT_FALSE(device.contains("manufacturer"));

    const MqttMessage t2 = discoveryMessage(QStringLiteral("hub"), QStringLiteral("t"), QStringLiteral("m"),
                                            Channel::T2, Unit::Celsius, QStringLiteral("521"));
    // The discovery prefix, the fixed sensor level, the id with its channel, then config.
    EXPECT_EQ(t2.topic, QStringLiteral("hub/sensor/m_T2/config"));
    EXPECT_EQ(parsed(t2.payload).value("unit_of_measurement").toString(), QStringLiteral("°C"));
}
