// The raster decoder against a plain copy of the same buffer: a capture of
// about 1 MB made of a real print-out repeated (or, when the print-outs are
// not there, a made-up stream of 72-byte rows). Goal: decoding costs at most
// four times the copy.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "capture/raster_decoder.h"

namespace {

constexpr std::size_t kTargetSize = 1 << 20;

std::vector<uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One page as the simulated instrument prints it: raster start, 480 rows of
// 72 bytes, form feed.
std::vector<uint8_t> SyntheticPage() {
    std::vector<uint8_t> page;
    auto append = [&](const char* text) {
        page.insert(page.end(), text, text + std::strlen(text));
    };
    append("\x1b*rA");
    for (int row = 0; row < 480; ++row) {
        append("\x1b*b72W");
        for (int col = 0; col < 72; ++col)
            page.push_back(static_cast<uint8_t>(row % 40 == 0 || col % 9 == 0 ? 0xFF : row * col));
    }
    page.push_back(0x0C);
    return page;
}

const std::vector<uint8_t>& Capture() {
    static const std::vector<uint8_t> capture = [] {
        std::vector<uint8_t> page = ReadFile(ZORVIK_SAMPLES_DIR "/hp8563e_print.pcl");
        if (page.empty())
            page = SyntheticPage();
        std::vector<uint8_t> buffer;
        while (buffer.size() < kTargetSize)
            buffer.insert(buffer.end(), page.begin(), page.end());
        return buffer;
    }();
    return capture;
}

void BM_DecodeCapture(benchmark::State& state) {
    const std::vector<uint8_t>& capture = Capture();
    auto screen = std::make_unique<RasterStore>();
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    for (auto _ : state) {
        DecodeRasterExtended(capture, RasterState{*screen, rows, width, newPage});
        benchmark::DoNotOptimize(screen->Row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_DecodeCapture);

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t>& capture = Capture();
    std::vector<uint8_t> copy(capture.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), capture.data(), capture.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
}
BENCHMARK(BM_Memcpy);

} // namespace
