#pragma once
// Publishes one meter's readings, alarm events and availability to an MQTT
// broker, without ever making its caller wait for the network.
//
// publishReading() and publishAlarm() append the message to the on-disk
// queue (DiskQueue) and return; the messages go out with QoS 1, in order,
// up to kWindow unconfirmed at a time, and leave the queue only when the
// broker confirms them.  After a lost connection everything unconfirmed is
// sent again from the oldest (a subscriber may see a message twice, never
// miss one).  The client library's callbacks come on its own threads and are
// handed to this object's thread with queued calls; nothing here blocks on
// the network.  The queue's file writes are small; its fsync runs at most
// once a second.  A program that must not touch the disk on its GUI thread
// may move the Publisher to a thread of its own (moveToThread() before
// start(), then call it through queued connections).
//
// Connection: clean session, last will "offline" retained on availability,
// "online" retained after connecting while the meter is online.  A refused
// or lost connection is retried after 1, 2, 4, 8, 16 and then every 30
// seconds, also after a refused user name or password (the broker's password
// file may be fixed while we wait, and the queue keeps everything meanwhile).
// Each change of the link is reported once through statusChanged().

#include "monitoring/mqtt_options.h"
#include "monitoring/mqtt_payload.h"
#include "monitoring/mqtt_queue.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QTimer>

#include <memory>
#include <set>

namespace monitoring {

class Publisher : public QObject {
    Q_OBJECT
public:
    static constexpr int kWindow = 20;             // messages in flight
    static constexpr int kStopWaitMs = 2000;       // for "offline" to be confirmed at stop()
    static constexpr int kSyncIntervalMs = 1000;   // queue fsync
    static constexpr int kMaxRetrySeconds = 30;

    enum class State { Idle, Connecting, Connected, Waiting, Stopping, Stopped };

    explicit Publisher(QObject* parent = nullptr);
    // Call stop() and wait for stopped() first.  A Publisher destroyed while
    // connected publishes "offline" and waits up to a second for it.
    ~Publisher() override;

    // settings.meterId and settings.queueDir must be filled in (the callers'
    // defaults: defaultMeterId(), defaultQueueFolder()); an empty clientId
    // becomes defaultClientId().  Opens the queue, reads the password file
    // and starts connecting.  Empty on success, else why publishing cannot
    // start (the programs report it and exit with status 1).
    QString start(const PublishSettings& settings);

    const MeterTopics& topics() const { return m_topics; }
    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    // Messages waiting for the broker's confirmation.
    qint64 queued() const { return m_queue.size(); }

public slots:
    // status: the words as the CSV writes them.  With --mqtt-discovery the
    // channel's config is (re)published whenever its unit or model changes.
    void publishReading(monitoring::Channel channel, const QDateTime& time,
                        const monitoring::ChannelReading& reading, const QStringList& status, const QString& model);
    void publishAlarm(const monitoring::AlarmEvent& event);
    // The link to the meter: availability becomes "online" (while the broker
    // is connected) or "offline", retained.
    void setMeterOnline(bool online);
    // Publishes "offline", waits up to kStopWaitMs for it, disconnects, and
    // emits stopped().  Messages published afterwards stay in the queue.
    void stop();

signals:
    // One line for the link status on standard error, e.g.
    // "mqtt: connected to mqtt://localhost:1883".
    void statusChanged(const QString& text);
    void connectedChanged(bool connected);
    void stopped();

private:
    struct Bridge;

    void connectToBroker();
    void scheduleRetry(const QString& reason);
    void onConnected();
    void onConnectFailed(int code, const QString& message);
    void onConnectionLost(const QString& cause);
    void onPublished(int token, bool ok);
    void onDisconnected();
    void confirm(qint64 seq);
    void enqueue(const MqttMessage& message);
    void pump();
    int send(const MqttMessage& message);
    void sendAvailability();
    void finishStop();
    void setState(State state);
    void report(const QString& text);
    void endDropEpisode();
    void syncSoon();

    PublishSettings m_settings;
    BrokerAddress m_address;
    MeterTopics m_topics{QString(), QString()};
    DiskQueue m_queue;
    void* m_client = nullptr; // MQTTAsync
    std::unique_ptr<Bridge> m_bridge;
    State m_state = State::Idle;
    bool m_meterOnline = false;

    // Kept for the client library, which holds on to these pointers.
    QByteArray m_uri, m_clientId, m_user, m_password, m_ca, m_willTopic;

    QHash<int, qint64> m_inflight;   // token -> seq; seq < 0: no queue entry
    std::set<qint64> m_confirmed;    // confirmed but not the oldest yet
    qint64 m_sendIndex = 0;          // queue position of the next message to send
    bool m_rewind = false;           // a send failed: start again from the oldest when the window is empty
    QMap<QString, MqttMessage> m_stateMessages; // discovery configs, sent again on every connect
    QHash<int, QPair<Unit, QString>> m_announced; // channel -> unit, model of its discovery config
    int m_offlineToken = -1;

    int m_retrySeconds = 0;
    QTimer m_retryTimer;
    QTimer m_syncTimer;
    QTimer m_stopTimer;
    QString m_lastStatus;
    qint64 m_droppedInEpisode = 0;
};

} // namespace monitoring
