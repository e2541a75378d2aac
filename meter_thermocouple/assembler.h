#pragma once
// Cuts the meter's byte stream into frames.  There is no checksum or length field: a frame is
// a start byte at offset 0 and an end byte at offset FrameLength-1, nothing more.

#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/protocol.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace thermo {

class FrameAssembler {
public:
    // How many of `waiting` bytes one receive event reads; the rest waits for a later event.
    static std::size_t BytesToRead(std::size_t waiting);

    // One receive event: appends at most kMaxBytesPerEvent of `bytes` and calls `onFrame` for
    // every accepted frame, in order.  Returns how many bytes were taken.  Afterwards fewer than
    // `frameLength` bytes remain, so the buffer never exceeds kMaxBytesPerEvent + frameLength - 1.
    std::size_t Receive(std::span<const std::uint8_t> bytes, std::size_t frameLength,
                        const std::function<void(const MeterFrame&)>& onFrame);

    std::span<const std::uint8_t> buffer() const { return m_buffer; }

private:
    std::vector<std::uint8_t> m_buffer;
};

} // namespace thermo
