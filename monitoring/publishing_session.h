#pragma once
// Publishing for a desktop program: a Publisher on a thread of its own, so
// its on-disk queue and the client library never hold up the GUI thread.
// Every call here posts the work to that thread and returns at once; the
// Publisher's status lines come back as signals on the caller's thread.
//
// The meter id: --meter-id (or the stored one) when given, and publishing
// then starts at once; otherwise the default <model>-<port file name> needs
// the model and the port, which the programs learn at identification, so
// publishing starts with setMeter().  Until then the link state, readings
// and alarm events are kept (a bounded number) and go out first.  The id
// stays the same for the run, also when another model is plugged in.
//
// stop() (and the destructor) publish "offline" and wait a bounded time
// (kStopWaitMs) for the thread to end; the program calls it at its exit.

#include "monitoring/mqtt_options.h"
#include "monitoring/status_words.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace monitoring {

class Publisher;
struct AlarmEvent;

class PublishingSession : public QObject {
    Q_OBJECT
public:
    // The publisher's own wait for "offline" and then some for its disconnect.
    static constexpr int kStopWaitMs = 2500;
    // Calls kept while the model is not known yet.
    static constexpr int kMaxPending = 1000;

    explicit PublishingSession(QObject* parent = nullptr);
    ~PublishingSession() override;

    // settings.url empty: nothing is published.  dataFolder holds the default
    // queue folder (mqtt-queue/<meter id>).  A start the Publisher refuses
    // (queue folder, password file) is told through statusChanged
    // ("mqtt: cannot publish: ...") and publishing stays off.
    void start(const PublishSettings& settings, const QString& dataFolder);

    // New settings from the "Publish…" dialog: the running publisher stops
    // ("offline", bounded as stop()) and one with the new settings starts.
    void restart(const PublishSettings& settings);

    const PublishSettings& settings() const { return m_settings; }
    const QString& dataFolder() const { return m_dataFolder; }
    bool enabled() const { return m_settings.enabled(); }
    // Empty until it is known.
    QString meterId() const { return m_meterId; }
    bool brokerConnected() const { return m_connected; }
    // The Publisher refused to start (lastStatus() says why).
    bool failed() const { return m_failed; }
    // The last status line, "mqtt: connected to mqtt://host:1883".
    QString lastStatus() const { return m_lastStatus; }

public slots:
    // The meter found at identification: the default meter id is
    // <model>-<port file name>.
    void setMeter(int model, const QString& portPath);
    // One decoded reading with the texts written with '.'.
    void reading(const monitoring::DecodedReading& reading);
    void alarmEvents(const QList<monitoring::AlarmEvent>& events);
    // The link to the meter.
    void setMeterOnline(bool online);
    // "offline", then the thread ends; bounded by kStopWaitMs.
    void stop();

signals:
    // "mqtt: ..." lines: the programs print them with --log-status and show
    // the broker's state in their status bar.
    void statusChanged(const QString& text);
    void connectedChanged(bool connected);

private:
    using Work = std::function<void(Publisher&)>;
    void post(Work work);
    void launch(const QString& meterId);
    void report(const QString& text);

    PublishSettings m_settings;
    QString m_dataFolder;
    int m_model = 0;       // from setMeter()
    QString m_portPath;
    QString m_meterId;
    std::unique_ptr<QThread> m_thread;
    Publisher* m_publisher = nullptr; // lives on m_thread
    QList<Work> m_pending;            // before the meter id is known
    qint64 m_droppedPending = 0;
    bool m_meterOnline = false;
    bool m_connected = false;
    bool m_stopped = false;
    bool m_failed = false;
    QString m_lastStatus;
};

} // namespace monitoring
