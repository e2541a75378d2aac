#pragma once
// A real MQTT broker (Debian's mosquitto) and a subscriber (mosquitto_sub)
// for tests: the broker runs on a free loopback port with a configuration in
// a temporary folder; both are child processes ended by their process id.
// Waits are bounded; they spin the event loop, so Qt objects under test keep
// working meanwhile.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace test {

class MosquittoBroker {
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // Starts mosquitto listening on 127.0.0.1 and waits until it accepts
    // connections.  configExtras: configuration lines after the listener line
    // (certfile, password_file, allow_anonymous false, ...).  port 0: a free
    // port (the same one again on a later start(), so a restart keeps the
    // address).  Persistence is on, in the temporary folder, so queued
    // messages of subscribers with a session survive a stop() and start().
    bool start(const QStringList& configExtras = {}, int port = 0);
    // SIGTERM and wait (the broker saves its persistence file).
    void stop();
    bool isRunning() const;

    int port() const { return m_port; }
    QString url() const; // "mqtt://127.0.0.1:PORT"
    QString folder() const { return m_dir.path(); }
    // What went wrong in start(), and the broker's own output.
    QString error() const { return m_error; }

    // A password file for "password_file" with one user (mosquitto_passwd -b).
    static bool writePasswordFile(const QString& path, const QString& user, const QString& password);

    // A test CA and a server certificate for 127.0.0.1 and localhost signed by
    // it, in folder: ca.crt, server.crt, server.key.  The lines to add to the
    // broker's configuration for TLS on its listener.
    static bool makeCertificates(const QString& folder, QString* error = nullptr);
    static QStringList tlsConfig(const QString& folder);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
};

struct ReceivedMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

// mosquitto_sub printing "retained topic payload" per message.
class MqttSubscriber {
public:
    MqttSubscriber() = default;
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // Subscribes to topic at QoS 1 and returns once the subscription works
    // (a probe message published on the broker has come back).  sessionId:
    // a session the broker keeps across reconnects (and, with its
    // persistence, across its restart), so nothing sent meanwhile is missed.
    // caFile: connect with TLS, the chain checked against it.
    bool start(int port, const QString& topic = QStringLiteral("#"), const QString& sessionId = {},
               const QString& caFile = {});
    void stop();

    // Everything received so far (the probe left out), in arrival order.
    QList<ReceivedMessage> messages();
    QList<ReceivedMessage> messages(const QString& topic);
    // Spins the event loop until done(messages()) or the time is up.
    bool waitFor(const std::function<bool(const QList<ReceivedMessage>&)>& done, int timeoutMs);

private:
    void readOutput();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    QList<ReceivedMessage> m_messages;
    QString m_probeTopic;
    int m_port = 0;
    QString m_caFile;
    bool m_probeSeen = false;
};

} // namespace test
