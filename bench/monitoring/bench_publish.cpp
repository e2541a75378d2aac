// Publishing through a local mosquitto: the latency from publish() to a
// subscriber in the same process (median and 95th percentile, at 10 Hz and
// at 1 Hz), and the publisher's CPU at one reading a second (the subscriber
// disconnected, so only the publisher, its queue and the client library
// count).  One run prints every figure:
//   bench_monitoring_publish [MESSAGES_AT_10HZ [MESSAGES_AT_1HZ [CPU_SECONDS]]]
// (defaults 500, 30, 60).

#include "monitoring/mqtt_publisher.h"
#include "tests/support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// mosquitto_sub in a process of its own, printing each message's arrival
// time (the system clock, which publish times are taken from too).  A client
// of the same library in our process would share its network thread and
// measure that instead.
struct Subscriber {
    QProcess process;
    QByteArray buffer;
    std::vector<std::pair<int, double>> arrivals; // reading index, arrival in s since the epoch

    bool start(int port)
    {
        process.start(QStringLiteral("mosquitto_sub"),
                      {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                       QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("bench/+/T1"),
                       QStringLiteral("-F"), QStringLiteral("%U %p")});
        // The subscription is in place when a first reading comes through.
        return process.waitForStarted(5000);
    }
    void read()
    {
        buffer += process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            const qsizetype blank = line.indexOf(' ');
            const double when = line.left(blank).toDouble();
            const int index = QJsonDocument::fromJson(line.mid(blank + 1)).object().value("text").toString().toInt();
            arrivals.emplace_back(index, when);
        }
    }
    ~Subscriber()
    {
        process.terminate();
        process.waitForFinished(3000);
    }
};

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

monitoring::ChannelReading reading(int index)
{
    monitoring::ChannelReading r;
    r.value = 23.45;
    r.text = QString::number(index);
    return r;
}

// Publishes count readings every intervalMs; the latency of each in ms.
std::vector<double> latencies(monitoring::Publisher& publisher, Subscriber& subscriber, int first, int count,
                              int intervalMs)
{
    std::map<int, double> sent;
    int next = first;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (next >= first + count) {
            timer.stop();
            return;
        }
        sent[next] = nowSeconds();
        publisher.publishReading(monitoring::Channel::T1, QDateTime::currentDateTime(), reading(next), {},
                                 QStringLiteral("590"));
        ++next;
    });
    timer.start(intervalMs);
    (void)QTest::qWaitFor(
        [&] {
            subscriber.read();
            return !subscriber.arrivals.empty() && subscriber.arrivals.back().first >= first + count - 1;
        },
        count * intervalMs + 10000);
    std::vector<double> out;
    for (const auto& [index, when] : subscriber.arrivals)
        if (sent.count(index) > 0)
            out.push_back((when - sent[index]) * 1000.0);
    return out;
}

void report(const char* what, const std::vector<double>& ms, int expected)
{
    std::printf("%-28s %4zu/%d received  median %.2f ms  p95 %.2f ms  max %.2f ms\n", what, ms.size(), expected,
                percentile(ms, 0.5), percentile(ms, 0.95), ms.empty() ? -1.0 : *std::max_element(ms.begin(), ms.end()));
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int fastCount = argc > 1 ? std::atoi(argv[1]) : 500;
    const int slowCount = argc > 2 ? std::atoi(argv[2]) : 30;
    const int cpuSecondsWanted = argc > 3 ? std::atoi(argv[3]) : 60;

    test::MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(broker.error()));
        return 1;
    }
    QTemporaryDir dir;
    monitoring::PublishSettings settings;
    settings.url = broker.url();
    settings.prefix = QStringLiteral("bench");
    settings.meterId = QStringLiteral("590-ttyUSB0");
    settings.queueDir = dir.filePath(QStringLiteral("queue"));
    monitoring::Publisher publisher;
    if (const QString error = publisher.start(settings); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    publisher.setMeterOnline(true);
    if (!QTest::qWaitFor([&] { return publisher.isConnected(); }, 5000)) {
        std::fprintf(stderr, "the publisher does not connect\n");
        return 1;
    }

    {
        Subscriber subscriber;
        if (!subscriber.start(broker.port())) {
            std::fprintf(stderr, "mosquitto_sub does not start\n");
            return 1;
        }
        // Readings until one arrives: the subscription is then in place.
        int warmUp = 0;
        if (!QTest::qWaitFor(
                [&] {
                    publisher.publishReading(monitoring::Channel::T1, QDateTime::currentDateTime(), reading(--warmUp),
                                             {}, QStringLiteral("590"));
                    QTest::qWait(50);
                    subscriber.read();
                    return !subscriber.arrivals.empty();
                },
                5000)) {
            std::fprintf(stderr, "the subscriber receives nothing\n");
            return 1;
        }
        std::printf("publish() to mosquitto_sub, same machine, QoS 1, on-disk queue:\n");
        report("10 Hz", latencies(publisher, subscriber, 1, fastCount, 100), fastCount);
        report("1 Hz", latencies(publisher, subscriber, 1 + fastCount, slowCount, 1000), slowCount);
    }

    // CPU at one reading a second, the broker's side not counted.
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    int index = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        publisher.publishReading(monitoring::Channel::T1, QDateTime::currentDateTime(), reading(++index), {},
                                 QStringLiteral("590"));
    });
    timer.start(1000);
    // A plain event loop: QTest::qWait() would wake every few milliseconds itself.
    QEventLoop loop;
    QTimer::singleShot(cpuSecondsWanted * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    timer.stop();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("publisher CPU at 1 msg/s: %.3f %% of a core (%.3f s CPU in %.1f s, %d messages, %lld queued at "
                "the end)\n",
                100.0 * cpu / wall, cpu, wall, index, static_cast<long long>(publisher.queued()));
    return 0;
}
