// Arbitrary line bytes through the frame assembler, the decoder and the panel
// state.  The first byte picks the read size (low 7 bits + 1) and whether the link is connected.
#include "meter_logger/display.h"
#include "meter_logger/frames.h"
#include "meter_logger/identification.h"
#include "meter_logger/reading.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + (data[0] & 0x7F);
    const bool startConnected = (data[0] & 0x80) != 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    logger::FrameAssembler assembler;
    logger::MeterReading reading;
    logger::PanelDisplay display;
    bool connected = startConnected;
    int model = logger::protocol::kModel590;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        assembler.append(bytes.subspan(at, std::min(chunk, bytes.size() - at)));
        while (assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
            const logger::MeterFrame head = assembler.peekFrame();
            if (head.front() != 0x02 || head.back() != 0x03)
                std::abort();
            if (!connected) {
                // Use the frame's payload as a made-up identification reply.
                const std::string_view reply(reinterpret_cast<const char*>(head.data() + 1), 4);
                const auto id = logger::EvaluateIdentification(reply, model, logger::protocol::kModel589);
                model = id.meterModel;
                connected = logger::ReplyModel(reply).has_value() || (head[5] & 1);
                if (!connected)
                    break;   // the caller leaves the frame for a later pass
                continue;
            }
            logger::DecodeFrame(assembler.takeFrame(), reading);
            display = logger::RenderPanel(reading, model, display);
            logger::FlashTimerTick(reading, display);
            logger::MaxMinTimerTick(display);
            for (const int g : display.mainDigits)
                if (g < 0 || g > 15)
                    std::abort();
            (void)logger::ShownValueText(reading, ",");
        }
        // Unconnected with a frame pending, the buffer may hold everything so far.
        if (connected && assembler.size() >= logger::protocol::kMeterFrameSize)
            std::abort();
    }
    return 0;
}
