// dk590 against metersim over a pseudo-terminal, in real time with bounded
// waits: it connects, records rows, loses the silent meter and finds it again.
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace {

QString buildDir()
{
    return qEnvironmentVariable("METER_BUILD_DIR");
}

// A process whose standard error is read line by line.
class Program {
public:
    Program(const QString& path, const QStringList& args)
    {
        m_process.setProgram(path);
        m_process.setArguments(args);
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QProcess& process() { return m_process; }

    // The first line from now on (or already read and not yet taken) that
    // matches; empty after timeoutMs.
    QString waitForLine(const QRegularExpression& pattern, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (!m_pending.isEmpty()) {
                const QString line = m_pending.takeFirst();
                m_seen << line;
                if (pattern.match(line).hasMatch())
                    return line;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 200)));
            while (m_process.canReadLine()) {
                QString line = QString::fromUtf8(m_process.readLine());
                // Only the line end: an empty status column ends in a tab.
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                m_pending << line;
            }
        }
    }
    QString seen() const { return m_seen.join('\n'); }

private:
    QProcess m_process;
    QStringList m_pending;
    QStringList m_seen;
};

} // namespace

TEST(Dk590EndToEnd, HelpAndVersion)
{
    QProcess p;
    p.start(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--help"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* option : {"--port", "--data-dir", "--demo", "--run", "--log-status", "--version"})
        EXPECT_TRUE(help.contains(option)) << option;

    p.start(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--bogus"});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
}

TEST(Dk590EndToEnd, RecordsLosesTheSilentMeterAndReconnects)
{
    QTemporaryDir dataDir;
    {
        QFile ini(dataDir.filePath("dk590.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[RealTime]\nSampling Rate=1\n");
    }
    Program sim(buildDir() + "/simulator/metersim",
                {"rtd", "--model", "590", "--frame-interval", "0.5", "--silent-for", "8:15"});
    sim.process().setReadChannel(QProcess::StandardOutput);
    ASSERT_TRUE(sim.process().waitForReadyRead(5000));
    const QString pty = QString::fromLocal8Bit(sim.process().readLine()).trimmed();
    ASSERT_FALSE(pty.isEmpty());

    Program app(buildDir() + "/dk590/dk590", {"-platform", "offscreen", "--port", pty, "--data-dir", dataDir.path(),
                                              "--run", "--log-status"});
    app.process().setReadChannel(QProcess::StandardError);

    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 0 " + QRegularExpression::escape(pty) + "$"), 10000)
                     .isEmpty())
        << app.seen().toStdString();
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 On Connection$"), 5000).isEmpty())
        << app.seen().toStdString();

    // Rows at one a second, numbered from 1, with the simulated reading.
    const QRegularExpression row(R"(^dk590: row (\d+)\t[^\t]+\t\d\d:\d\d:\d\d\t(\d+\.\d\d)\tC\t.*$)");
    for (int expected = 1; expected <= 3; ++expected) {
        const QString line = app.waitForLine(row, 5000);
        ASSERT_FALSE(line.isEmpty()) << app.seen().toStdString();
        const auto m = row.match(line);
        EXPECT_EQ(m.captured(1).toInt(), expected);
        EXPECT_NEAR(m.captured(2).toDouble(), 23.45, 5.0);
    }

    // The meter falls silent at 8 s: five ticks later the link is lost ...
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 No Connection$"), 15000).isEmpty())
        << app.seen().toStdString();
    // ... and found again once it answers after 15 s.
    ASSERT_FALSE(app.waitForLine(QRegularExpression("^dk590: status 1 ON Connection$"), 15000).isEmpty())
        << app.seen().toStdString();
    const QString resumed = app.waitForLine(row, 5000);
    EXPECT_FALSE(resumed.isEmpty()) << app.seen().toStdString();

    // SIGTERM closes the program as its close button does: settings written.
    ::kill(static_cast<pid_t>(app.process().processId()), SIGTERM);
    ASSERT_TRUE(app.process().waitForFinished(8000));
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);
    QFile ini(dataDir.filePath("dk590.INI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("Sampling Rate=1")) << text.constData();
    EXPECT_TRUE(text.contains("Connected Port=0")) << text.constData();
    EXPECT_TRUE(QFile::exists(dataDir.filePath("template/graph.ghf")));
}
