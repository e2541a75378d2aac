/*
 * Runs the logger memory download over a SerialPort. The session's opening command goes out, its
 * answer is drained and the driver's buffer purged, then memory is requested. Bytes are gathered
 * until one block is buffered, the session judges the block, and the command it returns is sent
 * back. Bytes past a block carry into the next round. Once the session stops receiving, the line
 * is read until it stays quiet, and the driver's buffer is purged again.
 */
#include "serial/rtd_download.h"

#include "meter_logger/frames.h"
#include "meter_logger/protocol.h"
#include "serial/clock.h"
#include "serial/serial_port.h"

#include <algorithm>
#include <vector>

namespace serial {

namespace {

namespace protocol = logger::protocol;

bool send(SerialPort& port, logger::CommandCode code)
{
    const auto frame = logger::MakeCommandFrame(code);
    // Copies the session's command frame into a QByteArray for the port; false when the write
    // fails.
    return port.write(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())));
}

std::vector<std::uint8_t> readAll(SerialPort& port)
{
    const QByteArray bytes = port.read(port.bytesWaiting());
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size()};
}

void waitUntil(SerialPort& port, Clock& clock, qint64 start, int limitMs, const std::function<bool()>& done)
{
    // A loop because waitForBytes returns on any new bytes, not on a full block; the time left
    // shrinks each round, so the whole wait ends within limitMs of start, and a closed port ends
    // it at once.
    while (!done() && port.isOpen()) {
        const qint64 left = limitMs - (clock.msecs() - start);
        if (left <= 0)
            break;
        port.waitForBytes(static_cast<int>(left));
    }
}

} // namespace

void TransferLoggerMemory(SerialPort& port, Clock& clock, Delay& pause, logger::DownloadSession& session,
                          const DownloadProgress& progress)
{
    send(port, session.begin());
    const qint64 drainStart = clock.msecs();
    while (clock.msecs() - drainStart < protocol::kDrainMilliseconds && port.bytesWaiting() > 0)
        port.read(port.bytesWaiting());
    pause.wait(protocol::kPauseAfterDrainMilliseconds);
    // Bytes that arrived while events ran during the pause are dropped here, not handed to the
    // session.
    port.purgeReceive();

    send(port, session.requestMemory());
    // Bytes read from the port but beyond the current block.
    std::vector<std::uint8_t> carry;
    while (session.receiving()) {
        // Each block is taken as soon as it is complete; the 2 s are a time-out.
        waitUntil(port, clock, clock.msecs(), protocol::kBlockWaitMilliseconds, [&] {
            // Carried bytes count too, so a block already partly held needs only the rest from the
            // port.
            return static_cast<qint64>(carry.size()) + port.bytesWaiting()
                >= static_cast<qint64>(protocol::kBlockSize);
        });
        const auto fresh = readAll(port);
        carry.insert(carry.end(), fresh.begin(), fresh.end());
        const auto outcome = session.blockArrived(carry);
        // Only consumed bytes leave the carry; min keeps the erase inside the buffer if consumed
        // exceeds what is held.
        carry.erase(carry.begin(),
                    carry.begin() + static_cast<std::ptrdiff_t>(std::min(outcome.consumed, carry.size())));
        // A reply goes out while receiving goes on or after success; a session that ended any
        // other way gets none.
        if (session.receiving() || session.succeeded())
            send(port, outcome.command);
        if (progress)
            progress(session);
    }

    // Quiet the line: whatever still comes belongs to the transfer.
    const qint64 quietStart = clock.msecs();
    qint64 lastByteAt = quietStart;
    while (port.isOpen() && clock.msecs() - quietStart < kQuietLimitMs
           && clock.msecs() - lastByteAt < kQuietAfterTransferMs) {
        // Each read restarts the quiet window: a byte read 150 ms in moves the window's end to 350
        // ms, while kQuietLimitMs caps the whole wait.
        port.waitForBytes(static_cast<int>(kQuietAfterTransferMs - (clock.msecs() - lastByteAt)));
        if (port.bytesWaiting() > 0) {
            port.read(port.bytesWaiting());
            lastByteAt = clock.msecs();
        }
    }
    port.purgeReceive();
}

} // namespace serial
