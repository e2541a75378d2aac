// ShowDataSet of the longest set the 64 KiB logger memory holds:
// (65536 - 256 - 16) / 4 = 16,316 readings, on the offscreen platform.
// Target: 300 ms.

#include "dk590/windows/frm_datalogger.h"
#include "dk590/logic/settings_store.h"
#include "ui_common/platform_messages.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

QApplication& app()
{
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives, so locals would dangle once app() returns.
    static int argc = 1;
    static char name[] = "bench_dk590";
    static char* argv[] = {name, nullptr};
    // The lambda runs only on the first call. The platform variable has to be set before the
    // QApplication is built, and a value that is already set is left as it is.
    static std::unique_ptr<QApplication> instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto made = std::make_unique<QApplication>(argc, argv);
        ui::quietPlatformNoise();
        return made;
    }();
    return *instance;
}

constexpr int kReadings = (65536 - 256 - 16) / 4;

// One set at 1 s, a slow wave with an OL run now and then, filling the memory.
logger::LoggerImage fullMemory()
{
    // The first 256 bytes start as 0xFF and bytes 9 and 10 are set here; bytes 12 and 13 get the
    // end address once the image is complete.
    logger::LoggerImage image(256, 0xFF);
    image[9] = 0x00;
    image[10] = 0x01;
    const std::uint8_t header[15] = {0xA5, 0x00, 0x20, 0x09, 0x12, 0x31, 0x10, 0x00, 0x00, 0x00, 0x01, 0x01,
                                     static_cast<std::uint8_t>(kReadings >> 8),
                                     static_cast<std::uint8_t>(kReadings & 0xFF), 0x00};
    image.insert(image.end(), std::begin(header), std::end(header));
    for (int i = 0; i < kReadings; ++i) {
        // The first five of every thousand readings (0–4, 1000–1004, …, 16000–16004) carry the OL
        // pattern: 17 runs, 85 readings in all.
        if (i % 1000 < 5) {
            image.insert(image.end(), {0x40, 0x00, 0x00, 0x00});
            continue;
        }
        const double value = 23.45 + 40.0 * std::sin(i * 0.002);
        const auto hundredths = static_cast<std::uint32_t>(std::lround(std::fabs(value) * 100));
        // The magnitude is kept in hundredths, with the sign in bit 7 of the first byte and bit 16
        // in its bit 0. For i = 5 the value is ≈ 23.85, giving 2385 = 0x0951, so the bytes are 00
        // 09 51 00. The value stays within −16.55..63.45, so bit 16 is never set.
        image.insert(image.end(), {static_cast<std::uint8_t>((value < 0 ? 0x80 : 0x00) | ((hundredths >> 16) & 1)),
                                   static_cast<std::uint8_t>(hundredths >> 8),
                                   static_cast<std::uint8_t>(hundredths & 0xFF), 0x00});
    }
    // 256 + 15 + 4 × 16,316 = 65,535 bytes, so this byte brings the image to exactly 65,536, and
    // last = 65,535 is stored as 0xFF, 0xFF.
    image.push_back(0x00);
    const std::size_t last = image.size() - 1;
    image[12] = static_cast<std::uint8_t>(last >> 8);
    image[13] = static_cast<std::uint8_t>(last & 0xFF);
    return image;
}

struct Source : dk590::DataSetSource {
    logger::DataSetTable sets;
    bool loaded() const override { return true; }
    const logger::DataSetTable& table() const override { return sets; }
    // Discarding does nothing, so the table the window reads stays the same across all iterations.
    void discardDataSets() override {}
    int meterModel() const override { return 590; }
};

void BM_ShowDataSetFullMemory(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    dk590::SettingsStore settings(dir.filePath(QStringLiteral("DK590.INI")));
    Source source;
    logger::DataSetDecodeResult decoded = logger::DecodeDataSets(fullMemory(), 0.0);
    // Stops with an error rather than timing a window that shows some other or partial set.
    if (decoded.outcome != logger::DecodeOutcome::Ok || decoded.table.sets().front().pointCount != kReadings) {
        state.SkipWithError("the image did not decode to one full set");
        return;
    }
    source.sets = std::move(decoded.table);

    dk590::TfrmDataLogger window(source, settings, dir.path());
    window.prepareForUse(true);
    window.resize(1400, 900);
    window.show();
    // Handles the pending show and resize events now, so the first timed ShowDataSet does not pay
    // for them.
    QCoreApplication::processEvents();
    window.fillDataSetList(source.sets);
    // Arg 0 times ShowDataSet alone; Arg 1 adds repaint(), which paints synchronously inside the
    // timed loop.
    const bool paint = state.range(0) != 0;
    for (auto _ : state) {
        window.ShowDataSet(0);
        // The window's own repaint afterwards: table rows, chart, panels.
        if (paint)
            window.repaint();
    }
    state.counters["readings"] = kReadings;
}
BENCHMARK(BM_ShowDataSetFullMemory)->ArgName("repaint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
