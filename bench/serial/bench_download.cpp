// The logger download over a pseudo-terminal with metersim pacing the line at
// 9600 baud, by meterctl and by DK590 itself (the same driver).  Reported time: from the moment the meter got "P" until it had
// sent the last accepted block, against the line's limit of
// blocks x (8 command bytes + 65 block bytes) x 10 bits / 9600 baud.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kBytesPerBlockExchange = 8 + 65;
constexpr double kSecondsPerByte = 10.0 / 9600.0;

QByteArray memoryWithLastAddress(int lastAddress)
{
    QByteArray image(65536, '\xFF');
    for (int i = 256; i <= lastAddress; ++i)
        image[i] = static_cast<char>(i * 7);
    image[9] = 0;
    image[10] = 1;
    image[11] = static_cast<char>(lastAddress >> 16);
    image[12] = static_cast<char>((lastAddress >> 8) & 0xFF);
    image[13] = static_cast<char>(lastAddress & 0xFF);
    return image;
}

struct BlockPhase {
    double seconds = -1;          // from "P" received to the last block's last byte sent
    double medianExchange = -1;   // seconds between two block requests, the middle one
};

// Read from metersim's traffic log.  metersim sleeps until each byte is due;
// on a virtual machine such a wake-up now and then comes tens of milliseconds
// late (a bare sleep loop shows it too), which the total carries and the
// median exchange does not: the median shows what the code itself costs.
BlockPhase blockPhase(const QString& logPath, int blocks)
{
    BlockPhase phase;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return phase;
    double start = -1;
    long long sent = 0;
    const long long wanted = static_cast<long long>(blocks) * 65;
    std::vector<double> requests;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        double t = 0;
        char dir[8] = {};
        char hex[8192] = {};
        if (std::sscanf(line.constData(), "{\"t\":%lf,\"dir\":\"%7[a-z]\",\"hex\":\"%8191[0-9a-f]", &t, dir, hex) != 3)
            continue;
        const std::string d(dir);
        const std::string bytes(hex);
        if (start < 0) {
            if (d == "rx" && bytes.find("0250000000000003") != std::string::npos) {
                start = t;
                requests.push_back(t);
            }
            continue;
        }
        if (d == "rx" && (bytes.find("0279000000000003") != std::string::npos
                          || bytes.find("026e000000000003") != std::string::npos))
            requests.push_back(t);
        if (d == "tx") {
            sent += static_cast<long long>(bytes.size() / 2);
            if (sent >= wanted) {
                phase.seconds = t - start;
                break;
            }
        }
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < requests.size(); ++i)
        gaps.push_back(requests[i] - requests[i - 1]);
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
        phase.medianExchange = gaps[gaps.size() / 2];
    }
    return phase;
}

// Runs the client against a fresh metersim serving memory; true when the
// client's transfer completed.
using Client = bool (*)(const QString& port, const QTemporaryDir& dir);

bool meterctlClient(const QString& port, const QTemporaryDir& dir)
{
    QProcess ctl;
    ctl.start(QStringLiteral(METER_BUILD_DIR "/cli/meterctl"), {"download", "--port", port, "-o", dir.filePath("out.rec")});
    ctl.waitForFinished(600000);
    return ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() == 0;
}

// DK590 itself, offscreen: the Data Logger command as soon as the meter is found.
bool dk590Client(const QString& port, const QTemporaryDir& dir)
{
    QProcess app;
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.setReadChannel(QProcess::StandardError);
    app.start(QStringLiteral(METER_BUILD_DIR "/dk590/dk590"),
              {"-platform", "offscreen", "--port", port, "--data-dir", dir.filePath("dk590"), "--download",
               "--log-status"});
    bool complete = false;
    while (!complete && app.waitForReadyRead(600000)) {
        while (app.canReadLine()) {
            const QByteArray line = app.readLine();
            if (line.startsWith("dk590: download complete"))
                complete = true;
            if (line.startsWith("dk590: download failed"))
                break;
        }
    }
    app.terminate();
    app.waitForFinished(10000);
    return complete;
}

void runDownload(benchmark::State& state, Client client)
{
    // QProcess wants an application object.
    static int argc = 1;
    static char name[] = "bench_serial_download";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const int bytes = static_cast<int>(state.range(0));
    const int blocks = bytes / 64;
    QTemporaryDir dir;
    const QString memory = dir.filePath("memory.bin");
    {
        QFile f(memory);
        f.open(QIODevice::WriteOnly);
        f.write(memoryWithLastAddress(bytes - 1));
    }
    const double limit = blocks * kBytesPerBlockExchange * kSecondsPerByte;
    double measured = 0;
    double medianExchange = 0;
    for (auto _ : state) {
        const QString log = dir.filePath("traffic.jsonl");
        QFile::remove(log);
        QProcess sim;
        sim.start(QStringLiteral(METER_BUILD_DIR "/simulator/metersim"),
                  {"rtd", "--model", "590", "--memory", memory, "--log", log});
        sim.waitForReadyRead(5000);
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        const bool ok = client(path, dir);
        sim.terminate();
        sim.waitForFinished(5000);
        if (!ok) {
            state.SkipWithError("download failed");
            return;
        }
        const BlockPhase phase = blockPhase(log, blocks);
        measured = phase.seconds;
        medianExchange = phase.medianExchange;
        if (measured <= 0) {
            state.SkipWithError("no block phase in the traffic log");
            return;
        }
        state.SetIterationTime(measured);
    }
    state.counters["blocks"] = blocks;
    state.counters["line_limit_s"] = limit;
    state.counters["measured_s"] = measured;
    state.counters["ratio"] = measured / limit;
    state.counters["median_exchange_ms"] = medianExchange * 1000;
    state.counters["median_ratio"] = medianExchange / (kBytesPerBlockExchange * kSecondsPerByte);
}

void BM_Download(benchmark::State& state)
{
    runDownload(state, meterctlClient);
}

void BM_DownloadInDk590(benchmark::State& state)
{
    runDownload(state, dk590Client);
}

BENCHMARK(BM_Download)->Arg(16 * 1024)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DownloadInDk590)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
