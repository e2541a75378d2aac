/*
 * Builds the fixed command frames sent to the meter and implements FrameAssembler, which cuts
 * 16-byte meter frames out of received bytes. append compacts and adds bytes, next discards bytes
 * until a start marker sits at the head with an end marker 15 bytes later, and takeFrame copies
 * and consumes that frame.
 */
#include "meter_logger/frames.h"

#include <algorithm>
#include <cassert>

namespace logger {

using namespace protocol;

CommandFrame MakeCommandFrame(CommandCode code)
{
    CommandFrame frame{};
    frame.front() = kStartMarker;
    frame[kCommandCodeOffset] = static_cast<std::uint8_t>(code);
    frame.back() = kEndMarker;
    return frame;
}

LongIdRequest MakeLongIdRequest()
{
    LongIdRequest request{};
    request.front() = kStartMarker;
    request[kCommandCodeOffset] = static_cast<std::uint8_t>(CommandCode::Identify);
    request.back() = kEndMarker;
    return request;
}

void FrameAssembler::append(std::span<const std::uint8_t> bytes)
{
    // Compacting only once the consumed prefix is at least half the vector spreads the erase cost
    // over many drops.
    if (m_head > 0 && m_head >= m_bytes.size() / 2) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

FrameAssembler::Step FrameAssembler::next()
{
    while (size() >= kMeterFrameSize) {
        const auto begin = m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head);
        const auto start = std::find(begin, m_bytes.end(), kStartMarker);
        // No start marker anywhere: every buffered byte is dropped, as none can begin a frame.
        if (start == m_bytes.end()) {
            clear();
            break;
        }
        if (start != begin) {
            dropFront(static_cast<std::size_t>(start - begin));
            continue;
        }
        // Example: for 02 02 where the first 02 has no end marker 15 bytes on, one byte is dropped
        // and the second 02 is tried.
        if (m_bytes[m_head + kEndMarkerOffset] != kEndMarker) {
            dropFront(1);   // a false start: the real frame may begin inside it
            continue;
        }
        m_frameSeen = true;
        return Step::FrameAtHead;
    }
    return Step::NeedMoreBytes;
}

MeterFrame FrameAssembler::peekFrame() const
{
    assert(size() >= kMeterFrameSize);
    MeterFrame frame{};
    if (size() >= kMeterFrameSize)
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head), kMeterFrameSize, frame.begin());
    return frame;
}

MeterFrame FrameAssembler::takeFrame()
{
    const MeterFrame frame = peekFrame();
    dropFront(std::min(size(), kMeterFrameSize));
    return frame;
}

void FrameAssembler::clear()
{
    m_bytes.clear();
    m_head = 0;
}

void FrameAssembler::dropFront(std::size_t count)
{
    m_head += count;
    if (m_head == m_bytes.size())
        clear();
}

} // namespace logger
