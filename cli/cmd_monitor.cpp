// meterctl monitor: identifies the meter, starts its readings and prints one
// CSV line per decoded frame.
#include "cli/command.h"
#include "cli/port_exchange.h"
#include "cli/rtd_rows.h"
#include "meter_logger/frames.h"
#include "meter_logger/reading.h"
#include "meter_thermocouple/meter_link.h"
#include "meter_thermocouple/reading_text.h"
#include "serial/port_keeper.h"
#include "tools_common/parse_integer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Printed after every usage error here and handed to the registry as the command's usage line.
const char* const kUsage = "monitor --family rtd|tc --port PATH [--count N] [--seconds S]";

// A meter that sends nothing for this long counts as lost, as the programs'
// supervision declares it after five silent ticks.
constexpr int kSilenceMilliseconds = 5000;
// Interval of the thermocouple poll timer. Each tick writes one poll byte while the port is open.
constexpr int kPollMilliseconds = 1000;
// How often the silence watch checks. A meter that went quiet is reported on the first check past
// 5000 ms, so at most about 5200 ms after the last printed line.
constexpr int kWatchMilliseconds = 200;

// Copies the bytes into the form the assemblers take. An empty array gives an empty vector.
std::vector<std::uint8_t> toBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

// State shared by every lambda in runMonitor: the event loop, the line count, the exit code and
// the output stream. out must be set before the loop runs.
struct Run {
    QEventLoop loop;
    // Started just before the loop and restarted on each printed line. Only printed lines count
    // against the silence limit.
    QElapsedTimer sinceFrame;
    long long lines = 0;
    long long maxLines = 0;   // 0: no limit
    int exitCode = cli::ExitOk;
    std::ostream* out = nullptr;

    // One read can carry several frames; those past --count are not printed.
    bool done() const { return maxLines > 0 && lines >= maxLines; }
    void line(const std::string& columns)
    {
        if (done())
            return;
        *out << QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString() << ',' << columns << '\n';
        // Flushed per line so that a reader on a pipe sees each frame as it arrives.
        out->flush();
        sinceFrame.restart();
        ++lines;
        if (done())
            loop.exit();
    }
    void fail()
    {
        exitCode = cli::ExitFailure;
        // Leaves the loop with a failure code. The code is read only after exec() returns.
        loop.exit();
    }
};

int runMonitor(cli::Args args, std::ostream& out, std::ostream& err)
{
    std::string family, path, countText, secondsText;
    // takeOption leaves a value empty when its option is absent, so an empty string means the
    // option was not given.
    if (!cli::takeOption(args, "--family", family, err) || !cli::takeOption(args, "--port", path, err)
        || !cli::takeOption(args, "--count", countText, err) || !cli::takeOption(args, "--seconds", secondsText, err))
        return cli::ExitUsage;
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    // Both optional: 0 means no limit.
    const auto limit = [](const std::string& text, long long max) {
        // Absent gives 0 (no limit). "10" gives 10. "0", a negative value or non-numeric text
        // gives an empty optional, which the check below turns into a usage error.
        return text.empty() ? std::optional<long long>(0)
                            : tools::parseInteger<long long>(text, 1, max, tools::Sign::None);
    };
    const auto count = limit(countText, 1'000'000'000);
    const auto seconds = limit(secondsText, 100'000'000);
    if ((family != "rtd" && family != "tc") || path.empty() || !count || !seconds) {
        err << "usage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    }

    // An empty result ends the command before any meter traffic.
    auto port = cli::openPort(path, err);
    if (!port)
        return cli::ExitFailure;

    Run run;
    run.out = &out;
    run.maxLines = *count;
    // A port that failed while its device stayed is opened again as the
    // programs do; the silence watch below ends the run when it does not come back.
    serial::PortKeeper keeper(*port);
    // A port error ends the run only when the keeper has no retry pending (retryIn() negative) and
    // is not watching for the device. Otherwise the loop keeps going so that deviceBack can reopen
    // the port.
    QObject::connect(port.get(), &serial::SerialPort::errorOccurred, &run.loop, [&](const QString& message) {
        err << "meterctl: " << message.toStdString() << "\n";
        if (keeper.retryIn() < 0 && !keeper.watch().watching())
            run.fail();
    });
    // Filled in only by the RTD branch. It is declared before the deviceBack lambda captures it by
    // reference, so after a reopen the thermocouple path only purges.
    std::function<void()> restartReadings;
    // After a reopen, stale bytes are purged before the readings restart.
    QObject::connect(&keeper, &serial::PortKeeper::deviceBack, &run.loop, [&] {
        if (!keeper.canReopen() || !keeper.reopen())
            return;
        err << "meterctl: " << port->devicePath().toStdString() << " open again\n";
        port->purgeReceive();
        if (restartReadings)
            restartReadings();
    });

    // Declared outside the family branches so it stays alive, with the objects below, for as long
    // as the loop runs.
    QTimer poll;   // thermocouple meters answer each "A" with one frame
    logger::FrameAssembler rtdAssembler;
    logger::MeterReading rtdReading;
    thermo::MeterLink tcLink;

    if (family == "rtd") {
        if (!cli::identifyRtd(*port)) {
            err << "meterctl: no RTD meter answered the identification on " << path << "\n";
            return cli::ExitFailure;
        }
        out << "time," << cli::rtdCsvHeader() << "\n";
        port->attachReceiveHandler([&] {
            const qint64 n = std::min<qint64>(port->bytesWaiting(), logger::protocol::kReceiveChunk);
            if (n <= 0)
                return;
            rtdAssembler.append(toBytes(port->read(n)));
            // Checking done() first stops frames from being taken and acknowledged once --count is
            // reached.
            while (!run.done() && rtdAssembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
                logger::DecodeFrame(rtdAssembler.takeFrame(), rtdReading);
                run.line(cli::rtdCsvRow(rtdReading));
                // Each decoded frame is acknowledged to the meter.
                cli::sendRtdCommand(*port, logger::CommandCode::Acknowledge);
            }
        });
        // Drops any partial frame held in the assembler and asks for the stream again. Used both
        // at start and after a reopen.
        restartReadings = [&] {
            rtdAssembler.clear();
            cli::sendRtdCommand(*port, logger::CommandCode::StartStream);
        };
        // Discards whatever the identification exchange left in the receive buffer.
        port->purgeReceive();
        restartReadings();
    } else {
        if (!cli::identifyTc(*port, tcLink)) {
            err << "meterctl: no thermocouple meter answered the identification on " << path << "\n";
            return cli::ExitFailure;
        }
        // Marks the link as linked directly after a successful identification.
        tcLink.link().Linked = true;
        out << "time," << thermo::CsvHeader() << "\n";
        tcLink.setFrameDecodedHandler(
            [&](const thermo::MeterFrame&) { run.line(thermo::CsvRow(tcLink.reading(), tcLink.model())); });
        port->attachReceiveHandler([&] {
            // The read is capped at the size the link is prepared to take in one step.
            const auto n = thermo::MeterLink::BytesToRead(static_cast<std::size_t>(port->bytesWaiting()));
            if (n > 0)
                tcLink.OnBytesReceived(toBytes(port->read(static_cast<qint64>(n))));
        });
        QObject::connect(&poll, &QTimer::timeout, &run.loop, [&] {
            if (port->isOpen())
                port->write(QByteArray(1, static_cast<char>(thermo::kCmdPoll)));
        });
        poll.start(kPollMilliseconds);
        // The first poll goes out at once instead of after one timer interval.
        port->write(QByteArray(1, static_cast<char>(thermo::kCmdPoll)));
    }

    // Reopening is enabled only now, after identification and the start of readings.
    keeper.keepOpen(true);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &run.loop, [&] {
        if (run.sinceFrame.elapsed() > kSilenceMilliseconds) {
            err << "meterctl: the meter on " << path << " sent no frame for " << kSilenceMilliseconds / 1000
                << " seconds\n";
            run.fail();
        }
    });
    watch.start(kWatchMilliseconds);
    QTimer stop;
    stop.setSingleShot(true);
    // A time limit ends the run with the exit code unchanged, normally success.
    QObject::connect(&stop, &QTimer::timeout, &run.loop, [&] { run.loop.exit(); });
    if (*seconds > 0)
        stop.start(static_cast<int>(std::min<long long>(*seconds * 1000, 0x7FFFFFFF)));

    // Started here, not earlier, so the identification time is not counted as silence.
    run.sinceFrame.start();
    run.loop.exec();
    // Detached before return because the handler refers to locals of this function.
    port->detachReceiveHandler();
    // A failed output stream overrides any other exit code.
    if (!out) {
        err << "meterctl: cannot write the output\n";
        return cli::ExitFailure;
    }
    return run.exitCode;
}

// Runs during static initialisation and adds "monitor" to the command registry.
const cli::RegisterCommand registration{cli::Command{
    "monitor", kUsage,
    "identify the meter, start its readings and print one CSV line per frame: a time column, then the "
    "columns of decode",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runMonitor(args, out, err); }}};

} // namespace
