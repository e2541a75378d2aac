/*
 * Runs an MQTT Publisher on its own thread for code on the GUI thread. Readings, alarm events and
 * meter-online changes become Work closures queued to the publisher's thread. Until a meter id is
 * known, from the settings or from setMeter, up to kMaxPending closures wait in m_pending and are
 * posted in order once launch creates the publisher. stop shuts the publisher down on its thread
 * with a bounded wait, and restart is stop followed by a new launch; status lines and connection
 * changes return by queued signals and are re-emitted here.
 */
#include "monitoring/publishing_session.h"

#include "monitoring/alarm_evaluator.h"
#include "monitoring/mqtt_publisher.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>

namespace monitoring {

// The thread is created here but started only by launch.
PublishingSession::PublishingSession(QObject* parent) : QObject(parent), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("mqtt"));
}

PublishingSession::~PublishingSession()
{
    stop();
}

void PublishingSession::start(const PublishSettings& settings, const QString& dataFolder)
{
    // start works once: a running publisher or an earlier stop makes it do nothing. Without a
    // meterId, the publisher waits for setMeter.
    if (m_publisher || m_stopped)
        return;
    m_settings = settings;
    m_dataFolder = dataFolder;
    if (settings.enabled() && !settings.meterId.isEmpty())
        launch(settings.meterId);
}

void PublishingSession::setMeter(int model, const QString& portPath)
{
    if (model <= 0 || portPath.isEmpty())
        return;
    // Only the first model and port are kept, so the default meter id stays the same for the
    // session.
    if (m_model <= 0) {
        m_model = model;
        m_portPath = portPath;
    }
    if (m_settings.enabled() && !m_publisher && !m_stopped)
        launch(defaultMeterId(QString::number(m_model), m_portPath));
}

void PublishingSession::restart(const PublishSettings& settings)
{
    // After stop, m_thread may have been released, so a new thread is made when it is gone.
    stop();
    if (!m_thread)
        m_thread = std::make_unique<QThread>();
    m_stopped = false;
    m_failed = false;
    m_meterId.clear();
    m_settings = settings;
    if (!settings.enabled()) {
        report(QStringLiteral("mqtt: publishing is off"));
        return;
    }
    if (!settings.meterId.isEmpty())
        launch(settings.meterId);
    else if (m_model > 0)
        launch(defaultMeterId(QString::number(m_model), m_portPath));
}

void PublishingSession::launch(const QString& meterId)
{
    m_meterId = meterId;
    PublishSettings settings = m_settings;
    settings.meterId = meterId;
    // An empty queueDir is replaced by a folder derived from the data folder and the meter id.
    if (settings.queueDir.isEmpty())
        settings.queueDir = defaultQueueFolder(m_dataFolder, meterId);

    // The publisher has no parent, so it can be moved to the thread; stop deletes it on that
    // thread.
    m_publisher = new Publisher;
    m_publisher->moveToThread(m_thread.get());
    // Queued to this thread: the lines arrive in the GUI's event loop.
    connect(m_publisher, &Publisher::statusChanged, this, &PublishingSession::report);
    connect(m_publisher, &Publisher::connectedChanged, this, [this](bool connected) {
        m_connected = connected;
        emit connectedChanged(connected);
    });
    m_thread->start();

    // The failure report is queued back to this object and skipped if the session has been
    // destroyed in the meantime.
    QPointer<PublishingSession> self(this);
    const bool online = m_meterOnline;
    QMetaObject::invokeMethod(m_publisher, [publisher = m_publisher, settings, online, self] {
        const QString why = publisher->start(settings);
        if (!why.isEmpty()) {
            QMetaObject::invokeMethod(self, [self, why] {
                if (!self)
                    return;
                self->m_failed = true;
                self->report(QStringLiteral("mqtt: cannot publish: ") + why);
            }, Qt::QueuedConnection);
            return;
        }
        publisher->setMeterOnline(online);
    }, Qt::QueuedConnection);
    // Pending work is queued after the start call, and queued calls to one object run in order, so
    // the publisher starts before it handles any work.
    for (const Work& work : std::as_const(m_pending))
        post(work);
    m_pending.clear();
}

void PublishingSession::post(Work work)
{
    if (m_stopped || !m_settings.enabled())
        return;
    if (!m_publisher) {
        // The oldest waiting message is dropped so the list stays at kMaxPending, and the drop is
        // reported only the first time.
        if (m_pending.size() >= kMaxPending) {
            m_pending.removeFirst();
            if (m_droppedPending++ == 0)
                report(QStringLiteral("mqtt: the meter is not identified yet: dropping the oldest messages "
                                      "kept for it"));
        }
        m_pending.append(std::move(work));
        return;
    }
    QMetaObject::invokeMethod(m_publisher, [publisher = m_publisher, work = std::move(work)] { work(*publisher); },
                              Qt::QueuedConnection);
}

void PublishingSession::reading(const DecodedReading& reading)
{
    post([reading](Publisher& publisher) {
        const QString model = QString::number(reading.model);
        for (const auto& [channel, value] : reading.channels)
            publisher.publishReading(channel, reading.time, value, reading.status, model);
    });
}

void PublishingSession::alarmEvents(const QList<AlarmEvent>& events)
{
    for (const AlarmEvent& event : events)
        post([event](Publisher& publisher) { publisher.publishAlarm(event); });
}

void PublishingSession::setMeterOnline(bool online)
{
    // Kept even while a publisher runs, so a publisher launched later starts with the current
    // state.
    m_meterOnline = online; // given to a publisher at its start
    if (!m_publisher)
        return;
    post([online](Publisher& publisher) { publisher.setMeterOnline(online); });
}

void PublishingSession::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_pending.clear();
    if (!m_publisher)
        return;
    // The publisher goes on its own thread once it has said "offline" (or
    // given up waiting for it), and the thread ends with it.
    Publisher* publisher = m_publisher;
    m_publisher = nullptr;
    // Stops the dying publisher's status and connection signals from reaching this object.
    disconnect(publisher, nullptr, this, nullptr);
    // Queued behind all earlier work. Deletion is queued again from the stopped handler, so the
    // publisher is not deleted while it is still emitting stopped; quitting the thread then lets
    // wait return.
    QMetaObject::invokeMethod(publisher, [publisher] {
        QObject::connect(publisher, &Publisher::stopped, publisher, [publisher] {
            QMetaObject::invokeMethod(publisher, [publisher] {
                delete publisher;
                QThread::currentThread()->quit();
            }, Qt::QueuedConnection);
        });
        publisher->stop();
    }, Qt::QueuedConnection);
    if (!m_thread->wait(QDeadlineTimer(kStopWaitMs))) {
        report(QStringLiteral("mqtt: the broker did not confirm \"offline\" in time; its last will says it"));
        m_thread->quit();
        // A thread still busy is left to the process's end rather than destroyed while it runs.
        if (!m_thread->wait(QDeadlineTimer(kStopWaitMs)))
            static_cast<void>(m_thread.release());
    }
    // Emitted here because the publisher's own connectedChanged was disconnected above.
    if (m_connected) {
        m_connected = false;
        emit connectedChanged(false);
    }
}

void PublishingSession::report(const QString& text)
{
    m_lastStatus = text;
    emit statusChanged(text);
}

} // namespace monitoring
