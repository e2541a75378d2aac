#include "serial/port_keeper.h"

#include "serial/port_list.h"
#include "serial/serial_port.h"

#include <QFileInfo>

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
}

void PortKeeper::keepOpen(bool wanted)
{
    m_wanted = wanted;
    if (!wanted) {
        m_watch.stop();
        return;
    }
    rememberPaths();
    if (m_port.isOpen()) {
        m_watch.stop();
        setFailure({});
    } else {
        m_watch.watch(m_paths);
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
    return away() && !m_watch.presentPath().isEmpty();
}

bool PortKeeper::reopen()
{
    if (!away())
        return m_port.isOpen();
    const QString path = m_watch.presentPath();
    if (path.isEmpty())
        return false;
    const QString before = m_port.devicePath();
    m_port.setDevicePath(path);
    if (!m_port.open()) {
        m_port.setDevicePath(before);
        noteOpenFailure();
        return false;
    }
    m_watch.stop();
    setFailure({});
    return true;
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
