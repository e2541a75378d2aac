/*
 * Runs mosquitto and mosquitto_sub as child processes for tests, and makes password files and TLS
 * certificates with mosquitto_passwd and openssl. MosquittoBroker::start writes a configuration
 * into its temporary folder, launches the broker and polls its port until a TCP connect succeeds.
 * MqttSubscriber subscribes to the test topic plus a random probe topic, and keeps publishing
 * probes until one comes back. Its output is parsed only on demand: messages() and waitFor() pull
 * whatever mosquitto_sub has printed into m_messages.
 */
#include "tests/support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>

#include <csignal>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace test {

namespace {

constexpr int kStartMs = 5000;
constexpr int kStopMs = 5000;
constexpr int kProbeMs = 5000;

// Lets the kernel pick a loopback port, which is released again when server goes out of scope; 0
// when listening fails. Nothing holds the port afterwards, hence the retries in start().
int freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// A connect that succeeds within 200 ms counts as the broker listening.
bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// SIGTERM first, so mosquitto can save its persistence file; QProcess::kill only after kStopMs
// without an exit.
void terminate(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(kStopMs)) {
        process.kill();
        process.waitForFinished(kStopMs);
    }
}

// True only for a normal exit with code 0 within 30 s. The merged output is handed back even on
// failure, for error messages.
bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return ok;
}

} // namespace

MosquittoBroker::MosquittoBroker() = default;

MosquittoBroker::~MosquittoBroker()
{
    stop();
}

bool MosquittoBroker::start(const QStringList& configExtras, int port)
{
    // A broker that is already running is stopped first, so a second start() restarts it.
    stop();
    m_error.clear();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // A free port can be taken by someone else before mosquitto binds it: try a few.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // An explicit port wins. Otherwise the port of an earlier start is reused, so a restart
        // keeps url(). Otherwise a fresh port is drawn, since a failed try resets m_port to 0
        // below.
        m_port = port > 0 ? port : (m_port > 0 ? m_port : freePort());
        QStringList lines{
            QStringLiteral("listener %1 127.0.0.1").arg(m_port),
        };
        lines += configExtras;
        // Extras that set allow_anonymous themselves, such as "allow_anonymous false" next to a
        // password file, keep their own value.
        if (!configExtras.join(u'\n').contains(QStringLiteral("allow_anonymous")))
            lines += QStringLiteral("allow_anonymous true");
        // Started by root, mosquitto would become the user "mosquitto", who cannot read our temporary files.
        if (const passwd* user = ::getpwuid(::geteuid()))
            lines += QStringLiteral("user %1").arg(QString::fromLocal8Bit(user->pw_name));
        lines += QStringLiteral("persistence true");
        // The persistence file lives in m_dir, which lasts as long as this object, so sessions
        // survive stop() and start().
        lines += QStringLiteral("persistence_location %1/").arg(m_dir.path());
        const QString configPath = m_dir.filePath(QStringLiteral("mosquitto.conf"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || config.write((lines.join(u'\n') + u'\n').toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(configPath);
            return false;
        }
        config.close();

        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), configPath});
        // A launch failure returns at once: another port would not help.
        if (!m_process->waitForStarted(kStartMs)) {
            m_error = QStringLiteral("mosquitto does not start: ") + m_process->errorString();
            return false;
        }
        const QDeadlineTimer deadline(kStartMs);
        // Polling ends early if mosquitto exits, for example when another process took the port;
        // its output then goes into m_error.
        while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
            if (accepts(m_port))
                return true;
            // qWait spins the event loop, so Qt objects under test keep running during the wait.
            QTest::qWait(20);
        }
        m_error = QStringLiteral("mosquitto on port %1 did not come up: %2")
                      .arg(m_port)
                      .arg(QString::fromLocal8Bit(m_process->readAll()));
        terminate(*m_process);
        m_process.reset();
        // Only drawn ports are retried.
        if (port > 0)
            return false; // the caller wants this port
        m_port = 0;
    }
    return false;
}

void MosquittoBroker::stop()
{
    // Does nothing before start(). m_port is kept, so a later start() reuses it.
    if (m_process) {
        terminate(*m_process);
        m_process.reset();
    }
}

bool MosquittoBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString MosquittoBroker::url() const
{
    // Built from m_port whether or not the broker runs; before the first start() the port is 0.
    return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port);
}

bool MosquittoBroker::writePasswordFile(const QString& path, const QString& user, const QString& password)
{
    // Recreating the file empty leaves exactly one user after mosquitto_passwd -b adds theirs.
    QFile::remove(path);
    QFile create(path);
    if (!create.open(QIODevice::WriteOnly))
        return false;
    create.close();
    return run(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-b"), path, user, password});
}

bool MosquittoBroker::makeCertificates(const QString& folder, QString* error)
{
    const QString ca = folder + QStringLiteral("/ca");
    const QString server = folder + QStringLiteral("/server");
    const QString ext = folder + QStringLiteral("/server.ext");
    QFile extFile(ext);
    if (!extFile.open(QIODevice::WriteOnly)
        || extFile.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n") < 0)
        return false;
    extFile.close();
    const QList<QStringList> steps{
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Test CA", "-keyout",
         ca + ".key", "-out", ca + ".crt"},
        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", server + ".key", "-out",
         server + ".csr"},
        {"x509", "-req", "-in", server + ".csr", "-CA", ca + ".crt", "-CAkey", ca + ".key", "-CAcreateserial",
         "-days", "2", "-extfile", ext, "-out", server + ".crt"},
    };
    // Order matters: the CA, then the server key and its request, then the request signed by the
    // CA. The first failing step stops the loop and reports its arguments and output.
    for (const QStringList& step : steps) {
        QString output;
        if (!run(QStringLiteral("openssl"), step, &output)) {
            if (error)
                *error = QStringLiteral("openssl %1: %2").arg(step.join(u' '), output);
            return false;
        }
    }
    return true;
}

QStringList MosquittoBroker::tlsConfig(const QString& folder)
{
    return {
        QStringLiteral("certfile %1/server.crt").arg(folder),
        QStringLiteral("keyfile %1/server.key").arg(folder),
        QStringLiteral("cafile %1/ca.crt").arg(folder),
    };
}

MqttSubscriber::~MqttSubscriber()
{
    stop();
}

bool MqttSubscriber::start(int port, const QString& topic, const QString& sessionId, const QString& caFile)
{
    stop();
    m_port = port;
    m_caFile = caFile;
    m_probeSeen = false;
    // A random probe topic, so probes from other subscribers on the broker are not taken as this
    // one's.
    m_probeTopic = QStringLiteral("probe/%1").arg(QRandomGenerator::global()->generate());
    // Shared by the subscriber and each probe publish, so both reach the same listener with the
    // same TLS setting.
    QStringList connection{QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                           QString::number(port), QStringLiteral("-q"), QStringLiteral("1")};
    if (!caFile.isEmpty())
        connection += {QStringLiteral("--cafile"), caFile};
    QStringList args = connection;
    args += {QStringLiteral("-t"), topic, QStringLiteral("-t"), m_probeTopic, QStringLiteral("-F"),
             QStringLiteral("%r %t %p")};
    if (!sessionId.isEmpty())
        args += {QStringLiteral("-c"), QStringLiteral("-i"), sessionId};
    m_process = std::make_unique<QProcess>();
    // Only standard output is parsed; errors go to the test's own stderr.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("mosquitto_sub"), args);
    if (!m_process->waitForStarted(kStartMs))
        return false;
    // The subscription is in place once a message published after it arrives.
    const QDeadlineTimer deadline(kProbeMs);
    // Probes published before the subscription took effect are lost, so a new one goes out every
    // 300 ms until kProbeMs runs out.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        run(QStringLiteral("mosquitto_pub"), connection + QStringList{QStringLiteral("-t"), m_probeTopic,
                                                                      QStringLiteral("-m"), QStringLiteral("probe")});
        if (QTest::qWaitFor([&] { readOutput(); return m_probeSeen; }, 300))
            return true;
    }
    return false;
}

void MqttSubscriber::stop()
{
    if (m_process) {
        // Output is read before termination, so messages already printed stay in m_messages after
        // stop().
        readOutput();
        terminate(*m_process);
        m_process.reset();
    }
}

void MqttSubscriber::readOutput()
{
    if (!m_process)
        return;
    // Only complete lines are taken; a partial last line stays in m_buffer for the next call.
    m_buffer += m_process->readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // "%r %t %p": the retained flag, the topic (no blanks in ours), the payload.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        // Only the first two blanks split the line, so a payload keeps its own blanks. "0 meter/a
        // 21.5" gives retained false, topic "meter/a" and payload "21.5". Lines with fewer than
        // two blanks are dropped.
        if (second < 0)
            continue;
        ReceivedMessage message;
        message.retained = line.left(first) == "1";
        message.topic = QString::fromUtf8(line.mid(first + 1, second - first - 1));
        message.payload = line.mid(second + 1);
        if (message.topic == m_probeTopic) {
            m_probeSeen = true; // for start(); never one of the messages
            continue;
        }
        m_messages.append(message);
    }
}

QList<ReceivedMessage> MqttSubscriber::messages()
{
    // Pulls new output first, so each call sees everything printed so far.
    readOutput();
    return m_messages;
}

QList<ReceivedMessage> MqttSubscriber::messages(const QString& topic)
{
    QList<ReceivedMessage> out;
    // An exact topic match; wildcards are not expanded.
    for (const ReceivedMessage& message : messages())
        if (message.topic == topic)
            out.append(message);
    return out;
}

bool MqttSubscriber::waitFor(const std::function<bool(const QList<ReceivedMessage>&)>& done, int timeoutMs)
{
    // Each round re-reads the output before calling done. The result is false when timeoutMs
    // passes first.
    return QTest::qWaitFor([&] { return done(messages()); }, timeoutMs);
}

} // namespace test
