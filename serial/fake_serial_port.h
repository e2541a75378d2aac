#pragma once
// A scripted SerialPort for tests: replies that follow writes, injected bytes,
// a record of every write, open failures on demand.  Everything is synchronous
// except that a scripted reply announces itself to the receive handler through
// the event loop, as a real port's readyRead would.

#include "serial/serial_port.h"

#include <QList>
#include <QHash>

#include <functional>

namespace serial {

class FakeSerialPort : public SerialPort {
    Q_OBJECT
public:
    // Called for every write; returns bytes to make available (may be empty).
    using Responder = std::function<QByteArray(const QString& devicePath, const QByteArray& written)>;

    explicit FakeSerialPort(QObject* parent = nullptr);

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    qint64 bytesWaiting() override;
    QByteArray read(qint64 n) override;
    bool write(const QByteArray& bytes) override;
    bool purgeReceive() override;
    bool waitForBytes(int msecs) override;

    // --- scripting ---
    // When a write equals `written`, `reply` becomes available.  times < 0: every
    // time; otherwise that many times.  An empty devicePath matches any path.
    void addReply(const QByteArray& written, const QByteArray& reply, int times = -1,
                  const QString& devicePath = {});
    // Consulted after the fixed replies, for every write.
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    // Bytes arriving from the line now: queued, and the handler (if attached) runs at once.
    void inject(const QByteArray& bytes);
    // Queued without notifying anyone.
    void appendWaiting(const QByteArray& bytes) { m_waiting.append(bytes); }
    // Runs inside waitForBytes(); may inject or append bytes to emulate late arrival.
    void setWaitHook(std::function<void(int msecs)> hook) { m_waitHook = std::move(hook); }

    // The device vanishes under the open port (an adapter pulled out): the port
    // closes itself and reports it, as QtSerialPort does.
    void loseDevice();

    void setOpenFails(const QString& devicePath, bool fails = true, OpenFailure why = OpenFailure::Other);
    void setAllOpensFail(bool fails) { m_allOpensFail = fails; }
    // The next n writes / reads / purges fail and raise errorOccurred.
    void failNextWrites(int n) { m_failWrites = n; }
    void failNextReads(int n) { m_failReads = n; }

    // --- inspection ---
    const QList<QByteArray>& writes() const { return m_writes; }
    QByteArray written() const;   // every write joined
    void clearWrites() { m_writes.clear(); }
    QStringList openedPaths() const { return m_openedPaths; }
    int purgeCount() const { return m_purges; }
    int openCount() const { return m_openCount; }

private:
    struct Reply {
        QByteArray written;
        QByteArray reply;
        int timesLeft;
        QString devicePath;
    };
    void queueReply(const QByteArray& bytes);

    bool m_open = false;
    bool m_allOpensFail = false;
    QHash<QString, OpenFailure> m_failingPaths;
    QByteArray m_waiting;
    QList<QByteArray> m_writes;
    QList<Reply> m_replies;
    Responder m_responder;
    std::function<void(int)> m_waitHook;
    QStringList m_openedPaths;
    int m_failWrites = 0;
    int m_failReads = 0;
    int m_purges = 0;
    int m_openCount = 0;
};

} // namespace serial
