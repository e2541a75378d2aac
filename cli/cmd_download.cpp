// meterctl download: reads the RTD meter's logger memory in checked blocks and
// writes it as a data set collection file.
#include "cli/command.h"
#include "cli/port_exchange.h"
#include "meter_logger/download.h"
#include "meter_logger/frames.h"
#include "meter_logger/reading.h"
#include "serial/clock.h"
#include "serial/rtd_download.h"

#include <QElapsedTimer>
#include <QSaveFile>

#include <algorithm>
#include <ostream>
#include <vector>

#include <unistd.h>

namespace {

const char* const kUsage = "download --port PATH -o FILE.rec";
const char* const kRecordingMessage = "Can't download while recording!";
const char* const kNotConnectedMessage = "No thermometer is connected !";

// The first frame after "a" comes within about a second; allow for a slow meter.
constexpr int kFirstFrameMilliseconds = 3000;
// This is the number of characters in the terminal progress bar.
constexpr int kBarWidth = 40;

using logger::CommandCode;
namespace protocol = logger::protocol;

// Progress goes to standard error: a bar redrawn in place on a terminal, otherwise one line each
// time the received tenth changes.
class Progress {
public:
    explicit Progress(std::ostream& err)
        : m_err(err)
        , m_terminal(isatty(STDERR_FILENO) == 1)
    {
    }

    void update(std::size_t received, std::optional<std::size_t> total)
    {
        // Nothing is shown until the session knows the total size.
        if (!total)
            return;
        if (m_terminal) {
            // With 3000 of 12000 bytes, filled = 3000*40/12000 = 10 hashes and 30 dots; min caps
            // an overshoot at 40, and a zero total draws an empty bar.
            const std::size_t filled = *total ? std::min<std::size_t>(kBarWidth, received * kBarWidth / *total) : 0;
            m_err << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << received
                  << " / " << *total << " bytes" << std::flush;
            m_open = true;
            return;
        }
        // Logs get a line per tenth, not a line per block.
        const std::size_t tenth = *total ? received * 10 / *total : 10;
        if (tenth != m_lastTenth) {
            m_lastTenth = tenth;
            m_err << "bytes received " << received << " of " << *total << "\n";
        }
    }

    void end()
    {
        // The bar's line is ended only if one was drawn, so the messages after it start on a fresh
        // line.
        if (m_open)
            m_err << "\n";
        m_open = false;
    }

private:
    std::ostream& m_err;
    bool m_terminal;
    bool m_open = false;
    // The largest size_t matches no real tenth, so the first update, tenth 0 included, always
    // prints.
    std::size_t m_lastTenth = static_cast<std::size_t>(-1);
};

std::vector<std::uint8_t> toBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

// Starts the stream and reads the first frame, for the recording flag.
std::optional<logger::MeterReading> firstReading(serial::SerialPort& port)
{
    // Stale bytes are dropped first, so the assembler starts with what follows StartStream.
    port.purgeReceive();
    if (!cli::sendRtdCommand(port, CommandCode::StartStream))
        return std::nullopt;
    logger::FrameAssembler assembler;
    QElapsedTimer clock;
    clock.start();
    // Polling lasts at most kFirstFrameMilliseconds in all; the wait below is the time still left,
    // at least 1 ms.
    while (clock.elapsed() < kFirstFrameMilliseconds) {
        const qint64 n = port.bytesWaiting();
        if (n > 0)
            assembler.append(toBytes(port.read(n)));
        // next is checked even when nothing new arrived, since bytes appended earlier may already
        // hold a frame.
        if (assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
            logger::MeterReading reading;
            logger::DecodeFrame(assembler.takeFrame(), reading);
            // The frame is acknowledged before the reading is returned; the send's result is not
            // checked.
            cli::sendRtdCommand(port, CommandCode::Acknowledge);
            return reading;
        }
        port.waitForBytes(static_cast<int>(std::max<qint64>(1, kFirstFrameMilliseconds - clock.elapsed())));
    }
    return std::nullopt;
}

int runDownload(cli::Args args, std::ostream& err)
{
    std::string path, output;
    if (!cli::takeOption(args, "--port", path, err) || !cli::takeOption(args, "-o", output, err))
        return cli::ExitUsage;
    // --output is looked for only when -o gave nothing.
    if (output.empty() && !cli::takeOption(args, "--output", output, err))
        return cli::ExitUsage;
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    if (path.empty() || output.empty()) {
        err << "usage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    }

    auto port = cli::openPort(path, err);
    if (!port)
        return cli::ExitFailure;
    if (!cli::identifyRtd(*port)) {
        err << "meterctl: " << kNotConnectedMessage << "\n";
        return cli::ExitFailure;
    }
    const auto reading = firstReading(*port);
    if (!reading) {
        err << "meterctl: the meter on " << path << " sent no reading\n";
        return cli::ExitFailure;
    }
    // A meter that is recording stops the command here, before any transfer.
    if (reading->Recording) {
        err << "meterctl: " << kRecordingMessage << "\n";
        return cli::ExitFailure;
    }

    logger::DownloadSession session;
    Progress progress(err);
    serial::SystemClock clock;
    serial::PumpingWait pause;
    // The callback runs as the transfer goes on and feeds the session's counts to the progress
    // display.
    serial::TransferLoggerMemory(*port, clock, pause, session, [&progress](const logger::DownloadSession& s) {
        progress.update(s.received(), s.total());
    });
    // end is called whatever the outcome, so the error text below starts on its own line.
    progress.end();

    int result = cli::ExitOk;
    // The session's error text is preferred; without one, the count of failed blocks is reported.
    if (!session.succeeded()) {
        if (!session.error().empty())
            err << "meterctl: " << session.error() << "; nothing was written\n";
        else
            err << "meterctl: the download failed after " << session.failures()
                << " refused or missing blocks; nothing was written\n";
        result = cli::ExitFailure;
    } else {
        // Written beside the target and renamed into place, so a failure never
        // leaves a partial collection file.
        QSaveFile file(QString::fromStdString(output));
        const auto& image = session.image();
        // A short write or a failed commit leaves QSaveFile's temporary file uncommitted, so an
        // existing target is not replaced.
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()))
                != static_cast<qint64>(image.size())
            || !file.commit()) {
            err << "meterctl: cannot write " << output << ": " << file.errorString().toStdString() << "\n";
            result = cli::ExitFailure;
        }
    }
    // The command that session.finish gives is sent on success and on failure alike, before the
    // port closes.
    cli::sendRtdCommand(*port, session.finish());
    port->close();
    return result;
}

const cli::RegisterCommand registration{cli::Command{
    "download", kUsage,
    "read the RTD meter's logger memory into a data set collection file (written only when complete)",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { (void)out; return runDownload(args, err); }}};

} // namespace
