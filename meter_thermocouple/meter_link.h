#pragma once
// Everything the program keeps about the one connected thermocouple meter: the current model,
// the link counters, the receive buffer, the decoder's change memory, the reading and the
// panel state.  The caller owns one instance and feeds it the bytes of each receive event.

#include "meter_thermocouple/assembler.h"
#include "meter_thermocouple/decoder.h"
#include "meter_thermocouple/model.h"
#include "meter_thermocouple/panel_state.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

namespace thermo {

// Shared with the link supervision: the tick reads and clears FrameSeen and counts MissedTicks.
struct LinkState {
    bool Linked = false;
    bool FrameSeen = false;
    int MissedTicks = 0;
};

class MeterLink {
public:
    explicit MeterLink(NumberFormat format = {}) : m_decoder(std::move(format)) {}

    bool ApplyModel(std::span<const std::uint8_t> idText) { return thermo::ApplyModel(idText, m_model, m_panel); }
    bool EvaluateIdentification(std::span<const std::uint8_t> reply)
    {
        return thermo::EvaluateIdentification(reply, m_model, m_panel);
    }

    // How many of `waiting` port bytes to read for OnBytesReceived.
    static std::size_t BytesToRead(std::size_t waiting) { return FrameAssembler::BytesToRead(waiting); }

    // The received-characters handler.  For each accepted frame: FrameSeen is set, MissedTicks
    // reset, the link-regained handler runs when not Linked (it is expected to set Linked), then
    // the frame is decoded and the frame handler runs.  Returns the number of bytes taken.
    // The handlers must not feed bytes back in.
    std::size_t OnBytesReceived(std::span<const std::uint8_t> bytes);

    void setLinkRegainedHandler(std::function<void()> handler) { m_linkRegained = std::move(handler); }
    void setFrameDecodedHandler(std::function<void(const MeterFrame&)> handler) { m_frameDecoded = std::move(handler); }

    const ModelState& model() const { return m_model; }
    LinkState& link() { return m_link; }
    const LinkState& link() const { return m_link; }
    const MeterReading& reading() const { return m_reading; }
    PanelState& panel() { return m_panel; }
    const PanelState& panel() const { return m_panel; }
    Decoder& decoder() { return m_decoder; }
    std::span<const std::uint8_t> receiveBuffer() const { return m_assembler.buffer(); }

private:
    void acceptFrame(const MeterFrame& frame);

    ModelState m_model;
    LinkState m_link;
    FrameAssembler m_assembler;
    Decoder m_decoder;
    MeterReading m_reading;
    PanelState m_panel;
    std::function<void()> m_linkRegained;
    std::function<void(const MeterFrame&)> m_frameDecoded;
};

} // namespace thermo
