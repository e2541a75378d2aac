/*
 * Feeds receive events through the assembler at the model's frame length, and for each frame
 * updates the link counters, signals a regained link and decodes.
 */
#include "meter_thermocouple/meter_link.h"

namespace thermo {

std::size_t MeterLink::OnBytesReceived(std::span<const std::uint8_t> bytes)
{
    return m_assembler.Receive(bytes, m_model.FrameLength(), [this](const MeterFrame& frame) { acceptFrame(frame); });
}

void MeterLink::acceptFrame(const MeterFrame& frame)
{
    m_link.FrameSeen = true;
    m_link.MissedTicks = 0;
    // The regained handler runs before decoding, and only while Linked is false.
    if (!m_link.Linked && m_linkRegained)
        m_linkRegained();
    m_decoder.DecodeFrame(frame, m_model, m_reading, m_panel);
    if (m_frameDecoded)
        m_frameDecoded(frame);
}

} // namespace thermo
