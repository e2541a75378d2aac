#pragma once
// A USB serial adapter that a test can pull out and plug in again: metersim
// behind a fixed symlink.  Pulling ends metersim (its pseudo-terminal hangs
// up and its link goes, as udev removes an unplugged adapter's by-id link);
// plugging in starts a new metersim on a new pseudo-terminal behind the same
// link.  (A link left dangling by a killed metersim is the serial tests'
// case: the new pseudo-terminal often gets the old number, and only a link
// made anew may count as the device coming back.)

#include "tests/support/line_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace test_support {

class VirtualAdapter {
public:
    VirtualAdapter(QString metersim, QString link, QStringList args)
        : m_metersim(std::move(metersim))
        , m_link(std::move(link))
        , m_args(std::move(args))
    {
    }

    const QString& link() const { return m_link; }
    // The pseudo-terminal of the current metersim.
    const QString& device() const { return m_device; }

    // True once metersim runs and its link is in place.
    bool plugIn()
    {
        m_sim = std::make_unique<LineProcess>(m_metersim, m_args + QStringList{"--link", m_link});
        QProcess& p = m_sim->process();
        p.setReadChannel(QProcess::StandardOutput);
        if (!p.waitForReadyRead(5000))
            return false;
        m_device = QString::fromLocal8Bit(p.readLine()).trimmed();
        return !m_device.isEmpty();
    }

    bool pull()
    {
        if (!m_sim)
            return false;
        m_sim->process().terminate();
        const bool gone = m_sim->process().waitForFinished(5000);
        m_sim.reset();
        return gone;
    }

private:
    QString m_metersim;
    QString m_link;
    QStringList m_args;
    QString m_device;
    std::unique_ptr<LineProcess> m_sim;
};

// Plugs the adapter in again and checks that app links again (a line that
// matches connected) and records on: its next row (row's first capture is
// the number) follows the last one it logged before the link came back.
// Prints how long both took.
inline void expectRecordingGoesOnAfterPlugIn(VirtualAdapter& adapter, LineProcess& app,
                                             const QRegularExpression& connected, const QRegularExpression& row,
                                             int rowWaitMs)
{
    QElapsedTimer back;
    ASSERT_TRUE(adapter.plugIn());
    back.start();
    // Within 3 s on an idle machine; the slack is for a loaded one.
    ASSERT_FALSE(app.waitForLine(connected, 6000).isEmpty()) << app.seen().toStdString();
    const qint64 connectedAfter = back.elapsed();
    // A tick that loses the link may still record: the last row is the last
    // one logged, whenever its line was read.
    int lastRow = 0;
    for (const QString& line : app.seen().split('\n'))
        if (const auto m = row.match(line); m.hasMatch())
            lastRow = m.captured(1).toInt();
    const QString next = app.waitForLine(row, rowWaitMs);
    ASSERT_FALSE(next.isEmpty()) << app.seen().toStdString();
    std::printf("device back: connected after %lld ms, recording after %lld ms\n",
                static_cast<long long>(connectedAfter), static_cast<long long>(back.elapsed()));
    EXPECT_EQ(row.match(next).captured(1).toInt(), lastRow + 1) << app.seen().toStdString();
}

} // namespace test_support
