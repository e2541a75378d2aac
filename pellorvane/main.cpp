// Pellorvane: the thermocouple meters' program.  One GUI thread; the link
// logic and the recording are made here, the windows by Program.

#include "files/data_folder.h"
#include "files/journal.h"
#include "files/pellorvane_settings.h"
#include "monitoring/monitor.h"
#include "monitoring/mqtt_options.h"
#include "monitoring/options.h"
#include "monitoring/publishing_session.h"
#include "pellorvane/logic/link_controller.h"
#include "monitoring/termination.h"
#include "pellorvane/windows/program.h"
#include "pellorvane/logic/recording.h"
#include "pellorvane/logic/settings.h"
#include "pellorvane/logic/single_instance.h"
#include "serial/clock.h"
#include "serial/port_list.h"
#include "serial/qt_serial_port.h"
#include "simulator/demo_meter.h"
#include "ui_common/journal_offer.h"
#include "ui_common/platform_messages.h"
#include "ui_common/program_icon.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>

#ifndef METER_VERSION
// Used by --version when the build does not define METER_VERSION.
#define METER_VERSION "0.0.0"
#endif

namespace {

// The options of this program in the usage text; usage() puts the monitoring and publishing
// options between this part and kUsageEnd.
const char kUsageOptions[] =
    "Usage: pellorvane [options]\n"
    "\n"
    "  --port PATH        offer exactly this serial device in the port list; repeat\n"
    "                     for more, in the order wanted (default: the system's ports)\n"
    "  --data-dir DIR     folder of the settings file Pellorvane.ini and of the lock\n"
    "                     that keeps a second program from using it, and of the\n"
    "                     journal (default: the per-user application data folder\n"
    "                     for an installed program; in the build tree the program's\n"
    "                     folder when writable)\n"
    "  --demo             run a virtual thermometer inside the program and put its\n"
    "                     port first in the port list\n"
    "  --demo-model N     the virtual thermometer's model, 520 to 523 (default 521)\n"
    "  --run              confirm a link test that found the meter, or start both\n"
    "                     recordings when the stored meter answers at start-up\n"
    "  --log-status       print link status changes, recorded table rows and graph\n"
    "                     points on standard error, one line each\n"
    "                     (\"pellorvane: status No Connection\",\n"
    "                     \"pellorvane: row 1<TAB>date<TAB>time<TAB>T1<TAB>...<TAB>\",\n"
    "                     \"pellorvane: point 0<TAB>hh:mm:ss<TAB>T1[<TAB>T2]\")\n"
    "  --restore-journal restore|save=FILE|discard\n"
    "                     answer the start-up question about the rows of a\n"
    "                     recording that ended unexpectedly (the journal in the\n"
    "                     data folder): put them back into the tabular window,\n"
    "                     save them as a text file, or throw them away (without\n"
    "                     this option the program asks; offscreen, where nobody\n"
    "                     can answer, it restores)\n";
const char kUsageEnd[] =
    "  --help             show this text\n"
    "  --version          show the program's version\n"
    "\n"
    "Qt's own options (for example -platform offscreen) are accepted as well.\n";

// The model of the virtual meter when --demo is given without --demo-model.
constexpr int kDefaultDemoModel = 521;
// Column where the description starts in the usage lines: two blanks, "--port PATH" (11
// characters) and eight blanks make 21, so the monitoring and publishing lines line up with
// kUsageOptions.
constexpr int kUsageColumn = 21;

// Built on each call; shown for --help and after every command-line error.
QString usage()
{
    return QString::fromLatin1(kUsageOptions) + monitoring::monitoringUsage(monitoring::Program::Pellorvane, kUsageColumn)
        + QStringLiteral("\n") + monitoring::publishUsage(kUsageColumn) + QStringLiteral("\n")
        + QString::fromLatin1(kUsageEnd);
}


// Nobody can answer a message box on these platforms.
bool headless()
{
    // Only meaningful once QApplication exists, since the platform is chosen then.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

// Exit codes: 2 for a bad command line, 1 when the data folder or the virtual meter cannot be set
// up, 0 for --help, --version and a second instance; otherwise the event loop's result.
int main(int argc, char** argv)
{
    ui::quietPlatformNoise();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pellorvane"));
    QApplication::setWindowIcon(ui::programIcon(ui::ProgramIcon::Pellorvane));
    QGuiApplication::setDesktopFileName(QStringLiteral("pellorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METER_VERSION));

    QCommandLineParser parser;
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption demoOption(QStringLiteral("demo"));
    const QCommandLineOption demoModelOption(QStringLiteral("demo-model"), QString(), QStringLiteral("N"));
    const QCommandLineOption runOption(QStringLiteral("run"));
    const QCommandLineOption logOption(QStringLiteral("log-status"));
    const QCommandLineOption journalOption(QStringLiteral("restore-journal"), QString(), QStringLiteral("ANSWER"));
    const QCommandLineOption helpOption(QStringLiteral("help"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    parser.addOptions({portOption, dataDirOption, demoOption, demoModelOption, runOption, logOption, journalOption,
                       helpOption, versionOption});
    monitoring::addMonitoringOptions(parser);
    monitoring::addPublishOptions(parser);
    // A single dash before a word is read as a long option, so "-demo" means the same as "--demo".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse rather than process, so an unknown or malformed option is reported here with the usage
    // text and exit code 2.
    if (!parser.parse(monitoring::splitDiscoveryOption(QCoreApplication::arguments()))) {
        std::fprintf(stderr, "pellorvane: %s\n%s", qPrintable(parser.errorText()), qPrintable(usage()));
        return 2;
    }
    // The program takes no positional arguments; the first one found is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pellorvane: unexpected argument %s\n%s",
                     qPrintable(parser.positionalArguments().first()), qPrintable(usage()));
        return 2;
    }
    // Checked only after parsing succeeded, so --help next to an unknown option still fails with
    // code 2.
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(usage()), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("pellorvane %s\n", METER_VERSION);
        return 0;
    }
    int demoModel = kDefaultDemoModel;
    if (parser.isSet(demoModelOption)) {
        bool ok = false;
        // toInt fails on a text such as "52x", leaving ok false; a number outside the model range,
        // such as 524, is refused the same way.
        demoModel = parser.value(demoModelOption).toInt(&ok);
        if (!ok || demoModel < thermo::kFirstModel || demoModel > thermo::kLastModel) {
            std::fprintf(stderr, "pellorvane: --demo-model takes 520, 521, 522 or 523, not %s\n%s",
                         qPrintable(parser.value(demoModelOption)), qPrintable(usage()));
            return 2;
        }
    }

    // Left empty when the option is absent, which leaves the start-up question about the journal
    // to Program.
    std::optional<ui::JournalAnswer> journalAnswer;
    if (parser.isSet(journalOption)) {
        journalAnswer = ui::parseJournalAnswer(parser.value(journalOption));
        if (!journalAnswer) {
            std::fprintf(stderr, "pellorvane: --restore-journal takes restore, save=FILE or discard, not %s\n%s",
                         qPrintable(parser.value(journalOption)), qPrintable(usage()));
            return 2;
        }
    }

    // --data-dir wins over the default; mkpath succeeds when the folder already exists and creates
    // missing parent folders.
    QString dataDir = parser.isSet(dataDirOption) ? parser.value(dataDirOption) : files::defaultDataDir();
    if (!QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "pellorvane: cannot create the data folder %s\n", qPrintable(dataDir));
        return 1;
    }
    // Made absolute after creation, so the settings file, the lock, the journal and the monitor
    // all see one path whatever the working folder; a relative "data" becomes the working folder's
    // data.
    dataDir = QDir(dataDir).absolutePath();

    // The alarm and schedule options go on top of the stored settings, for this run only.
    files::FileSettingsStore store(files::FileSettingsStore::pathIn(dataDir));
    // Problems in the stored monitoring settings are printed but do not stop the program.
    pellorvane::Settings settings(store);
    for (const QString& problem : settings.monitoringProblems())
        std::fprintf(stderr, "pellorvane: settings: %s\n", qPrintable(problem));
    // Command-line alarms and schedule go over the stored ones; an error ends the run with code 2
    // before any lock is taken or window made.
    const monitoring::OptionsParse monitoringOptions = monitoring::readMonitoringOptions(
        parser, monitoring::Program::Pellorvane, settings.storedAlarms(), settings.storedSchedule());
    if (!monitoringOptions.ok()) {
        std::fprintf(stderr, "pellorvane: %s\n%s", qPrintable(monitoringOptions.error), qPrintable(usage()));
        return 2;
    }
    const monitoring::PublishParse publishOptions = monitoring::readPublishOptions(parser, settings.storedPublish());
    if (!publishOptions.ok()) {
        std::fprintf(stderr, "pellorvane: %s\n", qPrintable(publishOptions.error));
        return 2;
    }

    // One program per data folder; the second one says so and leaves without a window.
    pellorvane::SingleInstance instance;
    // Taken only after the command line has been validated, so a wrong option never touches the
    // lock; a second instance exits with 0, showing a message box only where someone can answer
    // it.
    if (!instance.acquire(dataDir)) {
        std::fprintf(stderr, "pellorvane: %s\n", pellorvane::kAlreadyRunning);
        if (!headless())
            QMessageBox::information(nullptr, QStringLiteral("Pellorvane"),
                                     QString::fromLatin1(pellorvane::kAlreadyRunning));
        return 0;
    }

    // Declared outside the block below so the virtual meter outlives the serial port that talks to
    // it.
    std::unique_ptr<sim::DemoMeter> demo;
    // The --port paths in the order given, or the system's ports when none is given.
    QList<serial::PortEntry> ports = serial::portList(parser.values(portOption));
    // --demo-model alone also starts the virtual meter.
    if (parser.isSet(demoOption) || parser.isSet(demoModelOption)) {
        demo = std::make_unique<sim::DemoMeter>(sim::DemoMeter::optionsFor(sim::Family::Thermocouple, demoModel));
        QString error;
        if (!demo->start(&error)) {
            std::fprintf(stderr, "pellorvane: %s\n", qPrintable(error));
            return 1;
        }
        // Prepended, so the virtual meter's port is the first entry in the list.
        ports = serial::portsFromPaths({demo->devicePath()}) + ports;
    }

    // Closing the windows does not end the program; only Program::ended leads to quit.
    app.setQuitOnLastWindowClosed(false);

    int result = 0;
    {
        // Everything in this block is destroyed in reverse order after the event loop returns:
        // Program first, then the objects it refers to.
        serial::QtSerialPort port;
        serial::SystemClock clock;
        serial::PumpingWait delay;
        const QLocale locale = QLocale::system();
        const auto& v = settings.values();
        // The recording takes its graph and list rates and its scale limits from the stored
        // settings; the scales are passed as double.
        pellorvane::Recording recording({v.GraphingRate, v.ListingRate, double(v.MaxScale), double(v.MinScale)},
                                        clock, locale, files::DateFormatText(locale));
        // Holds references to the port, clock, delay, settings and recording, all declared earlier
        // in the block so they outlive it.
        pellorvane::LinkController link(port, clock, delay, settings, recording, locale);
        link.setPorts(ports);

        // The journal's rows have one column fewer than the table's.
        files::RowJournal journal(QStringLiteral("pellorvane"), files::kPellorvaneTableColumns - 1);
        // The program still runs without a claimed journal; Program then gets a null journal below
        // and recorded rows are not kept.
        if (!journal.claim(dataDir))
            std::fprintf(stderr, "pellorvane: recorded rows are not kept in a journal: %s\n",
                         qPrintable(journal.errorString()));
        // Journal errors after start-up go to standard error only.
        journal.setErrorHandler([](const QString& error) {
            std::fprintf(stderr, "pellorvane: journal: %s\n", qPrintable(error));
        });
        // The --log-status flag is handed to the monitor as well as to Program.
        monitoring::Monitor monitor(monitoring::Program::Pellorvane, dataDir, parser.isSet(logOption));
        monitor.setAlarmSettings(monitoringOptions.options.alarms);
        monitor.setScheduleSettings(monitoringOptions.options.schedule);
        // Publishing starts with the meter id given, otherwise once the meter is identified.
        monitoring::PublishingSession publishing;
        publishing.start(publishOptions.settings, dataDir);
        // journal.claimed() decides between the journal and nullptr, so Program sees a journal
        // only when this process holds it.
        pellorvane::Program program({link, recording, settings, parser.isSet(logOption), parser.isSet(runOption),
                                     journal.claimed() ? &journal : nullptr, ui::presetJournalAnswer(journalAnswer),
                                     &monitor, monitoringOptions.options.scheduleGiven, &publishing});
        // Queued, so quit runs from the event loop after the code that emitted ended has returned.
        QObject::connect(&program, &pellorvane::Program::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);

        // SIGTERM and SIGINT end the program as its exit area does.
        QString error;
        // A failure to install the handler is reported and the program runs on without it.
        if (!monitoring::onTerminationRequest(&program, [&program] { program.ExitProgram(); }, &error))
            std::fprintf(stderr, "pellorvane: termination signals are not handled: %s\n", qPrintable(error));

        // Returns when the queued quit from Program::ended runs; its value becomes the exit code.
        result = app.exec();
        // "offline" goes out before the end (a bounded wait).
        publishing.stop();
    }
    // The meter thread ends after the port it serves has been closed.
    demo.reset();
    return result;
}
