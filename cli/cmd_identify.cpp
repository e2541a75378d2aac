// meterctl identify: the identification exchange of the programs' port search.
#include "cli/command.h"
#include "cli/port_exchange.h"
#include "meter_logger/frames.h"
#include "meter_logger/identification.h"
#include "meter_thermocouple/meter_link.h"
#include "serial/clock.h"
#include "serial/pumping_delay.h"
#include "serial/rtd_identification.h"
#include "serial/qt_serial_port.h"

#include <QByteArray>

#include <algorithm>
#include <ostream>
#include <string_view>
#include <vector>

namespace cli {

namespace {

// This is how long the thermocouple probe waits after its identify byte before it reads the reply.
constexpr int kIdWaitMilliseconds = 500;

std::vector<std::uint8_t> toBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

} // namespace

// On failure the port's error is written to err and null is returned, so callers only check the
// pointer.
std::unique_ptr<serial::SerialPort> openPort(const std::string& path, std::ostream& err)
{
    auto port = std::make_unique<serial::QtSerialPort>();
    port->setDevicePath(QString::fromStdString(path));
    if (!port->open()) {
        err << "meterctl: " << port->errorString().toStdString() << "\n";
        return nullptr;
    }
    return port;
}

// The result is whether the port accepted the whole command frame.
bool sendRtdCommand(serial::SerialPort& port, logger::CommandCode code)
{
    const auto frame = logger::MakeCommandFrame(code);
    return port.write(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
}

std::optional<int> identifyRtd(serial::SerialPort& port)
{
    serial::PumpingWait wait;
    const QByteArray reply = serial::ProbeRtdMeter(port, wait);
    // The reply is viewed in place, without a copy; ReplyModel gives the model, or nothing when
    // the reply is not recognised.
    return logger::ReplyModel(std::string_view(reply.constData(), static_cast<std::size_t>(reply.size())));
}

bool identifyTc(serial::SerialPort& port, thermo::MeterLink& link)
{
    // A single byte, kCmdIdentify, starts the exchange.
    if (!port.write(QByteArray(1, static_cast<char>(thermo::kCmdIdentify))))
        return false;
    // The wait is fixed; whatever has arrived by then is what gets judged.
    serial::PumpingDelay(kIdWaitMilliseconds);
    // IdReplyBytesToRead decides from the waiting byte count how many to take; 0 means there is no
    // usable reply, and the link is not asked.
    const std::size_t n = thermo::IdReplyBytesToRead(static_cast<std::size_t>(port.bytesWaiting()));
    if (n == 0)
        return false;
    const std::vector<std::uint8_t> reply = toBytes(port.read(static_cast<qint64>(n)));
    // On success the link holds the model that runIdentify and runLog read.
    return link.EvaluateIdentification(reply);
}

namespace {

const char* const kUsage = "identify --family rtd|tc --port PATH";

int runIdentify(Args args, std::ostream& out, std::ostream& err)
{
    std::string family;
    std::string path;
    if (!takeOption(args, "--family", family, err) || !takeOption(args, "--port", path, err))
        return ExitUsage;
    if (!rejectLeftovers(args, kUsage, err))
        return ExitUsage;
    // Here --family must be rtd or tc; log, by contrast, tries both.
    if ((family != "rtd" && family != "tc") || path.empty()) {
        err << "usage: meterctl " << kUsage << "\n";
        return ExitUsage;
    }
    auto port = openPort(path, err);
    if (!port)
        return ExitFailure;
    if (family == "rtd") {
        const auto model = identifyRtd(*port);
        if (!model) {
            err << "meterctl: no RTD meter answered the identification on " << path << "\n";
            return ExitFailure;
        }
        // RTD prints only the model number, while thermocouple prints the model and its
        // description separated by a comma.
        out << *model << "\n";
    } else {
        thermo::MeterLink link;
        if (!identifyTc(*port, link)) {
            err << "meterctl: no thermocouple meter answered the identification on " << path << "\n";
            return ExitFailure;
        }
        out << link.model().CurrentModel() << ',' << link.model().ModelDescription() << "\n";
    }
    out.flush();
    // The flush comes first, so a failed write shows in the stream's state and gives ExitFailure.
    return out ? ExitOk : ExitFailure;
}

const RegisterCommand registration{Command{
    "identify", kUsage, "ask the meter on a port for its model, as the programs' port search does",
    [](const Args& args, std::ostream& out, std::ostream& err) { return runIdentify(args, out, err); }}};

} // namespace

} // namespace cli
