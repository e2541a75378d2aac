// The logger download over a pseudo-terminal with metersim pacing the line at
// 9600 baud.  Reported time: from the moment the meter got "P" until it had
// sent the last accepted block, against the line's limit of
// blocks x (8 command bytes + 65 block bytes) x 10 bits / 9600 baud.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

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

// Seconds from the meter receiving "P" to its sending the byte that completes
// `blocks` blocks, read from metersim's traffic log.
double blockPhaseSeconds(const QString& logPath, int blocks)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    double start = -1;
    long long sent = 0;
    const long long wanted = static_cast<long long>(blocks) * 65;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        double t = 0;
        char dir[8] = {};
        char hex[8192] = {};
        if (std::sscanf(line.constData(), "{\"t\":%lf,\"dir\":\"%7[a-z]\",\"hex\":\"%8191[0-9a-f]", &t, dir, hex) != 3)
            continue;
        const std::string d(dir);
        if (start < 0) {
            if (d == "rx" && std::string(hex).find("0250000000000003") != std::string::npos)
                start = t;
            continue;
        }
        if (d == "tx") {
            sent += static_cast<long long>(std::string(hex).size() / 2);
            if (sent >= wanted)
                return t - start;
        }
    }
    return -1;
}

void BM_Download(benchmark::State& state)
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
    for (auto _ : state) {
        const QString log = dir.filePath("traffic.jsonl");
        QProcess sim;
        sim.start(QStringLiteral(METER_BUILD_DIR "/simulator/metersim"),
                  {"rtd", "--model", "590", "--memory", memory, "--log", log});
        sim.waitForReadyRead(5000);
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QProcess ctl;
        ctl.start(QStringLiteral(METER_BUILD_DIR "/cli/meterctl"),
                  {"download", "--port", path, "-o", dir.filePath("out.rec")});
        ctl.waitForFinished(600000);
        sim.terminate();
        sim.waitForFinished(5000);
        if (ctl.exitCode() != 0) {
            state.SkipWithError("download failed");
            return;
        }
        measured = blockPhaseSeconds(log, blocks);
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
}

BENCHMARK(BM_Download)->Arg(16 * 1024)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
