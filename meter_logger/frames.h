#pragma once
// Command frames to the meter and the assembler that cuts meter frames out of
// the received byte stream.

#include "meter_logger/protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace logger {

using CommandFrame = std::array<std::uint8_t, protocol::kCommandFrameSize>;
using LongIdRequest = std::array<std::uint8_t, protocol::kLongIdRequestSize>;
using MeterFrame = std::array<std::uint8_t, protocol::kMeterFrameSize>;

CommandFrame MakeCommandFrame(CommandCode code);
LongIdRequest MakeLongIdRequest();

// Owns the ReceiveBuffer.  The receive handler appends what it read and then
// calls next() until it answers NeedMoreBytes:
//   FrameAtHead -> a complete frame sits at the head; the caller either
//                  takeFrame()s it (connected) or leaves it and runs an
//                  identification (not connected), after which it may call
//                  next() again.  Left in place, the frame is offered again.
// After NeedMoreBytes fewer than 16 bytes are buffered, so the buffer only
// grows while the caller keeps a frame at the head without taking it.
class FrameAssembler {
public:
    enum class Step { NeedMoreBytes, FrameAtHead };

    void append(std::span<const std::uint8_t> bytes);
    Step next();

    // Only valid right after next() answered FrameAtHead.
    MeterFrame peekFrame() const;
    MeterFrame takeFrame();

    bool frameSeen() const { return m_frameSeen; }
    void clearFrameSeen() { m_frameSeen = false; }

    std::size_t size() const { return m_bytes.size() - m_head; }
    void clear();

private:
    void dropFront(std::size_t count);

    // Bytes before m_head are consumed; compacting lazily keeps dropping one
    // byte at a time cheap on long runs of garbage.
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_head = 0;
    bool m_frameSeen = false;
};

} // namespace logger
