// Plots: a plot of 20,000 vectors (a graticule, traces and labels, as an
// analyser plots its screen) drawn and encoded as a 1600 x 1200 PNG
// (goal: under 50 ms), and the drawing alone.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <cmath>

#include "present/plot_export.h"
#include "present/plot_render.h"

namespace {

// 40 traces of 500 vectors across the paper, each in its own pen, and a
// row of labels.
Plot BusyPlot() {
    Plot plot;
    for (int t = 0; t < 40; ++t) {
        PlotStroke trace;
        trace.pen = 1 + t % 8;
        for (int i = 0; i <= 500; ++i) {
            const double x = 250 + i * 20.0;
            const double y = 1000 + t * 150 + 400 * std::sin(i * 0.07 + t) * std::cos(i * 0.013);
            trace.points.push_back({x, y});
        }
        plot.strokes.push_back(std::move(trace));
    }
    for (int row = 0; row < 10; ++row) {
        PlotLabel label;
        label.text = "MKR 1.5000 GHZ -23.4 DBM";
        label.start = {300, 300.0 + row * 700};
        label.charWidth = 76;
        label.charHeight = 108;
        label.advance = 114;
        plot.labels.push_back(label);
    }
    return plot;
}

void BM_PlotToPng(benchmark::State& state) {
    const Plot plot = BusyPlot();
    qint64 size = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (const auto written = WritePlot(plot, "plot.png", {}, buffer); !written)
            state.SkipWithError(written.error().c_str());
        size = buffer.size();
    }
    state.counters["vectors"] = static_cast<double>(plot.Vectors());
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_PlotToPng)->Unit(benchmark::kMillisecond);

void BM_PlotRender(benchmark::State& state) {
    const Plot plot = BusyPlot();
    for (auto _ : state) {
        const QImage image = RenderPlotImage(plot, {});
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlotRender)->Unit(benchmark::kMillisecond);

} // namespace
