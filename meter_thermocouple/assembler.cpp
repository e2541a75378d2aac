#include "meter_thermocouple/assembler.h"

#include <algorithm>

namespace thermo {

std::size_t FrameAssembler::BytesToRead(std::size_t waiting)
{
    return std::min(waiting, kMaxBytesPerEvent);
}

std::size_t FrameAssembler::Receive(std::span<const std::uint8_t> bytes, std::size_t frameLength,
                                    const std::function<void(const MeterFrame&)>& onFrame)
{
    // A frame must hold both markers and fit a MeterFrame.
    frameLength = std::clamp<std::size_t>(frameLength, 2, kMeterFrameSize);
    const std::size_t taken = BytesToRead(bytes.size());
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));

    std::size_t front = 0;   // consumed bytes, erased once at the end
    while (m_buffer.size() - front >= frameLength) {
        const auto begin = m_buffer.begin() + static_cast<std::ptrdiff_t>(front);
        const auto start = std::find(begin, m_buffer.end(), kStartMarker);
        if (start == m_buffer.end()) {
            front = m_buffer.size();
            break;
        }
        if (start != begin) {
            front = static_cast<std::size_t>(start - m_buffer.begin());
            continue;
        }
        if (m_buffer[front + frameLength - 1] != kEndMarker) {
            // Drop the whole candidate: a start byte inside it is not searched again.
            front += frameLength;
            continue;
        }
        MeterFrame frame{};
        std::copy_n(begin, frameLength, frame.begin());
        front += frameLength;
        if (onFrame)
            onFrame(frame);
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(front));
    return taken;
}

} // namespace thermo
