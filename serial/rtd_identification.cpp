/*
 * Sends the long identification request, lets the delay run for kReplyWaitMs, then reads what is
 * waiting, at most kSearchReadLimit bytes. A failed write returns empty bytes at once, without the
 * wait.
 */
#include "serial/rtd_identification.h"

#include "meter_logger/frames.h"
#include "meter_logger/protocol.h"
#include "serial/clock.h"
#include "serial/serial_port.h"

#include <algorithm>

namespace serial {

namespace {
constexpr int kReplyWaitMs = 500;
}

QByteArray ProbeRtdMeter(SerialPort& port, Delay& delay)
{
    const auto request = logger::MakeLongIdRequest();
    if (!port.write(QByteArray(reinterpret_cast<const char*>(request.data()), static_cast<qsizetype>(request.size()))))
        return {};
    delay.wait(kReplyWaitMs);
    const qint64 waiting = std::min<qint64>(port.bytesWaiting(), logger::protocol::kSearchReadLimit);
    return waiting > 0 ? port.read(waiting) : QByteArray();
}

} // namespace serial
