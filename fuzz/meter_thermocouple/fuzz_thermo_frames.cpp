// Arbitrary line bytes through the assembler, the decoder and the panel state of every model,
// and through the identification evaluation.  Traps when an invariant breaks.
#include "meter_thermocouple/meter_link.h"
#include "meter_thermocouple/reading_text.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkPanel(const thermo::PanelState& panel)
{
    for (auto code : panel.MainD)
        check(code < thermo::kMainGlyphCount);
    for (auto code : panel.SubD)
        check(code < thermo::kSubGlyphCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    // The first byte chooses the sizes of the receive events, so splits are explored too.
    const std::size_t step = size ? (data[0] % 31) + 1 : 1;

    for (const auto& row : thermo::kModels) {
        thermo::MeterLink link(thermo::NumberFormat{","});
        check(link.ApplyModel(row.idText));
        std::size_t frames = 0;
        link.setFrameDecodedHandler([&](const thermo::MeterFrame& frame) {
            ++frames;
            check(frame.front() == thermo::kStartMarker && frame.back() == thermo::kEndMarker);
            checkPanel(link.panel());
            check(!thermo::CsvRow(link.reading(), link.model()).empty());
        });
        std::size_t offset = 0;
        std::size_t chunk = step;
        while (offset < size) {
            const auto piece = input.subspan(offset, std::min(chunk, size - offset));
            const std::size_t taken = link.OnBytesReceived(piece);
            check(taken == std::min(piece.size(), thermo::kMaxBytesPerEvent));
            check(link.receiveBuffer().size() < link.model().FrameLength());
            offset += taken;
            chunk = chunk * 5 % 300 + 1;
        }
        check(frames <= size / thermo::kMeterFrameSize);
        checkPanel(link.panel());
        check(link.model().CurrentModel() == row.modelNumber);
    }

    thermo::ModelState model;
    thermo::PanelState panel;
    const bool identified = thermo::EvaluateIdentification(input, model, panel);
    check(identified == (size == thermo::kIdTextSize && thermo::FindModel(input) != nullptr));
    return 0;
}
