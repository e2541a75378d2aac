#pragma once
// Waits for a serial device to come back after it went away (an adapter
// pulled out and plugged in again), without polling: the folders on the way
// to each path are watched (inotify on Linux), nearest existing one first,
// because /dev/serial/by-id itself goes away with the last USB adapter.

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QStringList>

namespace serial {

class DeviceWatch : public QObject {
    Q_OBJECT
public:
    explicit DeviceWatch(QObject* parent = nullptr);

    // Watches until stop(); paths in order of preference (a by-id link first,
    // then the device name).  present() is emitted whenever one of them may
    // have appeared; it is not emitted for what is there already.
    void watch(const QStringList& paths);
    void stop();
    bool watching() const { return !m_paths.isEmpty(); }
    const QStringList& paths() const { return m_paths; }

    // The first of the paths that is there now (a link only when its target
    // is), or empty.  A pseudo-terminal counts only through a link made since
    // watch(): its number may have gone to another program's terminal.
    QString presentPath() const;

    // The folders being watched (for tests).
    QStringList watchedFolders() const { return m_watcher.directories(); }

signals:
    void present(const QString& path);

private:
    void rearm();
    void onChange();

    QFileSystemWatcher m_watcher;
    QStringList m_paths;
    QList<quint64> m_linksAtStart;   // linkIdentity of each path when watch() began
};

} // namespace serial
