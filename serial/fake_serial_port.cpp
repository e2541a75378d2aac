/*
 * The port keeps an open flag and a queue of waiting bytes. write() records the bytes, then queues
 * the first matching scripted reply and then the responder's output, each announced later through
 * the event loop. read() and bytesWaiting() drain the queue, while inject() notifies at once.
 * Counters and path lists make the next opens, reads or writes fail through reportError.
 */
#include "serial/fake_serial_port.h"

#include <QMetaObject>
#include <QPointer>

namespace serial {

FakeSerialPort::FakeSerialPort(QObject* parent)
    : SerialPort(parent)
{
}

bool FakeSerialPort::open()
{
    // A path in m_failingPaths reports its own OpenFailure. When only m_allOpensFail is set,
    // value() falls back to Other.
    if (m_allOpensFail || m_failingPaths.contains(devicePath())) {
        m_open = false;
        setOpenFailure(m_failingPaths.value(devicePath(), OpenFailure::Other));
        reportError(QStringLiteral("cannot open %1").arg(devicePath()));
        return false;
    }
    m_open = true;
    setOpenFailure(OpenFailure::None);
    // Only successful opens are counted and recorded in m_openedPaths.
    ++m_openCount;
    m_openedPaths.append(devicePath());
    return true;
}

void FakeSerialPort::close()
{
    m_open = false;
}

qint64 FakeSerialPort::bytesWaiting()
{
    // A closed port reports nothing waiting, even when m_waiting holds bytes added with
    // appendWaiting().
    return m_open ? m_waiting.size() : 0;
}

QByteArray FakeSerialPort::read(qint64 n)
{
    if (!m_open || n <= 0)
        return {};
    // Each failed read uses up one of m_failReads and leaves the queue untouched.
    if (m_failReads > 0) {
        --m_failReads;
        reportError(QStringLiteral("read from %1 failed").arg(devicePath()));
        return {};
    }
    // left() stops at what is queued: asking for 10 bytes with 4 waiting returns 4 and empties the
    // queue.
    const QByteArray out = m_waiting.left(n);
    m_waiting.remove(0, out.size());
    return out;
}

bool FakeSerialPort::write(const QByteArray& bytes)
{
    if (!m_open) {
        reportError(QStringLiteral("write to %1: the port is not open").arg(devicePath()));
        return false;
    }
    if (m_failWrites > 0) {
        --m_failWrites;
        reportError(QStringLiteral("write to %1 failed").arg(devicePath()));
        return false;
    }
    // Only accepted writes are recorded; failed ones never reach m_writes.
    m_writes.append(bytes);
    // Only the first matching reply is used. One added with times 2 serves two writes and is then
    // erased, the loop breaking before the iterator is used again. A negative count is never
    // erased.
    for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        if (it->written != bytes || (!it->devicePath.isEmpty() && it->devicePath != devicePath()))
            continue;
        queueReply(it->reply);
        if (it->timesLeft > 0 && --it->timesLeft == 0)
            m_replies.erase(it);
        break;
    }
    // The responder runs for every accepted write, even when a fixed reply matched. An empty
    // result queues nothing.
    if (m_responder)
        queueReply(m_responder(devicePath(), bytes));
    return true;
}

bool FakeSerialPort::purgeReceive()
{
    // The purge is counted even when the port is closed and the purge fails.
    ++m_purges;
    if (!m_open)
        return false;
    m_waiting.clear();
    return true;
}

bool FakeSerialPort::waitForBytes(int msecs)
{
    // Only bytes added by the hook count, so bytes that were already waiting give false.
    const qint64 before = m_waiting.size();
    if (m_waitHook)
        m_waitHook(msecs);
    return m_open && m_waiting.size() > before;
}

void FakeSerialPort::addReply(const QByteArray& written, const QByteArray& reply, int times,
                              const QString& devicePath)
{
    m_replies.append(Reply{written, reply, times, devicePath});
}

void FakeSerialPort::inject(const QByteArray& bytes)
{
    m_waiting.append(bytes);
    // While the port is closed the bytes are kept but nobody is told.
    if (m_open)
        notifyReceived();
}

void FakeSerialPort::loseDevice()
{
    // Losing a closed port does nothing. Otherwise the queued bytes are discarded along with the
    // device.
    if (!m_open)
        return;
    m_open = false;
    m_waiting.clear();
    reportError(QStringLiteral("%1: the device is gone").arg(devicePath()));
}

void FakeSerialPort::setOpenFails(const QString& devicePath, bool fails, OpenFailure why)
{
    if (fails)
        m_failingPaths.insert(devicePath, why);
    else
        m_failingPaths.remove(devicePath);
}

QByteArray FakeSerialPort::written() const
{
    QByteArray all;
    for (const auto& w : m_writes)
        all.append(w);
    return all;
}

void FakeSerialPort::queueReply(const QByteArray& bytes)
{
    // An empty reply neither queues bytes nor posts a notification.
    if (bytes.isEmpty())
        return;
    m_waiting.append(bytes);
    // A writer inside the receive handler must not be re-entered by its own reply.
    QMetaObject::invokeMethod(
        this, [self = QPointer<FakeSerialPort>(this)] {
            // The QPointer and these checks skip the notification when the port was destroyed,
            // closed or drained before the event loop delivered it.
            if (self && self->m_open && !self->m_waiting.isEmpty())
                self->notifyReceived();
        },
        Qt::QueuedConnection);
}

} // namespace serial
