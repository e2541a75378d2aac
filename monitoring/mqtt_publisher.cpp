/*
 * Drives one MQTT client through connecting, publishing and stopping, and feeds it messages from
 * the DiskQueue. Library callbacks land in Bridge, which posts them as queued calls to the
 * Publisher's thread. There onConnected, onPublished and onConnectionLost update the state and
 * call pump(), which sends queued messages in order while fewer than kWindow are in flight.
 * m_inflight maps each send's token to its queue sequence number, and confirm() removes messages
 * only from the queue's oldest end. Availability and discovery messages go out beside the queue,
 * so their confirmations remove nothing; stop() leads through finishStop() to onDisconnected(),
 * which sets Stopped and emits stopped().
 */
#include "monitoring/mqtt_publisher.h"

#include <MQTTAsync.h>

#include <QMutex>
#include <QMutexLocker>

namespace monitoring {

namespace {

// Handed to the library: keep-alive and connect timeout in seconds, disconnect timeout in
// milliseconds. kDestroyWaitMs bounds the destructor's wait for its "offline" publish.
constexpr int kKeepAliveSeconds = 20;
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kDisconnectTimeoutMs = 500;
constexpr int kDestroyWaitMs = 1000;

// CONNACK return codes of MQTT 3.1.1.
constexpr int kRefusedProtocol = 1;
constexpr int kRefusedClientId = 2;
constexpr int kRefusedUnavailable = 3;
constexpr int kRefusedCredentials = 4;
constexpr int kRefusedNotAuthorized = 5;

// Codes 1 to 5 are the broker's CONNACK refusals, and 4 and 5 both read as bad credentials.
// Anything else, such as MQTTASYNC_FAILURE when the library gave no data, reads as unreachable,
// with the library's message appended when there is one.
QString connectFailureText(int code, const QString& message)
{
    switch (code) {
    case kRefusedProtocol:
        return QStringLiteral("the broker does not accept MQTT 3.1.1");
    case kRefusedClientId:
        return QStringLiteral("the broker refused the client id");
    case kRefusedUnavailable:
        return QStringLiteral("the broker is unavailable");
    case kRefusedCredentials:
    case kRefusedNotAuthorized:
        return QStringLiteral("the broker refused the user name or password");
    default:
        return message.isEmpty() ? QStringLiteral("cannot reach the broker")
                                 : QStringLiteral("cannot reach the broker: %1").arg(message);
    }
}

} // namespace

// The callbacks' context: the library calls it on its threads, possibly
// while the Publisher is being destroyed, so the target is only used under
// the lock, and only to post a call to the Publisher's thread.
struct Publisher::Bridge {
    QMutex mutex;
    Publisher* target = nullptr;

    // The lock makes checking target and posting one step relative to the destructor clearing it,
    // so nothing is posted after that point; the call then runs on target's thread through its
    // event loop.
    template <typename F>
    void post(F&& call)
    {
        QMutexLocker lock(&mutex);
        if (target)
            QMetaObject::invokeMethod(target, std::forward<F>(call), Qt::QueuedConnection);
    }

    static Bridge* of(void* context) { return static_cast<Bridge*>(context); }

    static void connected(void* context, MQTTAsync_successData*)
    {
        of(context)->post([p = of(context)->target] { p->onConnected(); });
    }
    static void connectFailed(void* context, MQTTAsync_failureData* data)
    {
        // Without failure data the code falls back to MQTTASYNC_FAILURE, which connectFailureText
        // reports as "cannot reach the broker".
        const int code = data ? data->code : MQTTASYNC_FAILURE;
        const QString message = data && data->message ? QString::fromUtf8(data->message) : QString();
        of(context)->post([p = of(context)->target, code, message] { p->onConnectFailed(code, message); });
    }
    static void connectionLost(void* context, char* cause)
    {
        const QString text = cause ? QString::fromUtf8(cause) : QString();
        of(context)->post([p = of(context)->target, text] { p->onConnectionLost(text); });
    }
    // Frees what the library handed over and returns 1, which tells the library the message was
    // taken.
    static int messageArrived(void*, char* topic, int, MQTTAsync_message* message)
    {
        // We subscribe to nothing; the library wants the callback all the same.
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        return 1;
    }
    static void published(void* context, MQTTAsync_successData* data)
    {
        // A missing token becomes -1, which send() never stores in m_inflight, so onPublished
        // finds no entry for it.
        const int token = data ? data->token : -1;
        of(context)->post([p = of(context)->target, token] { p->onPublished(token, true); });
    }
    static void publishFailed(void* context, MQTTAsync_failureData* data)
    {
        const int token = data ? data->token : -1;
        of(context)->post([p = of(context)->target, token] { p->onPublished(token, false); });
    }
    static void disconnected(void* context, MQTTAsync_successData*)
    {
        of(context)->post([p = of(context)->target] { p->onDisconnected(); });
    }
    // A failed disconnect is handled like a successful one: either way the Publisher ends in
    // Stopped.
    static void disconnectFailed(void* context, MQTTAsync_failureData*)
    {
        of(context)->post([p = of(context)->target] { p->onDisconnected(); });
    }
};

Publisher::Publisher(QObject* parent)
    : QObject(parent)
    , m_bridge(std::make_unique<Bridge>())
{
    // Children follow moveToThread(); the timers must run on the publisher's thread.
    for (QTimer* timer : {&m_retryTimer, &m_syncTimer, &m_stopTimer})
        timer->setParent(this);
    // From here posted callbacks can reach this object; the callbacks are registered only in
    // start() and in the calls it makes.
    m_bridge->target = this;
    m_retryTimer.setSingleShot(true);
    // Each retry is a single shot, started by scheduleRetry() with the current back-off.
    connect(&m_retryTimer, &QTimer::timeout, this, &Publisher::connectToBroker);
    m_syncTimer.setSingleShot(true);
    // A failing sync is only reported; the next syncSoon() starts the timer again.
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        const QString error = m_queue.sync();
        if (!error.isEmpty())
            report(QStringLiteral("mqtt: queue: %1").arg(error));
    });
    m_stopTimer.setSingleShot(true);
    connect(&m_stopTimer, &QTimer::timeout, this, &Publisher::finishStop);
}

// Clearing target first means no queued call can be posted to a Publisher that is going away.
Publisher::~Publisher()
{
    {
        QMutexLocker lock(&m_bridge->mutex);
        m_bridge->target = nullptr;
    }
    if (m_client) {
        // Destroying the client disconnects cleanly, so the broker would not
        // send the last will: say "offline" ourselves, waiting a bounded time.
        if (m_state == State::Connected) {
            const int token = send({m_topics.availability(), QByteArray(kOffline), true});
            if (token >= 0)
                MQTTAsync_waitForCompletion(m_client, token, kDestroyWaitMs);
        }
        // MQTTAsync_destroy takes the address of a typed MQTTAsync handle, hence the local copy of
        // the void* member.
        MQTTAsync client = m_client;
        MQTTAsync_destroy(&client);
    }
    // A callback that was already running finishes before the bridge goes.
    QMutexLocker lock(&m_bridge->mutex);
}

// Everything is checked before the client is created, and each failure returns with m_state still
// Idle. The password is read once here, and every reconnect reuses m_password.
QString Publisher::start(const PublishSettings& settings)
{
    if (m_state != State::Idle)
        return QStringLiteral("publishing has already been started");
    const BrokerParse broker = parseBrokerUrl(settings.url);
    if (!broker.address)
        return QStringLiteral("--mqtt: ") + broker.error;
    if (settings.meterId.isEmpty() || settings.queueDir.isEmpty())
        return QStringLiteral("no meter id or queue folder for publishing");
    m_settings = settings;
    m_address = *broker.address;
    m_topics = MeterTopics(settings.prefix, settings.meterId);

    if (!settings.passwordFile.isEmpty()) {
        QString error;
        const auto password = readPasswordFile(settings.passwordFile, &error);
        if (!password)
            return QStringLiteral("--mqtt-password-file: ") + error;
        m_password = *password;
    }
    // Opening the queue loads whatever an earlier run left unconfirmed, so those messages are the
    // first to go out after connecting.
    const QString queueError = m_queue.open(settings.queueDir, settings.queueMax);
    if (!queueError.isEmpty())
        return QStringLiteral("--mqtt-queue: ") + queueError;
    if (m_queue.damagedAtOpen() > 0)
        report(QStringLiteral("mqtt: the queue in %1 had a damaged record (cut off by a crash?); the messages "
                              "before it are kept")
                   .arg(settings.queueDir));
    if (m_queue.droppedAtOpen() > 0)
        report(QStringLiteral("mqtt: dropped the %1 oldest queued messages (more than --mqtt-queue-max)")
                   .arg(m_queue.droppedAtOpen()));

    m_uri = m_address.serverUri().toUtf8();
    m_clientId = (settings.clientId.isEmpty() ? defaultClientId(settings.meterId) : settings.clientId).toUtf8();
    m_user = settings.user.toUtf8();
    m_ca = settings.caFile.toUtf8();
    // The will uses the same topic that sendAvailability() writes, so the broker's "offline"
    // replaces a retained "online".
    m_willTopic = m_topics.availability().toUtf8();

    MQTTAsync_createOptions create = MQTTAsync_createOptions_initializer;
    create.MQTTVersion = MQTTVERSION_3_1_1;
    MQTTAsync client = nullptr;
    // Our queue is the persistence: the library keeps nothing on disk.
    const int rc = MQTTAsync_createWithOptions(&client, m_uri.constData(), m_clientId.constData(),
                                               MQTTCLIENT_PERSISTENCE_NONE, nullptr, &create);
    if (rc != MQTTASYNC_SUCCESS)
        return QStringLiteral("--mqtt: cannot create a client for %1 (error %2)").arg(settings.url).arg(rc);
    m_client = client;
    // Only connection loss and arrivals are global callbacks. Connect, publish and disconnect
    // results come through each call's own onSuccess and onFailure.
    MQTTAsync_setCallbacks(m_client, m_bridge.get(), &Bridge::connectionLost, &Bridge::messageArrived, nullptr);
    connectToBroker();
    return {};
}

void Publisher::connectToBroker()
{
    // Does nothing once stopping, so a retry timer that fires late cannot start a new connection.
    if (!m_client || m_state == State::Stopping || m_state == State::Stopped)
        return;
    setState(State::Connecting);
    MQTTAsync_willOptions will = MQTTAsync_willOptions_initializer;
    will.topicName = m_willTopic.constData();
    will.message = kOffline;
    will.retained = 1;
    will.qos = 1;
    MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
    ssl.enableServerCertAuth = 1;
    ssl.verify = 1; // the host name must match the certificate
    if (!m_ca.isEmpty())
        ssl.trustStore = m_ca.constData();
    MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
    options.keepAliveInterval = kKeepAliveSeconds;
    options.cleansession = 1;
    options.connectTimeout = kConnectTimeoutSeconds;
    options.will = &will;
    options.MQTTVersion = MQTTVERSION_3_1_1;
    // A password is sent only together with a user name, and only when a password file was given.
    if (!m_user.isEmpty()) {
        options.username = m_user.constData();
        if (!m_settings.passwordFile.isEmpty())
            options.password = m_password.constData();
    }
    if (m_address.tls)
        options.ssl = &ssl;
    options.onSuccess = &Bridge::connected;
    options.onFailure = &Bridge::connectFailed;
    options.context = m_bridge.get();
    const int rc = MQTTAsync_connect(m_client, &options);
    // The connect did not start, so no connect callback will arrive; the retry has to be scheduled
    // here.
    if (rc != MQTTASYNC_SUCCESS)
        scheduleRetry(QStringLiteral("cannot start connecting (error %1)").arg(rc));
}

void Publisher::scheduleRetry(const QString& reason)
{
    if (m_state == State::Stopping || m_state == State::Stopped)
        return;
    setState(State::Waiting);
    // Doubles from 1 s: 0 gives 1, then 2, 4, 8, 16, and 16 gives min(32, 30) = 30 from then on.
    // onConnected() resets it to 0.
    m_retrySeconds = m_retrySeconds == 0 ? 1 : std::min(m_retrySeconds * 2, kMaxRetrySeconds);
    report(QStringLiteral("mqtt: %1 at %2; trying again in %3 s").arg(reason, m_settings.url).arg(m_retrySeconds));
    m_retryTimer.start(m_retrySeconds * 1000);
}

void Publisher::onConnected()
{
    // Ignores a success that arrives when no connect is pending, for example one posted just
    // before stop().
    if (m_state != State::Connecting)
        return;
    m_retrySeconds = 0;
    // The new session knows none of the old tokens, so sending restarts at the oldest queued
    // message; pump() skips those already confirmed, through m_confirmed.
    m_inflight.clear();
    m_sendIndex = 0;
    m_rewind = false;
    setState(State::Connected);
    report(QStringLiteral("mqtt: connected to %1").arg(m_settings.url));
    sendAvailability();
    // Discovery configs are sent without an m_inflight entry, so their confirmation or failure is
    // ignored.
    for (const MqttMessage& message : std::as_const(m_stateMessages))
        send(message);
    pump();
}

void Publisher::onConnectFailed(int code, const QString& message)
{
    if (m_state != State::Connecting)
        return;
    scheduleRetry(connectFailureText(code, message));
}

void Publisher::onConnectionLost(const QString& cause)
{
    // Only a Connected link can be lost. Its in-flight tokens die with the session, and
    // onConnected() clears m_rewind and resends from the oldest.
    if (m_state != State::Connected)
        return;
    m_inflight.clear();
    m_sendIndex = 0;
    scheduleRetry(cause.isEmpty() ? QStringLiteral("lost the broker")
                                  : QStringLiteral("lost the broker (%1)").arg(cause));
}

void Publisher::onPublished(int token, bool ok)
{
    // During stop, the confirmation of the final "offline" ends the wait early instead of waiting
    // out m_stopTimer.
    if (token == m_offlineToken && m_state == State::Stopping) {
        finishStop();
        return;
    }
    const auto it = m_inflight.find(token);
    if (it == m_inflight.end())
        return;
    // A seq of -1 marks availability or discovery messages, which confirm no queue entry; a
    // failure of one still triggers the rewind.
    const qint64 seq = it.value();
    m_inflight.erase(it);
    // A failure halts pump() until every in-flight message has answered, then sending restarts at
    // position 0. Example: seqs 10–14 sent, 12 fails, the others succeed. 10 and 11 leave the
    // queue, 13 and 14 wait in m_confirmed, 12 is resent and 13 and 14 are skipped.
    if (!ok)
        m_rewind = true;
    else if (seq >= 0)
        confirm(seq);
    if (m_rewind && m_inflight.isEmpty()) {
        m_rewind = false;
        m_sendIndex = 0;
    }
    pump();
}

// Confirmations may arrive out of order, but messages leave the queue only from the front.
// Example: queue 5,6,7. Confirming 6 stores {6}; confirming 5 then removes 5 and 6 and stops at 7.
void Publisher::confirm(qint64 seq)
{
    m_confirmed.insert(seq);
    bool removed = false;
    while (!m_queue.isEmpty() && m_confirmed.erase(m_queue.seqAt(0)) > 0) {
        m_queue.removeFirst();
        // Each removal shifts every queue position down by one, so the next-to-send position
        // follows it.
        m_sendIndex = std::max<qint64>(0, m_sendIndex - 1);
        removed = true;
    }
    if (removed) {
        endDropEpisode();
        syncSoon();
    }
}

// Appends even while disconnected. A full queue drops its oldest messages; a drop episode is
// reported once when it starts, and endDropEpisode() reports its total when it ends.
void Publisher::enqueue(const MqttMessage& message)
{
    QString error;
    const qint64 dropped = m_queue.append(message, &error);
    if (!error.isEmpty())
        report(QStringLiteral("mqtt: queue: %1 (the message is kept in memory only)").arg(error));
    if (dropped > 0) {
        if (m_droppedInEpisode == 0)
            report(QStringLiteral("mqtt: the queue is full (%1 messages): dropping the oldest").arg(m_queue.size()));
        m_droppedInEpisode += dropped;
        // Dropped messages were at the front, so positions shift down by the number dropped, never
        // below 0.
        m_sendIndex = std::max<qint64>(0, m_sendIndex - dropped);
        // Confirmations of dropped messages can no longer remove anything.
        if (!m_queue.isEmpty())
            m_confirmed.erase(m_confirmed.begin(), m_confirmed.lower_bound(m_queue.seqAt(0)));
    }
    syncSoon();
    pump();
}

// Fills the window starting at m_sendIndex. Every position before it was sent or confirmed in this
// session, and nothing is sent while a rewind waits for the window to drain.
void Publisher::pump()
{
    if (m_state != State::Connected || m_rewind)
        return;
    while (m_inflight.size() < kWindow && m_sendIndex < m_queue.size()) {
        const qint64 seq = m_queue.seqAt(m_sendIndex);
        if (m_confirmed.count(seq) > 0) {
            ++m_sendIndex;
            continue;
        }
        // Reads the message back from its segment file, or from memory if it could not be written
        // to disk.
        const auto message = m_queue.at(m_sendIndex);
        if (!message) {
            // Unreadable on disk: nothing can send it; take it as done.
            report(QStringLiteral("mqtt: queue: a stored message cannot be read back; it is skipped"));
            confirm(seq);
            continue;
        }
        const int token = send(*message);
        if (token < 0)
            return; // not connected after all; the connection-lost callback follows
        m_inflight.insert(token, seq);
        ++m_sendIndex;
    }
}

// Every message goes out with QoS 1. The token the library writes into options identifies it in
// the published and publishFailed callbacks, and -1 means the library refused the send.
int Publisher::send(const MqttMessage& message)
{
    const QByteArray topic = message.topic.toUtf8();
    MQTTAsync_message out = MQTTAsync_message_initializer;
    out.payload = const_cast<char*>(message.payload.constData()); // copied by the library
    out.payloadlen = int(message.payload.size());
    out.qos = 1;
    out.retained = message.retained ? 1 : 0;
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onSuccess = &Bridge::published;
    options.onFailure = &Bridge::publishFailed;
    options.context = m_bridge.get();
    if (MQTTAsync_sendMessage(m_client, topic.constData(), &out, &options) != MQTTASYNC_SUCCESS)
        return -1;
    return options.token;
}

void Publisher::sendAvailability()
{
    // While not connected it sends nothing; onConnected() sends the current value later.
    if (m_state != State::Connected)
        return;
    const QByteArray word = m_meterOnline ? QByteArray(kOnline) : QByteArray(kOffline);
    const int token = send({m_topics.availability(), word, true});
    if (token >= 0)
        m_inflight.insert(token, -1);
}

void Publisher::publishReading(Channel channel, const QDateTime& time, const ChannelReading& reading,
                               const QStringList& status, const QString& model)
{
    // Before start() nothing is queued or announced.
    if (m_state == State::Idle)
        return;
    if (m_settings.discoveryPrefix) {
        const QPair<Unit, QString> announced{reading.unit, model};
        const int key = channelIndex(channel);
        // The config is rebuilt only when the unit or model differs from the last one announced
        // for that channel. It is kept by topic, to be resent on every connect, and sent right
        // away only while connected.
        if (!m_announced.contains(key) || m_announced.value(key) != announced) {
            m_announced.insert(key, announced);
            const MqttMessage config = discoveryMessage(*m_settings.discoveryPrefix, m_settings.prefix,
                                                        m_settings.meterId, channel, reading.unit, model);
            m_stateMessages.insert(config.topic, config);
            if (m_state == State::Connected) {
                const int token = send(config);
                if (token >= 0)
                    m_inflight.insert(token, -1);
            }
        }
    }
    // The reading itself always goes through the queue, whatever the link state.
    enqueue({m_topics.reading(channel), readingPayload(time, reading, status, model), false});
}

void Publisher::publishAlarm(const AlarmEvent& event)
{
    if (m_state == State::Idle)
        return;
    enqueue({m_topics.alarm(), alarmPayload(event), false});
}

void Publisher::setMeterOnline(bool online)
{
    // Only changes are sent; onConnected() sends the value current at that time.
    if (online == m_meterOnline)
        return;
    m_meterOnline = online;
    if (m_state != State::Stopping && m_state != State::Stopped)
        sendAvailability();
}

void Publisher::stop()
{
    // From Idle, Connecting or Waiting the code goes straight to finishStop(). When Connected,
    // finishStop() follows either the "offline" confirmation in onPublished() or m_stopTimer,
    // whichever comes first.
    if (m_state == State::Stopping || m_state == State::Stopped)
        return;
    m_retryTimer.stop();
    const bool connected = m_state == State::Connected;
    setState(State::Stopping);
    if (connected) {
        m_offlineToken = send({m_topics.availability(), QByteArray(kOffline), true});
        if (m_offlineToken >= 0) {
            m_stopTimer.start(kStopWaitMs);
            return;
        }
    }
    finishStop();
}

void Publisher::finishStop()
{
    // Both triggers lead here; this check makes the second one a no-op.
    if (m_state != State::Stopping)
        return;
    m_stopTimer.stop();
    m_offlineToken = -1;
    m_syncTimer.stop();
    // A final sync keeps everything unconfirmed for the next run. The queue is not open if start()
    // failed before opening it.
    const QString error = m_queue.isOpen() ? m_queue.sync() : QString();
    if (!error.isEmpty())
        report(QStringLiteral("mqtt: queue: %1").arg(error));
    endDropEpisode();
    // Only a live connection is disconnected; otherwise Stopped is reached at once.
    if (m_client && MQTTAsync_isConnected(m_client)) {
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        options.timeout = kDisconnectTimeoutMs;
        options.onSuccess = &Bridge::disconnected;
        options.onFailure = &Bridge::disconnectFailed;
        options.context = m_bridge.get();
        if (MQTTAsync_disconnect(m_client, &options) == MQTTASYNC_SUCCESS) {
            // The library answers within its timeout; this only guards against silence.
            m_stopTimer.disconnect();
            // m_stopTimer is reused, with its finishStop connection removed, so its timeout now
            // only ends the stop.
            connect(&m_stopTimer, &QTimer::timeout, this, &Publisher::onDisconnected);
            m_stopTimer.start(kDisconnectTimeoutMs + 1000);
            return;
        }
    }
    onDisconnected();
}

void Publisher::onDisconnected()
{
    // Reached from the disconnect callbacks, the guard timer or finishStop(); the check makes it
    // run once, so stopped() is emitted once.
    if (m_state == State::Stopped)
        return;
    m_stopTimer.stop();
    m_inflight.clear();
    setState(State::Stopped);
    report(QStringLiteral("mqtt: disconnected from %1").arg(m_settings.url));
    emit stopped();
}

void Publisher::setState(State state)
{
    if (state == m_state)
        return;
    // connectedChanged fires only when entering or leaving Connected; for example, Connecting to
    // Waiting emits nothing.
    const bool wasConnected = m_state == State::Connected;
    m_state = state;
    if (wasConnected != (state == State::Connected))
        emit connectedChanged(state == State::Connected);
}

void Publisher::report(const QString& text)
{
    // Identical consecutive status lines are emitted only once.
    if (text == m_lastStatus)
        return;
    m_lastStatus = text;
    emit statusChanged(text);
}

void Publisher::endDropEpisode()
{
    // Closes the drop episode opened in enqueue() with one summary line. It runs when a
    // confirmation shrinks the queue and at stop.
    if (m_droppedInEpisode == 0)
        return;
    report(QStringLiteral("mqtt: dropped the %1 oldest messages while the queue was full").arg(m_droppedInEpisode));
    m_droppedInEpisode = 0;
}

void Publisher::syncSoon()
{
    // Starts the timer only if it is idle, so a burst of appends within kSyncIntervalMs costs one
    // sync.
    if (!m_syncTimer.isActive())
        m_syncTimer.start(kSyncIntervalMs);
}

} // namespace monitoring
