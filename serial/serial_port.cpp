#include "serial/serial_port.h"

namespace serial {

SerialPort::SerialPort(QObject* parent)
    : QObject(parent)
{
}

SerialPort::~SerialPort() = default;

void SerialPort::attachReceiveHandler(ReceiveHandler handler)
{
    m_handler = std::move(handler);
}

void SerialPort::detachReceiveHandler()
{
    m_handler = nullptr;
}

void SerialPort::notifyReceived()
{
    if (!m_handler)
        return;
    // The handler may detach or replace itself while it runs.
    const ReceiveHandler handler = m_handler;
    handler();
}

void SerialPort::reportError(const QString& message)
{
    m_errorString = message;
    emit errorOccurred(message);
}

} // namespace serial
