#include "serial/qt_serial_port.h"

#include <QLoggingCategory>

namespace serial {

Q_LOGGING_CATEGORY(lcSerialPort, "meter.serial", QtWarningMsg)

namespace {
constexpr qint32 kBaudRate = 9600;

// The failures that may mean the device is gone; the others (a setting the
// device refuses, a port not open) say nothing about the line.
bool lineFailure(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::WriteError
        || error == QSerialPort::ResourceError || error == QSerialPort::UnknownError;
}
}

QtSerialPort::QtSerialPort(QObject* parent)
    : SerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &QtSerialPort::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
}

QtSerialPort::~QtSerialPort()
{
    detachReceiveHandler();
    if (m_port.isOpen())
        m_port.close();
}

void QtSerialPort::onReadyRead()
{
    m_judge.bytesArrived();
    // QSerialPort also emits readyRead from inside waitForReadyRead(), which
    // bytesWaiting() and read() call; the handler would then run nested in
    // whatever asked.  Hand it to the event loop, once however often it fires.
    if (m_notifyQueued)
        return;
    m_notifyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyQueued = false;
            if (m_port.isOpen())
                notifyReceived();
        },
        Qt::QueuedConnection);
}

bool QtSerialPort::applyLineSettings()
{
    bool ok = m_port.setBaudRate(kBaudRate);
    ok = m_port.setDataBits(QSerialPort::Data8) && ok;
    ok = m_port.setParity(QSerialPort::NoParity) && ok;
    ok = m_port.setStopBits(QSerialPort::OneStop) && ok;
    ok = m_port.setFlowControl(QSerialPort::NoFlowControl) && ok;
    return ok;
}

bool QtSerialPort::open()
{
    if (m_port.isOpen())
        m_port.close();
    m_port.setPortName(devicePath());
    m_judge = {};
    m_opening = true;
    // open() applies these and fails when the device refuses one; a pty accepts
    // them (checked by the pty tests), so no exception is made for it.
    applyLineSettings();
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_opening = false;
    if (!opened) {
        setOpenFailure(classifyOpenFailure(devicePath(), m_port.error()), m_port.errorString());
        reportError(QStringLiteral("cannot open %1: %2").arg(devicePath(), m_port.errorString()));
        return false;
    }
    setOpenFailure(OpenFailure::None);
    m_sinceOpen.start();
    return true;
}

void QtSerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPort::isOpen() const
{
    return m_port.isOpen();
}

qint64 QtSerialPort::bytesWaiting()
{
    if (!m_port.isOpen())
        return 0;
    // Pull in what the driver holds, without blocking; QSerialPort only counts
    // what it already buffered.
    m_port.waitForReadyRead(0);
    return m_port.bytesAvailable();
}

QByteArray QtSerialPort::read(qint64 n)
{
    if (!m_port.isOpen() || n <= 0)
        return {};
    if (m_port.bytesAvailable() < n)
        m_port.waitForReadyRead(0);
    return m_port.read(n);
}

bool QtSerialPort::write(const QByteArray& bytes)
{
    if (!m_port.isOpen()) {
        reportError(QStringLiteral("write to %1: the port is not open").arg(devicePath()));
        return false;
    }
    const qint64 written = m_port.write(bytes);
    if (written != bytes.size())
        return false;
    // Hand the bytes to the driver now; QSerialPort would otherwise wait for the
    // event loop, which a thread-holding exchange does not run.
    m_port.flush();
    return true;
}

bool QtSerialPort::purgeReceive()
{
    if (!m_port.isOpen())
        return false;
    return m_port.clear(QSerialPort::Input);
}

bool QtSerialPort::waitForBytes(int msecs)
{
    if (!m_port.isOpen())
        return false;
    return m_port.waitForReadyRead(msecs);
}

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening)
        return;
    // A time-out of waitForReadyRead is the normal end of a wait, not a failure.
    if (error == QSerialPort::TimeoutError) {
        m_port.clearError();
        return;
    }
    const QString message = QStringLiteral("%1: %2").arg(devicePath(), m_port.errorString());
    m_port.clearError();
    if (lineFailure(error)) {
        LineCondition condition = platform::probeLine(m_port.handle(), devicePath());
        // Where the system cannot be asked, Qt's resource error is the only
        // word of a device that went away.
        if (condition == LineCondition::Unknown && error == QSerialPort::ResourceError)
            condition = LineCondition::HungUp;
        if (!m_judge.closes(condition, m_sinceOpen.elapsed())) {
            qCDebug(lcSerialPort) << "ignored on a healthy line:" << message;
            // Qt stops watching the line after a resource error; the line is
            // fine, so it watches again.
            if (error == QSerialPort::ResourceError && m_port.isOpen())
                m_port.setReadBufferSize(m_port.readBufferSize());
            return;
        }
        // Keeping a gone device open would wake the event loop for ever.
        m_port.close();
    }
    reportError(message);
}

} // namespace serial
