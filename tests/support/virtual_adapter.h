#pragma once
// A USB serial adapter that a test can pull out and plug in again: metersim
// behind a fixed symlink.  Pulling ends metersim (its pseudo-terminal hangs
// up and its link goes, as udev removes an unplugged adapter's by-id link);
// plugging in starts a new metersim on a new pseudo-terminal behind the same
// link.  (A link left dangling by a killed metersim is the serial tests'
// case: the new pseudo-terminal often gets the old number, and only a link
// made anew may count as the device coming back.)

#include "tests/support/line_process.h"

#include <QString>
#include <QStringList>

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

} // namespace test_support
