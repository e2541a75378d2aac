#pragma once
// SerialPort over QSerialPort.  readyRead arrives on the thread that owns the
// object, which is where the receive handler runs.

#include "serial/line_failure.h"
#include "serial/serial_port.h"

#include <QElapsedTimer>
#include <QSerialPort>

namespace serial {

class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    bool open() override;
    void close() override;
    bool isOpen() const override;
    qint64 bytesWaiting() override;
    QByteArray read(qint64 n) override;
    bool write(const QByteArray& bytes) override;
    bool purgeReceive() override;
    bool waitForBytes(int msecs) override;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    bool applyLineSettings();

    QSerialPort m_port;
    bool m_opening = false;
    bool m_notifyQueued = false;
    LineFailureJudge m_judge;
    QElapsedTimer m_sinceOpen;
};

} // namespace serial
