// The HP-GL parser on a plot of 20,000 vectors, as an analyser plots a
// dense screen: a scaled grid, four traces of short pen-down runs with
// several pairs to a command, and a few labels; and the trace data taken
// from that plot (goal: under 20 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "capture/hpgl_parser.h"
#include "capture/plot_trace.h"

namespace {

// Both benchmarks read the same HP-GL text, which is built on first use and then kept: one times
// the parse, the other parses before its loop and times only the trace extraction. This total
// includes the grid's 22 vectors, so the traces supply the remaining 19,978.
constexpr int kVectors = 20'000;

const std::string& DensePlot() {
    static const std::string plot = [] {
        std::string text = "IN;DF;SP1;IP250,279,10250,7479;SC0,1000,0,1000;\r\n";
        int vectors = 0;
        // Eleven positions, 0 to 1000 in steps of 100, each give one vertical and one horizontal
        // line across the whole SC range.
        for (int line = 0; line <= 10; ++line, vectors += 2) {
            text += "PU" + std::to_string(line * 100) + ",0;PD" + std::to_string(line * 100) +
                    ",1000;\r\n";
            text += "PU0," + std::to_string(line * 100) + ";PD1000," + std::to_string(line * 100) +
                    ";\r\n";
        }
        text += "SP3;PU20,960;LBCH1: S21 log MAG 10 dB/ REF 0 dB\x03\r\n";
        // The shared count ends both loops: 19 traces of 1000 vectors, then a twentieth cut short
        // at 978.
        for (int trace = 0; vectors < kVectors; ++trace) {
            text += "SP" + std::to_string(2 + trace % 4) + ";PU0,500;PD";
            for (int i = 1; i <= 1000 && vectors < kVectors; ++i, ++vectors) {
                const int x = i;
                // The remainder is 0 to 399, so y stays within 300 to 699, inside the scale; i = 1
                // on trace 1 gives 138, hence y = 438.
                const int y = 500 + ((i * 37 + trace * 101) % 400) - 200;
                // Every eighth pair closes its command and opens a new PD, so the pen stays down
                // between runs.
                text += std::to_string(x) + ',' + std::to_string(y) + (i % 8 ? "," : ";PD");
            }
            text += ";PU;\r\n";
        }
        return text;
    }();
    return plot;
}

void BM_ParseHpgl(benchmark::State& state) {
    const std::string& plot = DensePlot();
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(plot.data()),
                                         plot.size());
    std::size_t vectors = 0;
    for (auto _ : state) {
        // The Plot is destroyed within each pass, so freeing it is timed too.
        const Plot parsed = ParseHpgl(bytes);
        vectors = parsed.Vectors();
        benchmark::DoNotOptimize(vectors);
    }
    state.counters["vectors"] = static_cast<double>(vectors);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plot.size()));
}
BENCHMARK(BM_ParseHpgl)->Unit(benchmark::kMillisecond);

void BM_ExtractTraces(benchmark::State& state) {
    const std::string& text = DensePlot();
    const Plot plot = ParseHpgl(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::size_t traces = 0;
    for (auto _ : state) {
        const PlotTraces found = ExtractTraces(plot);
        traces = found.traces.size();
        benchmark::DoNotOptimize(traces);
    }
    state.counters["vectors"] = static_cast<double>(plot.Vectors());
    state.counters["traces"] = static_cast<double>(traces);
}
BENCHMARK(BM_ExtractTraces)->Unit(benchmark::kMillisecond);

} // namespace
