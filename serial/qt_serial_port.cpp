#include "serial/qt_serial_port.h"

namespace serial {

namespace {
constexpr qint32 kBaudRate = 9600;
// Empty reads in a row that mean the other end has hung up.
constexpr int kHungUpEmptyReads = 64;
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
    m_emptyReadsInARow = 0;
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
    m_emptyReadsInARow = 0;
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
    // A read that finds nothing reads as a read error: a terminal in raw mode
    // returns 0 bytes when a notification comes after the bytes were taken by
    // a byte count query.  Only a run of them with nothing read in between is
    // a device that hung up (a pseudo-terminal whose other end closed), and
    // that run repeats as fast as the event loop turns.
    if (error == QSerialPort::ReadError && ++m_emptyReadsInARow < kHungUpEmptyReads) {
        m_port.clearError();
        return;
    }
    const QString message = QStringLiteral("%1: %2").arg(devicePath(), m_port.errorString());
    m_port.clearError();
    // The device is gone (an unplugged adapter shows as a resource error):
    // keeping it open would spin the event loop on the same error.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
        m_port.close();
        m_emptyReadsInARow = 0;
    }
    reportError(message);
}

} // namespace serial
