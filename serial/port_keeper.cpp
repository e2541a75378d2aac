#include "serial/port_keeper.h"

#include "serial/port_list.h"
#include "serial/serial_port.h"

#include <QFileInfo>

#include <algorithm>

namespace serial {

PortKeeper::PortKeeper(SerialPort& port, QObject* parent)
    : QObject(parent)
    , m_port(port)
{
    connect(&m_port, &SerialPort::errorOccurred, this, &PortKeeper::onPortError);
    connect(&m_watch, &DeviceWatch::present, this, [this] {
        if (away())
            emit deviceBack();
    });
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        m_retryDue = true;
        if (retryReady())
            emit deviceBack();
    });
}

void PortKeeper::setRetryDelays(int firstMs, int maxMs, int steadyMs)
{
    m_firstRetryMs = firstMs;
    m_maxRetryMs = maxMs;
    m_steadyMs = steadyMs;
}

int PortKeeper::retryIn() const
{
    if (m_retryDue)
        return 0;
    return m_retryTimer.isActive() ? m_retryTimer.remainingTime() : -1;
}

void PortKeeper::keepOpen(bool wanted)
{
    m_wanted = wanted;
    if (!wanted) {
        m_watch.stop();
        cancelRetry();
        return;
    }
    rememberPaths();
    if (m_port.isOpen()) {
        m_watch.stop();
        cancelRetry();
        noteOpened();
        setFailure({});
    } else {
        m_watch.watch(m_paths);
        // Lent out when it failed, or failed to open: the device that stayed
        // is tried again as after any failure.
        if (!m_retryTimer.isActive() && sameDeviceAsOpened())
            scheduleRetry();
    }
}

void PortKeeper::rememberPaths()
{
    const QString path = m_port.devicePath();
    if (path.isEmpty()) {
        m_paths.clear();
        return;
    }
    // The adapter's by-id link names the adapter itself: after a replug it may
    // come back under another device name.  Only known while it is there.
    QStringList links = byIdLinks(path);
    if (links.isEmpty() && !m_paths.isEmpty() && m_paths.last() == path)
        return;
    // A pseudo-terminal named directly cannot come back: its number goes to
    // whichever program asks next.  Through a link it can (a virtual meter).
    if (!(platform::isPseudoTerminal(path) && !QFileInfo(path).isSymLink()))
        links.append(path);
    m_paths = links;
}

bool PortKeeper::away() const
{
    return m_wanted && !m_port.isOpen();
}

bool PortKeeper::canReopen() const
{
    return away() && !reopenPath().isEmpty();
}

QString PortKeeper::reopenPath() const
{
    // The device that failed and stayed waits for its turn; another one that
    // appeared meanwhile (the adapter replugged elsewhere) is taken at once.
    const QString present = m_watch.presentPath();
    if (!present.isEmpty()
        && !(m_retryTimer.isActive() && platform::deviceIdentity(present) == m_openedIdentity))
        return present;
    return retryReady() ? m_openedPath : QString();
}

bool PortKeeper::sameDeviceAsOpened() const
{
    return !m_openedPath.isEmpty() && m_openedIdentity != 0
        && platform::deviceIdentity(m_openedPath) == m_openedIdentity;
}

bool PortKeeper::retryReady() const
{
    return away() && m_retryDue && sameDeviceAsOpened();
}

bool PortKeeper::reopen()
{
    if (!away())
        return m_port.isOpen();
    const QString path = reopenPath();
    if (path.isEmpty())
        return false;
    const bool sameDevice = sameDeviceAsOpened() && platform::deviceIdentity(path) == m_openedIdentity;
    const QString before = m_port.devicePath();
    m_port.setDevicePath(path);
    if (!m_port.open()) {
        m_port.setDevicePath(before);
        noteOpenFailure();
        if (sameDevice)
            scheduleRetry();
        return false;
    }
    m_watch.stop();
    cancelRetry();
    noteOpened();
    setFailure({});
    return true;
}

void PortKeeper::noteOpened()
{
    m_openedPath = m_port.devicePath();
    m_openedIdentity = platform::deviceIdentity(m_openedPath);
    m_sinceOpened.start();
}

void PortKeeper::scheduleRetry()
{
    // A port that held for a while failed by chance: start the back-off over.
    // One that fails again soon after each reopen waits longer each time.
    const bool steady = m_sinceOpened.isValid() && m_sinceOpened.elapsed() >= m_steadyMs;
    m_retryDelayMs = (m_retryDelayMs == 0 || steady) ? m_firstRetryMs : std::min(m_retryDelayMs * 2, m_maxRetryMs);
    m_sinceOpened.invalidate();
    m_retryDue = false;
    m_retryTimer.start(m_retryDelayMs);
}

void PortKeeper::cancelRetry()
{
    m_retryTimer.stop();
    m_retryDue = false;
}

void PortKeeper::noteOpenFailure()
{
    setFailure(explainOpenFailure(m_port.devicePath(), m_port.openFailure(), m_port.openFailureText()));
    if (m_wanted && !m_watch.watching())
        m_watch.watch(m_paths);
}

void PortKeeper::onPortError()
{
    if (m_wanted && !m_port.isOpen() && !m_watch.watching()) {
        const QString path = m_port.devicePath();
        setFailure(QFileInfo::exists(path) ? QStringLiteral("The connection to %1 was lost.").arg(path)
                                           : explainOpenFailure(path, OpenFailure::NotFound));
        m_watch.watch(m_paths);
        // Still the device that was open: it is tried again by itself.
        if (path == m_openedPath && sameDeviceAsOpened())
            scheduleRetry();
    }
}

void PortKeeper::setFailure(const QString& text)
{
    if (text == m_lastFailure)
        return;
    m_lastFailure = text;
    emit failureChanged(text);
}

} // namespace serial
