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

// The installed program, started with a home and XDG folders of its own until
// `ready` shows on standard error, then ended with SIGTERM.
void runInstalled(const QString& program, const QStringList& args, const QString& ready, const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.filePath("home"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    test_support::LineProcess app(program, args, env);
    app.process().setReadChannel(QProcess::StandardError);
    ASSERT_EQ(app.process().state(), QProcess::Running) << program.toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression(ready), 30000).isEmpty()) << app.seen().toStdString();
    EXPECT_TRUE(app.endCleanly(15000)) << app.seen().toStdString();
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
