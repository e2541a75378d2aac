#include "serial/device_watch.h"

#include "serial/port_access.h"

#include <QDir>
#include <QFileInfo>

namespace serial {

namespace {

// The nearest folder on the way to path that exists.
QString nearestExistingFolder(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

} // namespace

DeviceWatch::DeviceWatch(QObject* parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DeviceWatch::onChange);
}

void DeviceWatch::watch(const QStringList& paths)
{
    stop();
    for (const QString& path : paths) {
        if (!path.isEmpty() && !m_paths.contains(path)) {
            m_paths.append(path);
            m_linksAtStart.append(platform::linkIdentity(path));
        }
    }
    rearm();
}

void DeviceWatch::stop()
{
    m_paths.clear();
    m_linksAtStart.clear();
    const QStringList folders = m_watcher.directories();
    if (!folders.isEmpty())
        m_watcher.removePaths(folders);
}

QString DeviceWatch::presentPath() const
{
    for (qsizetype i = 0; i < m_paths.size(); ++i) {
        const QString& path = m_paths[i];
        // exists() follows a link: a dangling one is not a device.
        if (!QFileInfo::exists(path))
            continue;
        if (platform::isPseudoTerminal(path)) {
            const quint64 link = platform::linkIdentity(path);
            if (link == 0 || link == m_linksAtStart[i])
                continue;
        }
        return path;
    }
    return {};
}

void DeviceWatch::rearm()
{
    QStringList wanted;
    const QLatin1String terminals(kPseudoTerminalFolder);
    for (const QString& path : m_paths) {
        // A terminal's name never brings the device back; the folder of all
        // terminals would wake the watch for every one opened.
        if (!path.startsWith(terminals))
            wanted.append(nearestExistingFolder(path));
        // A link that stays while its device goes (a metersim killed hard, a
        // stale by-id link): the device's own folder tells when it is back.
        const QFileInfo info(path);
        if (info.isSymLink() && !info.symLinkTarget().startsWith(terminals))
            wanted.append(nearestExistingFolder(info.symLinkTarget()));
    }
    wanted.removeAll(QString());
    wanted.removeDuplicates();
    const QStringList current = m_watcher.directories();
    for (const QString& folder : current) {
        if (!wanted.contains(folder))
            m_watcher.removePath(folder);
    }
    for (const QString& folder : wanted) {
        if (!current.contains(folder))
            m_watcher.addPath(folder);
    }
}

void DeviceWatch::onChange()
{
    if (m_paths.isEmpty())
        return;
    // Folders on the way may have come or gone.
    rearm();
    const QString path = presentPath();
    if (!path.isEmpty())
        emit present(path);
}

} // namespace serial
