#pragma once
// The serial port as the programs use it: one device path, 9600 baud 8N1 without
// flow control, received bytes announced on the owning (GUI) thread.

#include "serial/port_access.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace serial {

class SerialPort : public QObject {
    Q_OBJECT
public:
    // Called on the owning thread whenever bytes arrived; it reads them itself
    // through bytesWaiting() and read().  It is only ever called from the event
    // loop, never from inside another call on the port.
    using ReceiveHandler = std::function<void()>;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    void setDevicePath(const QString& path) { m_devicePath = path; }
    QString devicePath() const { return m_devicePath; }

    // False when the port cannot be opened; errorString() tells why.  Opening an
    // open port reopens it.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Bytes received and not read yet (what the driver holds included).
    virtual qint64 bytesWaiting() = 0;
    // Up to n of the waiting bytes; fewer (or none) when fewer wait or on an error.
    virtual QByteArray read(qint64 n) = 0;
    // Queues the bytes for sending and returns at once; false on an error.
    virtual bool write(const QByteArray& bytes) = 0;
    // Discards what the driver has received and not yet handed over.
    virtual bool purgeReceive() = 0;
    // Blocks without dispatching events until new bytes arrive or msecs pass;
    // true when bytes arrived.  For exchanges that hold the thread on purpose.
    virtual bool waitForBytes(int msecs) = 0;

    void attachReceiveHandler(ReceiveHandler handler);
    void detachReceiveHandler();
    bool hasReceiveHandler() const { return static_cast<bool>(m_handler); }

    QString errorString() const { return m_errorString; }
    // Why the last open() failed (None after a successful one).
    OpenFailure openFailure() const { return m_openFailure; }
    // The system's words for the last failed open.
    QString openFailureText() const { return m_openFailureText; }

signals:
    // Any failure of the port.  Operations fail quietly (false, empty bytes);
    // this signal is the only report, never a message box.  When the device is
    // gone the port is already closed when this arrives.
    void errorOccurred(const QString& message);

protected:
    // For implementations: runs the attached handler, if any.
    void notifyReceived();
    void reportError(const QString& message);
    void setOpenFailure(OpenFailure failure, const QString& text = {})
    {
        m_openFailure = failure;
        m_openFailureText = text;
    }

private:
    QString m_devicePath;
    QString m_errorString;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_openFailureText;
    ReceiveHandler m_handler;
};

} // namespace serial
