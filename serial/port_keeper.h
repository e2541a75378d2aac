#pragma once
// Keeps the link's port open across an unplugged adapter.  The link says when
// it wants the port open; when the device goes away under it (the port closes
// itself on the error) or cannot be opened, the keeper watches the paths where
// the same adapter comes back (its /dev/serial/by-id links, then the device
// name) and tells the link, which reopens when its own state allows.
// When the port failed while its device stayed (an adapter that glitched, a
// pseudo-terminal still held by its meter), the same device is tried again
// after a back-off that grows while the reopened port keeps failing.

#include "serial/device_watch.h"
#include "serial/port_access.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace serial {

class SerialPort;

class PortKeeper : public QObject {
    Q_OBJECT
public:
    explicit PortKeeper(SerialPort& port, QObject* parent = nullptr);

    // From now on the link wants the port open at its current device path
    // (true), or it closes or lends it on purpose (false).
    void keepOpen(bool wanted);
    bool wanted() const { return m_wanted; }
    // Wanted and not open: the device is away.
    bool away() const;
    // Away, and something is at one of the remembered paths again.
    bool canReopen() const;
    // Opens the port where the device is back; true when it is open.  A
    // failure is kept for lastFailure() and the watch goes on.
    bool reopen();
    // Why the last open or reopen failed, for the user (empty: it did not).
    QString lastFailure() const { return m_lastFailure; }
    // Records a failed open of the port by the link itself.
    void noteOpenFailure();
    // Where the keeper looks (for tests and the status bar).
    QStringList paths() const { return m_paths; }
    const DeviceWatch& watch() const { return m_watch; }

    // The back-off after a failure of a device that stayed: the first wait,
    // the longest, and how long a reopened port must hold before the next
    // failure starts from the first wait again.
    void setRetryDelays(int firstMs, int maxMs, int steadyMs);
    // Milliseconds until the device that stayed is tried again; -1: none.
    int retryIn() const;

signals:
    // Away, and a device may be back: the link calls reopen() when it may.
    void deviceBack();
    // lastFailure() changed.
    void failureChanged(const QString& text);

private:
    void rememberPaths();
    void onPortError();
    void setFailure(const QString& text);
    void noteOpened();
    void scheduleRetry();
    void cancelRetry();
    bool retryReady() const;
    QString reopenPath() const;
    bool sameDeviceAsOpened() const;

    SerialPort& m_port;
    DeviceWatch m_watch;
    QStringList m_paths;
    QString m_lastFailure;
    bool m_wanted = false;

    // The device that was open, to tell it from another under the same name.
    QString m_openedPath;
    quint64 m_openedIdentity = 0;
    QElapsedTimer m_sinceOpened;
    QTimer m_retryTimer;
    bool m_retryDue = false;
    int m_retryDelayMs = 0;   // the last wait; 0: none yet
    int m_firstRetryMs = 500;
    int m_maxRetryMs = 8000;
    int m_steadyMs = 10000;
};

} // namespace serial
