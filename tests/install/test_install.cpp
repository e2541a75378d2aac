// `cmake --install` of the build tree into a temporary prefix: the files a
// desktop expects are there, the menu entries are valid, and the installed
// programs keep their data in the per-user folder, never beside themselves.
#include "files/graph_file.h"
#include "tests/support/line_process.h"
#include "ui_common/chart.h"
#include "ui_common/chart_preset.h"
#include "ui_common/program_icon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Installed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(METER_CMAKE_COMMAND),
                      {"--install", qEnvironmentVariable("METER_BUILD_DIR"), "--prefix", m_prefix.path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }

    QString path(const QString& relative) const { return QDir(m_prefix.path()).filePath(relative); }

    // Every file under the prefix with its size and time, to see that a run changed nothing there.
    QStringList snapshot() const
    {
        QStringList files;
        QDirIterator it(m_prefix.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            files << QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch());
        }
        files.sort();
        return files;
    }

    QTemporaryDir m_prefix;
};

// Offscreen, with a home and XDG folders of its own.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.filePath("home"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    return env;
}

// The installed program, started in an isolated environment until `ready`
// shows on standard error, then ended with SIGTERM.
void runInstalled(const QString& program, const QStringList& args, const QString& ready, const QTemporaryDir& home)
{
    test_support::LineProcess app(program, args, isolatedEnvironment(home));
    app.process().setReadChannel(QProcess::StandardError);
    ASSERT_EQ(app.process().state(), QProcess::Running) << program.toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression(ready), 30000).isEmpty()) << app.seen().toStdString();
    EXPECT_TRUE(app.endCleanly(15000)) << app.seen().toStdString();
}

// A command run to its end; exitCode -1 when it did not start or end in time.
struct Finished {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Finished runToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                  int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Finished finished;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        finished.err = (program + " did not run to its end: " + process.errorString()).toUtf8();
        return finished;
    }
    finished.exitCode = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

// The long options that a help text or a manual page's roff source names.
QSet<QString> longOptions(QString text)
{
    text.remove(QRegularExpression(R"(\\f[BIRP]|\\[,/%&])")).replace(QLatin1String("\\-"), QLatin1String("-"));
    QSet<QString> options;
    QRegularExpressionMatchIterator it = QRegularExpression(R"((?<![\w-])--[a-z0-9][a-z0-9-]*)").globalMatch(text);
    while (it.hasNext())
        options.insert(it.next().captured(0));
    return options;
}

std::string sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list.join(' ').toStdString();
}

} // namespace

TEST_F(Installed, PutsProgramsHelpTemplateEntriesAndIconsWhereTheDesktopLooks)
{
    for (const char* program : {"bin/dk590", "bin/pellorvane", "bin/meterctl", "bin/metersim"}) {
        SCOPED_TRACE(program);
        EXPECT_TRUE(QFileInfo(path(program)).isExecutable());
    }
    for (const char* file : {"share/dk590/DK590Help.htm", "share/pellorvane/PellorVane.htm"})
        EXPECT_GT(QFileInfo(path(file)).size(), 0) << file;

    // The default template is a graph file the chart takes.
    const files::GraphReadResult graph = files::ReadGraphFile(path("share/dk590/template/graph.ghf"));
    ASSERT_TRUE(graph.ok()) << graph.error.toStdString();
    ui::Chart chart;
    QString why;
    EXPECT_TRUE(chart.restoreState(graph.state, &why)) << why.toStdString();

    // One PNG per size and program, of that size, and the two programs told apart.
    for (const int size : ui::kProgramIconSizes) {
        SCOPED_TRACE(size);
        const QString folder = QStringLiteral("share/icons/hicolor/%1x%1/apps/").arg(size);
        const QImage dk590(path(folder + "dk590.png"));
        const QImage pellorvane(path(folder + "pellorvane.png"));
        EXPECT_EQ(dk590.size(), QSize(size, size));
        EXPECT_EQ(pellorvane.size(), QSize(size, size));
        EXPECT_TRUE(dk590.hasAlphaChannel());
        EXPECT_NE(dk590.convertToFormat(QImage::Format_ARGB32), pellorvane.convertToFormat(QImage::Format_ARGB32));
    }

    // Valid entries that start the installed programs with their icons.
    for (const QString program : {"dk590", "pellorvane"}) {
        SCOPED_TRACE(program.toStdString());
        const QString entry = path("share/applications/" + program + ".desktop");
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) is missing";
        // Hints count too: a clean entry prints nothing.
        const QByteArray complaints = validate.readAll().trimmed();
        EXPECT_EQ(validate.exitCode(), 0) << complaints.toStdString();
        EXPECT_EQ(complaints, QByteArray());
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        const QString exec = QRegularExpression("^Exec=(\\S+)", QRegularExpression::MultilineOption).match(text).captured(1);
        EXPECT_TRUE(QFileInfo(path("bin/" + exec)).isExecutable()) << exec.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression("^Icon=" + program + "$", QRegularExpression::MultilineOption)));
    }
}

TEST_F(Installed, Dk590KeepsItsDataInTheUserFolderAndCopiesTheDefaultTemplate)
{
    // A shipped template that the program's own first template could not be:
    // only a copy of it can match it afterwards.
    ui::Chart marked;
    marked.setPlottingMethod(ui::PlottingMethod::Line);
    marked.setMainTitle(QStringLiteral("shipped"));
    const QString shipped = path("share/dk590/template/graph.ghf");
    ASSERT_EQ(files::WriteGraphFile(shipped, marked.saveState()), QString());
    QFile shippedFile(shipped);
    ASSERT_TRUE(shippedFile.open(QIODevice::ReadOnly));
    const QByteArray shippedBytes = shippedFile.readAll();
    const QStringList before = snapshot();

    QTemporaryDir home;
    runInstalled(path("bin/dk590"), {"--demo", "--log-status"}, "^dk590: status 1 On Connection$", home);

    const QDir data(home.filePath("data/DK590"));
    EXPECT_TRUE(data.exists("dk590.INI")) << data.path().toStdString();
    QFile copied(data.filePath("template/graph.ghf"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), shippedBytes);
    EXPECT_TRUE(copied.permissions() & QFileDevice::WriteOwner);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Installed, PellorvaneKeepsItsDataInTheUserFolder)
{
    const QStringList before = snapshot();
    QTemporaryDir home;
    runInstalled(path("bin/pellorvane"), {"--demo", "--run", "--log-status"},
                 "^pellorvane: status Thermometer is connected at ", home);

    const QDir data(home.filePath("data/Pellorvane"));
    EXPECT_TRUE(data.exists("Pellorvane.ini")) << data.path().toStdString();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Installed, ManualPagesRenderCleanlyAndDescribeEveryOption)
{
    QTemporaryDir home;
    QProcessEnvironment env = isolatedEnvironment(home);
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    for (const QString program : {"dk590", "pellorvane", "meterctl", "metersim"}) {
        SCOPED_TRACE(program.toStdString());
        const QString page = path("share/man/man1/" + program + ".1.gz");
        ASSERT_TRUE(QFileInfo::exists(page));

        // What `man` shows, with groff's warnings about the page on standard error.
        const Finished shown = runToEnd("man", {"--warnings", "-l", page}, env);
        EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
        EXPECT_EQ(shown.err, QByteArray());
        EXPECT_TRUE(shown.out.startsWith(program.toUpper().toUtf8() + "(1)")) << shown.out.left(200).toStdString();

        // The page keeps up with the program: each option it offers is described,
        // and the page describes none it lacks (the examples also show other programs).
        const Finished source = runToEnd("gzip", {"-dc", page}, env);
        ASSERT_EQ(source.exitCode, 0) << source.err.toStdString();
        const Finished help = runToEnd(path("bin/" + program), {"--help"}, env);
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        const QSet<QString> offered = longOptions(QString::fromUtf8(help.out));
        const QString roff = QString::fromUtf8(source.out);
        const QRegularExpression examples(
            R"(^\.SH "?EXAMPLES"?$.*?(?=^\.SH |\z))",
            QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
        ASSERT_TRUE(roff.contains(examples));
        const QSet<QString> described = longOptions(QString(roff).remove(examples));
        EXPECT_GE(offered.size(), 3) << sorted(offered);
        EXPECT_EQ(sorted(offered - described), "");
        EXPECT_EQ(sorted(described - offered - QSet<QString>{"--help", "--version"}), "");
    }
}

TEST_F(Installed, MetainfoIsValidAndNamesThisReleaseAndTheInstalledPrograms)
{
    // Checks each metainfo file and the menu entry it launches.  The ids are the
    // menu entries' names, which the programs give the desktop as their own:
    // AppStream's advice to use reverse domain names is taken as a hint.
    const Finished validated =
        runToEnd("appstreamcli",
                 {"validate-tree", "--no-net", "--override=cid-desktopapp-is-not-rdns=info", m_prefix.path()},
                 QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(validated.exitCode, 0) << "appstreamcli (appstream): " << validated.out.toStdString()
                                     << validated.err.toStdString();

    for (const QString program : {"dk590", "pellorvane"}) {
        SCOPED_TRACE(program.toStdString());
        QFile file(path("share/metainfo/" + program + ".metainfo.xml"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(validated.out.contains((program + ".metainfo.xml").toUtf8()));
        EXPECT_EQ(QRegularExpression(R"re(<release version="([^"]+)")re").match(text).captured(1), METER_VERSION);
        const QString binary = QRegularExpression("<binary>([^<]+)</binary>").match(text).captured(1);
        EXPECT_EQ(binary, program);
        EXPECT_TRUE(QFileInfo(path("bin/" + binary)).isExecutable());
    }

    const Finished changelog = runToEnd("gzip", {"-dc", path("share/doc/thermometers/changelog.gz")},
                                        QProcessEnvironment::systemEnvironment());
    EXPECT_TRUE(changelog.out.startsWith("thermometers (" METER_VERSION ") ")) << changelog.out.left(200).toStdString();
}

// The Debian package of the build tree, checked as Debian checks packages.
// Tags of the info level stay (see the README's install section).
TEST(DebianPackage, HasNoLintianErrorsOrWarnings)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString config = qEnvironmentVariable("METER_BUILD_DIR") + "/CPackConfig.cmake";
    const Finished packed =
        runToEnd(QStringLiteral(METER_CPACK_COMMAND), {"-G", "DEB", "--config", config, "-B", out.path()}, env, 180000);
    ASSERT_EQ(packed.exitCode, 0) << packed.out.toStdString() << packed.err.toStdString();
    const QStringList packages = QDir(out.path()).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(packages.size(), 1) << packages.join(' ').toStdString();

    const QStringList lintianArgs{"--allow-root", "--fail-on", "error,warning", "--tag-display-limit", "0",
                                  out.filePath(packages.first())};
    const Finished checked = runToEnd("lintian", lintianArgs, env, 180000);
    EXPECT_EQ(checked.exitCode, 0) << "lintian: " << checked.out.toStdString() << checked.err.toStdString();
}

// The logger service as the package installs it (prefix /usr), checked by
// systemd itself: the keys, the instance's command and the program it runs.
TEST(SystemdUnit, LoggerServiceTemplatePassesSystemdAnalyzeVerify)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", root.path());
    const Finished installed = runToEnd(QStringLiteral(METER_CMAKE_COMMAND),
                                        {"--install", qEnvironmentVariable("METER_BUILD_DIR"), "--prefix", "/usr"},
                                        env, 120000);
    ASSERT_EQ(installed.exitCode, 0) << installed.out.toStdString() << installed.err.toStdString();
    ASSERT_TRUE(QFileInfo::exists(root.filePath("usr/lib/systemd/system/meterctl-log@.service")));

    // Only this unit is in the root: the targets it names are the host's
    // business (--recursive-errors=no), its man page is not installed there.
    for (const char* instance : {"meterctl-log@ttyUSB0.service",
                                 "meterctl-log@serial-by\\x2did-usb-FTDI_FT232R-if00-port0.service"}) {
        SCOPED_TRACE(instance);
        const Finished verified = runToEnd("systemd-analyze",
                                           {"verify", "--root=" + root.path(), "--man=no", "--recursive-errors=no",
                                            QString::fromLatin1(instance)},
                                           QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(verified.exitCode, 0) << verified.out.toStdString() << verified.err.toStdString();
        EXPECT_EQ(verified.out + verified.err, QByteArray());
    }
}
