// meterctl log: the headless recorder of one meter.  It identifies the meter,
// hands the port to the programs' own link logic (which keeps the readings
// coming across a quiet line or an unplugged adapter) and writes one CSV line
// per reading until it is asked to end.
#include "cli/command.h"
#include "cli/headless_meter.h"
#include "cli/log_file.h"
#include "cli/log_reading.h"
#include "cli/port_exchange.h"
#include "monitoring/termination.h"
#include "meter_thermocouple/meter_link.h"
#include "monitoring/mqtt_options.h"
#include "monitoring/mqtt_publisher.h"
#include "serial/clock.h"
#include "serial/pumping_delay.h"
#include "serial/serial_port.h"

#include <QDir>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>

namespace {

const char* const kUsage =
    "log --port PATH [--family rtd|tc] [--csv FILE] [--rotate daily|SIZE] [--meter-id ID] [--mqtt URL "
    "[--mqtt-prefix PREFIX] [--mqtt-client-id ID] [--mqtt-user NAME] [--mqtt-password-file FILE] [--mqtt-ca FILE] "
    "[--mqtt-discovery[=PREFIX]] [--mqtt-queue DIR] [--mqtt-queue-max N]]";

// While no meter answers, both probes are tried again after this pause.
constexpr int kProbePauseMs = 2000;
// How often the port's state is looked at for the status lines.
constexpr int kPortLookMs = 1000;

// Where the publishing queue lives without --mqtt-queue: the service's state
// folder, else the user's data folder.
QString dataFolder()
{
    // STATE_DIRECTORY may list several folders separated by colons; only the first is used.
    const QString state = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!state.isEmpty())
        return state;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

using Family = cli::HeadlessMeter::Family;

// This records what identify found: the family and its model number.
struct Identified {
    Family family;
    int model;
};

// The programs' probes, the one of the family given or both, until a meter
// answers or the run is asked to end.
std::optional<Identified> identify(serial::SerialPort& port, std::optional<Family> family, const bool& stopping,
                                   const std::string& path, std::ostream& err)
{
    // told keeps the waiting message to a single line, however many rounds pass.
    bool told = false;
    // stopping is read by reference, so a change made by the termination callback ends the search
    // at the next check.
    while (!stopping) {
        // Each round tries to open the port again, so an adapter that is plugged in later is
        // picked up.
        if (!port.isOpen())
            port.open();
        if (port.isOpen()) {
            // No family differs from both, so both probes run, RTD first.
            if (family != Family::Tc) {
                port.purgeReceive();
                if (const auto model = cli::identifyRtd(port))
                    return Identified{Family::Rtd, *model};
            }
            if (family != Family::Rtd && !stopping) {
                // Bytes left over from the RTD probe are dropped before the thermocouple probe.
                port.purgeReceive();
                thermo::MeterLink link;
                if (cli::identifyTc(port, link))
                    return Identified{Family::Tc, link.model().CurrentModel()};
            }
        }
        if (!told) {
            err << "meterctl: no meter answers on " << path << " yet; waiting for it\n";
            told = true;
        }
        // Once stopping is set there is no pause, so the loop ends at once.
        if (!stopping)
            serial::PumpingDelay(kProbePauseMs);
    }
    return std::nullopt;
}

int runLog(cli::Args args, std::ostream& out, std::ostream& err)
{
    auto usage = [&](const std::string& why) {
        err << "meterctl: " << why << "\nusage: meterctl " << kUsage << "\n";
        return cli::ExitUsage;
    };
    // The publishing options (--meter-id among them) are the programs' own.
    const monitoring::PublishParse publishing = monitoring::takePublishOptions(args);
    // The publishing options are removed from args first, so the options below see only what
    // remains, and rejectLeftovers catches the rest.
    if (!publishing.ok())
        return usage(publishing.error.toStdString());
    std::string path, familyText, csvPath, rotateText;
    if (!cli::takeOption(args, "--port", path, err) || !cli::takeOption(args, "--family", familyText, err)
        || !cli::takeOption(args, "--csv", csvPath, err) || !cli::takeOption(args, "--rotate", rotateText, err))
        return cli::ExitUsage;
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    if (path.empty())
        return usage("log needs --port PATH");
    std::optional<Family> family;
    if (familyText == "rtd")
        family = Family::Rtd;
    else if (familyText == "tc")
        family = Family::Tc;
    else if (!familyText.empty())
        return usage("--family is rtd or tc");
    cli::Rotation rotation;
    // --rotate needs --csv, but a malformed value is reported before that check.
    if (!rotateText.empty()) {
        const auto parsed = cli::parseRotation(QString::fromStdString(rotateText));
        if (!parsed)
            return usage("--rotate is daily or a size such as 10M (K, M, G)");
        if (csvPath.empty())
            return usage("--rotate needs --csv FILE");
        rotation = *parsed;
    }

    auto port = cli::openPort(path, err);
    if (!port)
        return cli::ExitFailure;

    // The loop exists before identify, so the termination handler is already attached while the
    // probes run.
    QEventLoop loop;
    bool stopping = false;
    QString error;
    // If the handler cannot be installed, the run goes on with a warning.
    if (!monitoring::onTerminationRequest(&loop, [&] {
            stopping = true;
            loop.exit();
        }, &error))
        err << "meterctl: SIGTERM and SIGINT cannot end the recording cleanly: " << error.toStdString() << "\n";

    const auto found = identify(*port, family, stopping, path, err);
    // No meter means the run was asked to end during the search, which counts as a normal exit.
    if (!found)
        return cli::ExitOk;
    // The port is closed after the probes, before the meter object is given it.
    port->close();

    QString meterId = publishing.settings.meterId;
    // Without --meter-id, the id is made from the model and the port path.
    if (meterId.isEmpty())
        meterId = monitoring::defaultMeterId(QString::number(found->model), QString::fromStdString(path));

    // Publishing runs beside the recording: its queue takes each reading at
    // once, whatever the broker does.
    monitoring::Publisher publisher;
    if (publishing.settings.enabled()) {
        monitoring::PublishSettings settings = publishing.settings;
        settings.meterId = meterId;
        // Without --mqtt-queue, the queue folder is one per meter id under dataFolder.
        if (settings.queueDir.isEmpty())
            settings.queueDir = monitoring::defaultQueueFolder(dataFolder(), meterId);
        QObject::connect(&publisher, &monitoring::Publisher::statusChanged, &loop,
                         [&](const QString& text) { err << "meterctl: " << text.toStdString() << "\n"; });
        const QString why = publisher.start(settings);
        // A publisher that cannot start ends the run before any reading is taken.
        if (!why.isEmpty()) {
            err << "meterctl: " << why.toStdString() << "\n";
            return cli::ExitFailure;
        }
    }

    serial::SystemClock clock;
    serial::PumpingWait delay;
    const auto meter = cli::HeadlessMeter::create(found->family, found->model, *port, clock, delay,
                                                  [] { return QDateTime::currentDateTime(); });

    std::unique_ptr<cli::LogFile> file;
    // With --csv the file gets the header; otherwise the header goes to standard output, flushed,
    // before the first reading.
    if (!csvPath.empty())
        file = std::make_unique<cli::LogFile>(QString::fromStdString(csvPath), rotation, cli::logCsvHeader());
    else
        out << cli::logCsvHeader().constData() << std::flush;

    int exitCode = cli::ExitOk;
    QObject::connect(meter.get(), &cli::HeadlessMeter::reading, &loop, [&](const cli::LogReading& reading) {
        // After a write failure, readings still arriving are ignored until the loop ends.
        if (exitCode != cli::ExitOk)
            return;
        // Each channel of the reading is published separately, before the CSV line is written.
        if (publishing.settings.enabled())
            for (const auto& [channel, value] : reading.channels)
                publisher.publishReading(channel, reading.time, value, reading.status,
                                         QString::number(reading.model));
        const QByteArray line = cli::logCsvLine(reading, meterId);
        QString why;
        if (file) {
            // A successful append returns here; a failure falls through, with why filled in by the
            // file.
            if (file->append(reading.time, line, &why))
                return;
        } else {
            out.write(line.constData(), line.size());
            out.flush();
            if (out)
                return;
            why = QStringLiteral("cannot write the standard output");
        }
        err << "meterctl: " << why.toStdString() << "\n";
        // A failed write sets the exit code, the stop flag and the loop exit together, so the run
        // ends with ExitFailure.
        exitCode = cli::ExitFailure;
        stopping = true;
        loop.exit();
    });
    QObject::connect(meter.get(), &cli::HeadlessMeter::connectedChanged, &loop, [&](bool connected) {
        if (publishing.settings.enabled())
            publisher.setMeterOnline(connected);
        if (connected)
            err << "meterctl: meter " << meter->model() << " connected on " << path << "\n";
        else
            err << "meterctl: the meter on " << path << " sent no frame for 5 seconds; waiting for it\n";
    });
    QObject::connect(port.get(), &serial::SerialPort::errorOccurred, &loop,
                     [&](const QString& message) { err << "meterctl: " << message.toStdString() << "\n"; });
    // The link logic reopens the port by itself; these lines only tell.
    bool portOpen = true;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        // Only changes are reported, and with looks kPortLookMs apart, a close is told within
        // about a second.
        if (port->isOpen() == portOpen)
            return;
        portOpen = port->isOpen();
        if (portOpen)
            err << "meterctl: " << path << " open again\n";
        else
            err << "meterctl: " << path << " closed; waiting for it to come back\n";
    });

    meter->start();
    look.start(kPortLookMs);
    // A loop.exit made during identification, before exec, would not stop exec, so a stop already
    // requested is checked here.
    if (!stopping)
        loop.exec();
    look.stop();
    // The orderly end closes the link: no status line, no row after this.
    QObject::disconnect(meter.get(), nullptr, &loop, nullptr);
    meter->stop();
    // The file is closed after the meter has stopped, so no line can arrive after the close.
    if (file)
        file->close();
    if (publishing.settings.enabled()) {
        // "offline" goes out (bounded by the publisher) before the end.
        QEventLoop ending;
        QObject::connect(&publisher, &monitoring::Publisher::stopped, &ending, &QEventLoop::quit);
        publisher.stop();
        // ending.exec runs only while the publisher has not yet stopped, so a stop that already
        // finished inside stop() is not waited for.
        if (publisher.state() != monitoring::Publisher::State::Stopped)
            ending.exec();
    }
    return exitCode;
}

const cli::RegisterCommand registration{cli::Command{
    "log", kUsage,
    "record one meter until SIGTERM or SIGINT: identify it (both families are tried unless --family says), start "
    "its readings, reconnect by itself after a quiet line or an unplugged adapter, and write one CSV line per "
    "reading (time,meter,model,T1,T2,unit,status) to standard output or to --csv FILE, with a new file each "
    "day (--rotate daily: FILE-YYYY-MM-DD) or at a size (--rotate 10M: FILE, FILE.1, FILE.2, ...); the meter id "
    "defaults to MODEL-PORTNAME; with --mqtt each reading is also published to an MQTT broker (QoS 1, kept in an "
    "on-disk queue while the broker is away); link status goes to standard error",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runLog(args, out, err); }}};

} // namespace
