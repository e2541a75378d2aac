#pragma once
// A program under test whose output is read line by line, with bounded waits;
// killed when the test is done with it.

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <csignal>

#include <sys/types.h>

namespace test_support {

class LineProcess {
public:
    // An empty environment: the test's own.  MergedChannels: standard error
    // is read in the same lines as standard output.
    LineProcess(const QString& path, const QStringList& args, const QProcessEnvironment& environment = {},
                QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
    {
        m_process.setProcessChannelMode(channels);
        m_process.setProgram(path);
        m_process.setArguments(args);
        if (!environment.isEmpty())
            m_process.setProcessEnvironment(environment);
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~LineProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    LineProcess(const LineProcess&) = delete;
    LineProcess& operator=(const LineProcess&) = delete;

    QProcess& process() { return m_process; }

    // SIGTERM, as when the session ends it: true when the program then ended
    // by itself with exit code 0 within timeoutMs.
    bool endCleanly(int timeoutMs = 8000)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(timeoutMs) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }
    // SIGKILL, as a crash would end it: true when it is gone.
    bool killLikeACrash(int timeoutMs = 5000)
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        return m_process.waitForFinished(timeoutMs);
    }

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
                // Only the line end: an empty last column ends in a tab.
                while (line.endsWith('\n') || line.endsWith('\r'))
                    line.chop(1);
                m_pending << line;
            }
        }
    }
    // The lines not taken yet, including those still buffered from a process
    // that has ended; they count as taken.
    QStringList remainingLines()
    {
        while (m_process.canReadLine()) {
            QString line = QString::fromUtf8(m_process.readLine());
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            m_pending << line;
        }
        QStringList rest = m_pending;
        m_seen << rest;
        m_pending.clear();
        return rest;
    }
    // Every line taken so far, for failure messages.
    QString seen() const { return m_seen.join('\n'); }

private:
    QProcess m_process;
    QStringList m_pending;
    QStringList m_seen;
};

} // namespace test_support
