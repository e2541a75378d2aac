// Throughput of the frame path and of data set decoding.
#include "meter_logger/datasets.h"
#include "meter_logger/display.h"
#include "meter_logger/frames.h"
#include "meter_logger/reading.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Frames with varying values, every fifth preceded by a few bytes of noise
// (one of them a stray start marker).
std::vector<std::uint8_t> frameStream(std::size_t frames)
{
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < frames; ++i) {
        // Every fifth frame (i = 0, 5, 10, …) is preceded by three noise bytes, so 10,000 frames
        // make 2,000 × 3 + 10,000 × 16 = 166,000 bytes.
        if (i % 5 == 0)
            stream.insert(stream.end(), {0x55, 0x02, 0x11});
        // A 17-bit value is split over bytes 3–5: i = 1000 gives 37,000 = 0x9088, so the bytes are
        // 00 90 88. Byte 1 cycles through 0, 2, 4, 6 because % binds tighter than <<.
        const auto m = static_cast<std::uint32_t>(i * 37 % 131072);
        const std::uint8_t f[16] = {0x02, static_cast<std::uint8_t>(i % 4 << 1), 0x20,
                                    static_cast<std::uint8_t>(m >> 16), static_cast<std::uint8_t>(m >> 8),
                                    static_cast<std::uint8_t>(m), 0x00, 0x31, 0x00, 0x80, 0x01, 0x2C, 0x12, 0x34,
                                    0x00, 0x03};
        stream.insert(stream.end(), f, f + 16);
    }
    return stream;
}

void BM_AssembleDecodeRender(benchmark::State& state)
{
    const auto stream = frameStream(10000);
    std::size_t frames = 0;
    for (auto _ : state) {
        // New objects on each pass, so no partial frame or earlier reading carries over into the
        // next iteration.
        logger::FrameAssembler assembler;
        logger::MeterReading reading;
        logger::PanelDisplay display;
        // The stream is fed in 256-byte slices, 648 full ones and a last one of 112 bytes, so
        // frames straddle slice boundaries. The inner loop takes every complete frame after each
        // append.
        for (std::size_t at = 0; at < stream.size(); at += 256) {
            assembler.append(std::span(stream).subspan(at, std::min<std::size_t>(256, stream.size() - at)));
            while (assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
                logger::DecodeFrame(assembler.takeFrame(), reading);
                // RenderPanel is given the display from the previous frame.
                display = logger::RenderPanel(reading, 590, display);
                ++frames;
            }
        }
        benchmark::DoNotOptimize(display);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
    // frames counts over all iterations; kIsRate divides it by the run's elapsed time.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AssembleDecodeRender)->Unit(benchmark::kMillisecond);

// A nearly full 64 KiB memory: 10 sets of 1620 readings each.
std::vector<std::uint8_t> fullImage()
{
    std::vector<std::uint8_t> image(65536, 0xFF);
    std::fill(image.begin(), image.begin() + 256, 0x00);
    constexpr int kSets = 10;
    constexpr int kReadings = 1620;
    // h is the offset of the current set's head; the first set starts right after the 256 zeroed
    // bytes.
    std::size_t h = 256;
    for (int s = 0; s < kSets; ++s) {
        const std::uint8_t head[15] = {0xA5, 0x00, 0x20, 0x09, 0x12, 0x31, 0x23, 0x00, 0x00, 0x00, 0x02, 0x01,
                                       kReadings >> 8, kReadings & 0xFF, 0x00};
        std::copy(head, head + 15, image.begin() + static_cast<std::ptrdiff_t>(h));
        for (int k = 0; k < kReadings; ++k) {
            const auto at = h + 15 + 4 * static_cast<std::size_t>(k);
            const auto m = static_cast<std::uint32_t>(2000 + k);
            // Every hundredth reading (k = 0, 100, …, 1600) gets 0x40 in its first byte, 17 per
            // set. The fourth byte of each reading keeps its 0xFF.
            image[at] = k % 100 == 0 ? 0x40 : 0x00;
            image[at + 1] = static_cast<std::uint8_t>(m >> 8);
            image[at + 2] = static_cast<std::uint8_t>(m);
        }
        // Each set advances 16 + 4 × 1620 = 6,496 bytes, one more than its head and readings
        // write; that extra byte stays 0xFF.
        h += 16 + 4 * kReadings;
    }
    image[10] = kSets;
    // After 10 sets h = 256 + 64,960 = 65,216, so h − 1 = 65,215 = 0xFEBF is stored big-endian in
    // bytes 12 and 13. The last 320 bytes stay 0xFF.
    image[12] = static_cast<std::uint8_t>((h - 1) >> 8);
    image[13] = static_cast<std::uint8_t>(h - 1);
    return image;
}

void BM_DecodeFullImage(benchmark::State& state)
{
    const auto image = fullImage();
    std::size_t readings = 0;
    for (auto _ : state) {
        const auto result = logger::DecodeDataSets(image, 40000.0);
        for (int i = 0; i < result.table.count(); ++i) {
            const auto list = result.table.readings(i, ".");
            // Sums the list sizes over every set and iteration; the counter reports the sum as a
            // rate.
            readings += list.size();
            benchmark::DoNotOptimize(list.data());
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
    state.counters["readings/s"] = benchmark::Counter(static_cast<double>(readings), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeFullImage)->Unit(benchmark::kMillisecond);

} // namespace
