// Redraw cost of a chart holding 2 × 5,000 points, on the offscreen platform.

#include "ui_common/chart.h"

#include <qcustomplot.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// There is one QApplication for the whole process, made on first use, so every benchmark shares
// it; the platform is forced offscreen unless the environment names one.
QApplication& app()
{
    // These are static because QApplication keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "bench_ui_common";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *instance;
}

constexpr int kPoints = 5000;
constexpr double kStart = 45000.0;
// kPoints * kSecond spans 5,000 seconds when x counts days, which sets the manual x range.
constexpr double kSecond = 1.0 / 86400.0;

void fill(ui::Chart& chart, bool withGaps)
{
    chart.setSubsetCount(2);
    chart.setPointCount(kPoints);
    chart.setManualRangeX(kStart, kStart + kPoints * kSecond);
    chart.setManualRangeY(-10, 50);
    chart.setSubsetLabel(0, "Main");
    chart.setSubsetLabel(1, "Second");
    for (int i = 0; i < kPoints; ++i) {
        const float wave = static_cast<float>(20.0 + 10.0 * std::sin(i * 0.01));
        // With gaps, every 97th point of the first subset (i = 0, 97, 194, ...) is kNullValue,
        // which makes 52 of the 5,000.
        chart.setPoint(0, i, kStart + i * kSecond, withGaps && i % 97 == 0 ? ui::kNullValue : wave);
        chart.setPoint(1, i, kStart + i * kSecond, wave + 5.0f);
    }
}

// One new point, then the full rebuild and replot that the coalescing timer runs.
void BM_RedrawTwoTimesFiveThousand(benchmark::State& state)
{
    app();
    ui::Chart chart;
    chart.resize(1000, 600);
    chart.show();
    // state.range(1) is cast straight to ui::LineType, so each line value in Args must be one of
    // its enumerators.
    chart.setAllLineTypes(static_cast<ui::LineType>(state.range(1)));
    chart.setMarkPoints(state.range(2) != 0);
    chart.setPlottingMethod(state.range(3) != 0 ? ui::PlottingMethod::Spline : ui::PlottingMethod::Line);
    fill(chart, state.range(0) != 0);
    // One full redraw is done before timing, so the loop measures repeated redraws only.
    chart.redraw();
    int i = 0;
    for (auto _ : state) {
        // Each iteration changes one point of the first subset, cycling through all 5,000.
        chart.setPoint(0, i % kPoints, kStart + (i % kPoints) * kSecond, 25.0f);
        chart.redraw();
        ++i;
    }
}
BENCHMARK(BM_RedrawTwoTimesFiveThousand)
    ->ArgNames({"gaps", "line", "marks", "spline"})
    ->Args({0, 0, 0, 0})
    ->Args({1, 0, 0, 0})
    ->Args({1, 6, 0, 0}) // thick
    ->Args({1, 0, 1, 0})
    ->Args({1, 6, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ToPixmap(benchmark::State& state)
{
    app();
    ui::Chart chart;
    fill(chart, true);
    chart.redraw();
    for (auto _ : state) {
        chart.setPoint(0, 0, kStart, 25.0f);
        // DoNotOptimize keeps the pixmap from being discarded as unused.
        benchmark::DoNotOptimize(chart.toPixmap(1000, 600));
    }
}
BENCHMARK(BM_ToPixmap)->Unit(benchmark::kMillisecond);

} // namespace
