#pragma once
// Topics and payloads of the published messages.
//
//   <prefix>/<meter-id>/T1, /T2   one message per reading (QoS 1, not retained)
//     {"time": "2026-12-13T07:55:01.123+01:00", "value": 23.45, "unit": "C",
//      "text": "23.45", "status": ["HOLD"], "model": "590"}
//     value: the reading's number rounded to its decimals, null when the
//     meter shows no number (text then says OL, -OL or OPEN)
//   <prefix>/<meter-id>/availability   "online" / "offline", retained
//   <prefix>/<meter-id>/alarm     the fields of the alarm events file:
//     {"time": ..., "channel": "T1", "kind": "high", "event": "raised",
//      "value": 30.6, "text": "30.60", "unit": "C", "limit": 30}
//     value null for a sensor fault (text OL, -OL, OPEN) and for the link,
//     which also has unit null; limit null but for high and low
//   <discovery-prefix>/sensor/<meter-id>_<channel>/config   retained, one per channel
//
// Every topic level built from a name has each character outside
// [-.A-Za-z0-9] replaced by '_', so a meter id or prefix never adds levels
// or wildcards.

#include "monitoring/alarm_evaluator.h"
#include "monitoring/readings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace monitoring {

struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
    bool operator==(const MqttMessage&) const = default;
};

inline constexpr char kOnline[] = "online";
inline constexpr char kOffline[] = "offline";

// One topic level: characters outside [-.A-Za-z0-9] become '_'; an empty
// name becomes "_".
QString sanitizeTopicLevel(QStringView name);
// Each level of a prefix such as "lab/meters" sanitised, the '/' kept.
QString sanitizeTopicPrefix(QStringView prefix);

// The topics of one meter under a prefix.
class MeterTopics {
public:
    MeterTopics(const QString& prefix, const QString& meterId);
    QString base() const { return m_base; }
    QString reading(Channel channel) const;
    QString availability() const;
    QString alarm() const;

private:
    QString m_base;
};

// The reading JSON.  status: the words as the CSV writes them.
QByteArray readingPayload(const QDateTime& time, const ChannelReading& reading, const QStringList& status,
                          const QString& model);
QByteArray alarmPayload(const AlarmEvent& event);

// "<discovery-prefix>/sensor/<meter-id>_<channel>/config" with the config of
// one channel, retained.  Ids in the config and in the topic keep only
// [-A-Za-z0-9_], as discovery consumers require.
MqttMessage discoveryMessage(const QString& discoveryPrefix, const QString& topicPrefix, const QString& meterId,
                             Channel channel, Unit unit, const QString& model);

} // namespace monitoring
