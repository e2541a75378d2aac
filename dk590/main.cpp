// DK590: the RTD logger meter's program.  One GUI thread; the link logic, the
// sampling and the windows are made here and wired together by TfrmMain.

#include "dk590/logic/data_logger.h"
#include "dk590/windows/frm_about.h"
#include "dk590/windows/frm_main.h"
#include "dk590/logic/link_controller.h"
#include "dk590/logic/sampling.h"
#include "dk590/logic/settings_store.h"
#include "files/data_folder.h"
#include "files/dk590_settings.h"
#include "files/journal.h"
#include "monitoring/monitor.h"
#include "monitoring/mqtt_options.h"
#include "monitoring/options.h"
#include "monitoring/publishing_session.h"
#include "serial/clock.h"
#include "serial/port_list.h"
#include "serial/qt_serial_port.h"
#include "simulator/demo_meter.h"
#include "ui_common/journal_offer.h"
#include "ui_common/platform_messages.h"
#include "ui_common/program_icon.h"
#include "monitoring/termination.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <memory>
#include <optional>

#ifndef METER_VERSION
// Gives --version and the application version a value when the build does not define one.
#define METER_VERSION "0.0.0"
#endif

namespace {

// Holds only the program's own options; usage() puts the monitoring and publishing options between
// this text and kUsageTail.
const char kUsageHead[] =
    "Usage: dk590 [options]\n"
    "\n"
    "  --port PATH      offer exactly this serial device in the port list; repeat\n"
    "                   for more, in the order wanted (default: the system's ports)\n"
    "  --data-dir DIR   folder for the settings file, template/, temp/ and the\n"
    "                   journal (default: the per-user application data folder for\n"
    "                   an installed program; in the build tree the program's folder\n"
    "                   when writable)\n"
    "  --demo           run a virtual 590 meter inside the program and put its port\n"
    "                   first in the port list\n"
    "  --run            start recording (as the Run button does) as soon as the\n"
    "                   meter is found\n"
    "  --download       read the meter's logger memory (as the Data Logger button\n"
    "                   does) as soon as the meter is found\n"
    "  --log-status     print link status changes and recorded list rows on standard\n"
    "                   error, one line each (\"dk590: status 1 On Connection\",\n"
    "                   \"dk590: row 1<TAB>date<TAB>time<TAB>value<TAB>unit<TAB>status\"),\n"
    "                   and the data logger's downloads and data sets\n"
    "  --restore-journal restore|save=FILE|discard\n"
    "                   answer the start-up question about the rows of a recording\n"
    "                   that ended unexpectedly (the journal in the data folder):\n"
    "                   put them back into the real-time list, save them as a text\n"
    "                   file, or throw them away (without this option the program\n"
    "                   asks; offscreen, where nobody can answer, it restores)\n"
    "  --help           show this text\n"
    "  --version        show the program's version\n"
    "\n";

const char kUsageTail[] =
    "\n"
    "Qt's own options (for example -platform offscreen) are accepted as well.\n";

// The column where the descriptions of kUsageHead begin.
constexpr int kUsageColumn = 19;

// Built at run time because the monitoring and publishing texts come from their modules, laid out
// at kUsageColumn so their descriptions line up with the head's.
QString usage()
{
    return QString::fromLatin1(kUsageHead) + monitoring::monitoringUsage(monitoring::Program::Dk590, kUsageColumn)
        + QStringLiteral("\n") + monitoring::publishUsage(kUsageColumn) + QString::fromLatin1(kUsageTail);
}

void printUsage(FILE* stream)
{
    // toLocal8Bit converts the text to the console's encoding, and the temporary buffer lives
    // until fputs returns.
    std::fputs(usage().toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char** argv)
{
    ui::quietPlatformNoise();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("DK590"));
    QApplication::setWindowIcon(ui::programIcon(ui::ProgramIcon::Dk590));
    QGuiApplication::setDesktopFileName(QStringLiteral("dk590"));
    QCoreApplication::setApplicationVersion(QStringLiteral(METER_VERSION));

    QCommandLineParser parser;
    // The empty descriptions are never shown, because --help prints usage() instead of the
    // parser's own help text.
    const QCommandLineOption portOption(QStringLiteral("port"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption demoOption(QStringLiteral("demo"));
    const QCommandLineOption logOption(QStringLiteral("log-status"));
    const QCommandLineOption runOption(QStringLiteral("run"));
    const QCommandLineOption downloadOption(QStringLiteral("download"));
    const QCommandLineOption journalOption(QStringLiteral("restore-journal"), QString(), QStringLiteral("ANSWER"));
    const QCommandLineOption helpOption(QStringLiteral("help"));
    const QCommandLineOption versionOption(QStringLiteral("version"));
    // --help and --version are plain options rather than addHelpOption and addVersionOption, so
    // the program prints its own texts and exit codes.
    parser.addOptions(
        {portOption, dataDirOption, demoOption, runOption, downloadOption, logOption, journalOption, helpOption,
         versionOption});
    monitoring::addMonitoringOptions(parser);
    monitoring::addPublishOptions(parser);
    // Single-dash words such as -platform are read as long options rather than as clusters of
    // one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse is used instead of process, so a bad option gives the error, the usage on standard
    // error and exit code 2 under the program's control.
    if (!parser.parse(monitoring::splitDiscoveryOption(QCoreApplication::arguments()))) {
        std::fprintf(stderr, "dk590: %s\n", qPrintable(parser.errorText()));
        printUsage(stderr);
        return 2;
    }
    // No positional arguments are accepted; only the first one is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "dk590: unexpected argument %s\n", qPrintable(parser.positionalArguments().first()));
        printUsage(stderr);
        return 2;
    }
    // Help is checked before version, so with both given only the usage is printed.
    if (parser.isSet(helpOption)) {
        printUsage(stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("dk590 %s\n", METER_VERSION);
        return 0;
    }

    // Stays empty without the option; presetJournalAnswer then passes no preset answer to the main
    // window.
    std::optional<ui::JournalAnswer> journalAnswer;
    if (parser.isSet(journalOption)) {
        journalAnswer = ui::parseJournalAnswer(parser.value(journalOption));
        if (!journalAnswer) {
            std::fprintf(stderr, "dk590: --restore-journal takes restore, save=FILE or discard, not %s\n",
                         qPrintable(parser.value(journalOption)));
            printUsage(stderr);
            return 2;
        }
    }

    QString dataDir = parser.isSet(dataDirOption) ? parser.value(dataDirOption) : files::defaultDataDir();
    // mkpath also succeeds when the folder already exists; the path is made absolute only after
    // that, so the later file paths do not depend on the working directory.
    if (!QDir().mkpath(dataDir)) {
        std::fprintf(stderr, "dk590: cannot create the data folder %s\n", qPrintable(dataDir));
        return 1;
    }
    dataDir = QDir(dataDir).absolutePath();

    // The settings file name depends on the executable's base name as well as on the data folder.
    const QString programName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    dk590::SettingsStore settings(files::dk590IniPath(dataDir, programName));
    // A load error and each unusable stored value are only reported; the run goes on with the
    // defaults the store took for them.
    if (!settings.loadError().isEmpty())
        std::fprintf(stderr, "dk590: %s\n", qPrintable(settings.loadError()));
    for (const QString& problem : settings.monitoringProblems())
        std::fprintf(stderr, "dk590: %s\n", qPrintable(problem));
    // The options change this run only: the store keeps what the file holds.
    const monitoring::OptionsParse options = monitoring::readMonitoringOptions(
        parser, monitoring::Program::Dk590, settings.storedAlarms(), settings.storedSchedule());
    // Bad monitoring or publishing options end the run with code 2, like a parse error, before any
    // port, window or demo meter is made.
    if (!options.ok()) {
        std::fprintf(stderr, "dk590: %s\n", qPrintable(options.error));
        return 2;
    }
    const monitoring::PublishParse publishOptions = monitoring::readPublishOptions(parser, settings.storedPublish());
    if (!publishOptions.ok()) {
        std::fprintf(stderr, "dk590: %s\n", qPrintable(publishOptions.error));
        return 2;
    }

    std::unique_ptr<sim::DemoMeter> demo;
    // The --port values, in the order given, replace the system's list; without any, the system's
    // ports are used.
    QList<serial::PortEntry> ports = serial::portList(parser.values(portOption));
    if (parser.isSet(demoOption)) {
        demo = std::make_unique<sim::DemoMeter>(sim::DemoMeter::optionsFor(sim::Family::Rtd, 590));
        QString error;
        if (!demo->start(&error)) {
            std::fprintf(stderr, "dk590: %s\n", qPrintable(error));
            return 1;
        }
        // The demo's device is prepended, so it comes before every other port in the list.
        ports = serial::portsFromPaths({demo->devicePath()}) + ports;
    }

    // SIGTERM and SIGINT close the program as its close button does; a
    // request that comes before the main window exists waits for the loop.
    QPointer<dk590::TfrmMain> mainWindow;
    QString terminationError;
    // The QPointer is null until frmMain exists and again after it is destroyed, so the handler
    // then closes nothing.
    if (!monitoring::onTerminationRequest(
            &app, [&mainWindow] { if (mainWindow) mainWindow->close(); }, &terminationError)) {
        std::fprintf(stderr, "dk590: %s\n", qPrintable(terminationError));
        return 1;
    }

    // The splash first, painted before anything else is made.
    auto* splash = new dk590::TfrmAbout(dk590::TfrmAbout::Mode::Splash);
    // The splash deletes itself when closed; frmMain receives it through setSplash below.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // Lets the splash paint before the slower construction that follows.
    QCoreApplication::processEvents();

    // These locals are destroyed in reverse order, so frmMain goes before dataLogger, link,
    // sampling and the port, clock and wait they hold references to.
    serial::QtSerialPort port;
    serial::SystemClock clock;
    serial::PumpingWait delay;
    // Sampling starts from the rate stored in the settings file.
    dk590::Sampling sampling(settings.values().samplingRate, clock, QLocale::system());
    dk590::LinkController link(port, clock, delay, settings, sampling);
    dk590::DataLogger dataLogger(port, clock, delay, link, dataDir);

    // Each running program on the data folder keeps a journal of its own.
    files::RowJournal journal(QStringLiteral("dk590"), files::kDk590ListColumns);
    // A journal that cannot be claimed only turns journalling off: frmMain then receives nullptr
    // instead of the journal.
    if (!journal.claim(dataDir))
        std::fprintf(stderr, "dk590: recorded rows are not kept in a journal: %s\n", qPrintable(journal.errorString()));
    // Later journal errors are reported on standard error only and do not stop the run.
    journal.setErrorHandler([](const QString& error) {
        std::fprintf(stderr, "dk590: journal: %s\n", qPrintable(error));
    });

    // The monitor gets this run's option values; the store keeps the stored ones, so nothing from
    // the command line reaches the file.
    monitoring::Monitor monitor(monitoring::Program::Dk590, dataDir, parser.isSet(logOption));
    monitor.setAlarmSettings(options.options.alarms);
    monitor.setScheduleSettings(options.options.schedule);

    // Publishing starts with the meter id given, otherwise once the meter is identified.
    monitoring::PublishingSession publishing;
    // Started before the main window exists, with the options laid over the stored publishing
    // values.
    publishing.start(publishOptions.settings, dataDir);

    // The --run, --download and --log-status flags and the preset journal answer are passed once
    // here; the window acts on them.
    dk590::TfrmMain frmMain({settings, sampling, link, dataLogger, dataDir, ports, parser.isSet(logOption),
                             parser.isSet(runOption), parser.isSet(downloadOption),
                             journal.claimed() ? &journal : nullptr, ui::presetJournalAnswer(journalAnswer), &monitor,
                             options.options.scheduleGiven, &publishing});
    frmMain.setSplash(splash);
    mainWindow = &frmMain;
    // The program ends only on frmMain's closed signal, so closing the splash or a child window
    // cannot end the event loop.
    app.setQuitOnLastWindowClosed(false);
    // Queued, so the loop quits only after frmMain's own close handling has returned.
    QObject::connect(&frmMain, &dk590::TfrmMain::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    frmMain.showMaximized();
    const int result = app.exec();
    // "offline" goes out before the end (a bounded wait).
    publishing.stop();
    // The meter thread ends before the port it serves goes away.
    demo.reset();
    // The remaining locals, frmMain first, are destroyed after this return in reverse order of
    // declaration.
    return result;
}
