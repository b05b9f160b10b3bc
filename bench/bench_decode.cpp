// The raster decoder against a plain copy of the same buffer: a capture of
// about 1 MB made of a real print-out repeated (or, when the print-outs are
// not there, a made-up stream of 72-byte rows). Goal: decoding raw rows
// costs at most four times the copy. Beside it, the real print-outs'
// rows re-encoded in the PackBits and delta row modes, and the colour
// print-out's three planes a row, for the figures of those paths.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "capture/extended_decoder.h"
#include "capture/raster_decoder.h"
#include "capture/row_compression.h"

namespace {

constexpr std::size_t kTargetSize = 1 << 20;

// A print-out from the samples folder; empty when it is not there.
std::vector<uint8_t> ReadSample(const std::string& name) {
    return ReadWholeFile(ZORVIK_SAMPLES_DIR "/" + name).value_or(std::vector<uint8_t>{});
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
        std::vector<uint8_t> page = ReadSample("hp8563e_print.pcl");
        if (page.empty())
            page = SyntheticPage();
        std::vector<uint8_t> buffer;
        while (buffer.size() < kTargetSize)
            buffer.insert(buffer.end(), page.begin(), page.end());
        return buffer;
    }();
    return capture;
}

// The default decoder; DecodeRaster is the classic one.
void DecodeExtended(std::span<const uint8_t> stream, RasterState raster) {
    DecodeRasterExtended(stream, raster);
}

using Decoder = void (*)(std::span<const uint8_t>, RasterState);

// Decodes capture over and over into one store, as the poll loop does.
void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& capture,
                Decoder decode = DecodeExtended) {
    auto screen = std::make_unique<RasterStore>();
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    for (auto _ : state) {
        decode(capture, RasterState{*screen, rows, width, newPage});
        benchmark::DoNotOptimize(screen->Row(0));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * capture.size()));
    state.counters["rows"] = rows;
    state.counters["width"] = width;
}

void BM_DecodeCapture(benchmark::State& state) {
    DecodeLoop(state, Capture());
}
BENCHMARK(BM_DecodeCapture);

// The classic decoder on the same capture, the mark the default one's raw
// rows are held to.
void BM_DecodeClassic(benchmark::State& state) {
    DecodeLoop(state, Capture(), DecodeRaster);
}
BENCHMARK(BM_DecodeClassic);

// The pixel rows of a print-out (planes ORed), read plainly: each
// ESC*b<n>V or ESC*b<n>W and its n bytes.
std::vector<std::vector<uint8_t>> PrintRows(const std::vector<uint8_t>& print) {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> row;
    for (std::size_t i = 0; i + 3 < print.size(); ++i) {
        if (print[i] != 0x1B || print[i + 1] != '*' || print[i + 2] != 'b')
            continue;
        std::size_t at = i + 3, n = 0;
        for (; at < print.size() && print[at] >= '0' && print[at] <= '9'; ++at)
            n = n * 10 + (print[at] - '0');
        if (at == print.size() || (print[at] != 'V' && print[at] != 'W'))
            continue;
        const std::size_t end = std::min(print.size(), at + 1 + n);
        row.resize(std::max(row.size(), end - at - 1), 0);
        for (std::size_t k = at + 1; k < end; ++k)
            row[k - at - 1] |= print[k];
        if (print[at] == 'W')
            rows.push_back(std::exchange(row, {}));
        i = end - 1;
    }
    return rows;
}

// A capture of about 1 MB: the print-outs' rows (or the made-up page's)
// sent again and again in mode, each print from a raster start.
std::vector<uint8_t> Reencoded(int mode) {
    std::vector<std::vector<uint8_t>> prints;
    for (const char* name :
         {"hp8563e_print.pcl", "tek_tds420a_laserjet.pcl", "advantest_r3273_color.pcl"}) {
        const std::vector<uint8_t> print = ReadSample(name);
        if (!print.empty())
            prints.push_back(print);
    }
    if (prints.empty())
        prints.push_back(SyntheticPage());
    std::vector<uint8_t> capture;
    auto append = [&](const std::string& text) {
        capture.insert(capture.end(), text.begin(), text.end());
    };
    while (capture.size() < kTargetSize) {
        for (const std::vector<uint8_t>& print : prints) {
            append("\x1b*rA\x1b*b" + std::to_string(mode) + "M");
            std::vector<uint8_t> seed;
            for (const std::vector<uint8_t>& row : PrintRows(print)) {
                const std::vector<uint8_t> sent = CompressRow(mode, row, seed);
                append("\x1b*b" + std::to_string(sent.size()) + "W");
                capture.insert(capture.end(), sent.begin(), sent.end());
                seed = row;
            }
            capture.push_back(0x0C);
        }
    }
    return capture;
}

void BM_DecodeCompressed(benchmark::State& state) {
    static const std::vector<uint8_t> packBits = Reencoded(2), delta = Reencoded(3);
    const std::vector<uint8_t>& capture = state.range(0) == 2 ? packBits : delta;
    state.counters["captureBytes"] = static_cast<double>(capture.size());
    DecodeLoop(state, capture);
}
BENCHMARK(BM_DecodeCompressed)->Arg(2)->Arg(3);

// The colour print-out as it came: three planes a row, 960 rows of 1280
// pixels (a made-up page of three planes when it is not there).
void BM_DecodeColour(benchmark::State& state) {
    static const std::vector<uint8_t> capture = [] {
        std::vector<uint8_t> print = ReadSample("advantest_r3273_color.pcl");
        if (!print.empty())
            return print;
        const std::string row = "\x1b*b160V" + std::string(160, 'c');
        std::string page = "\x1b*r-3U\x1b*rA";
        for (int y = 0; y < 960; ++y)
            page += row + row + "\x1b*b160W" + std::string(160, 'k');
        page += '\x0c';
        return std::vector<uint8_t>(page.begin(), page.end());
    }();
    DecodeLoop(state, capture);
}
BENCHMARK(BM_DecodeColour);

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
