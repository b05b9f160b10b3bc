// The decoders of the printer languages, in MB/s of print-out: Epson ESC/P
// (9-pin and 24-pin bit images) and ESC/P2 raster (mono and colour) at 200
// MB/s or more, PCX at 100 MB/s or more; the DPU and the PCL colour print
// beside them. Each decodes a real print-out whole, into a new picture, as
// Open and convert do; when the print-outs are not there, a made-up stream
// of the same shape stands in. An EPS page through Ghostscript is timed
// beside them.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/file_io.h"
#include "capture/dpu_decoder.h"
#include "capture/escp_decoder.h"
#include "capture/languages.h"
#include "capture/pcl_picture.h"
#include "capture/pcx_reader.h"
#include "present/postscript.h"

namespace {

std::vector<uint8_t> ReadSample(const std::string& name) {
    return ReadWholeFile(ZORVIK_SAMPLES_DIR "/" + name).value_or(std::vector<uint8_t>{});
}

void Append(std::vector<uint8_t>& out, std::initializer_list<int> bytes) {
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
}

// 60 bands of 800 columns of ESC L, fed 24/216 inch: the TDS420A's shape.
std::vector<uint8_t> MadeUpNinePin() {
    std::vector<uint8_t> out;
    for (int band = 0; band < 60; ++band) {
        Append(out, {0x1B, 'L', 800 & 0xFF, 800 >> 8});
        for (int c = 0; c < 800; ++c)
            out.push_back(static_cast<uint8_t>(c % 7 == 0 ? 0xFF : band * c));
        Append(out, {0x1B, 'J', 24, '\r'});
    }
    return out;
}

// 480 rows of 640 dots of ESC ., one colour plane each, on one row.
std::vector<uint8_t> MadeUpRaster(int planes) {
    std::vector<uint8_t> out;
    for (int row = 0; row < 480; ++row) {
        for (int p = 0; p < planes; ++p) {
            Append(out, {0x1B, 'r', planes == 1 ? 0 : (1 << p) & 7, 0x1B, '.', 0, 10, 10, 1,
                         640 & 0xFF, 640 >> 8});
            for (int b = 0; b < 80; ++b)
                out.push_back(static_cast<uint8_t>((row + b * p) % 5 == 0 ? 0xF0 : 0));
            out.push_back('\r');
        }
        Append(out, {0x1B, '(', 'v', 2, 0, 1, 0});
    }
    return out;
}

// A 640 x 480 mono PCX, run-length coded.
std::vector<uint8_t> MadeUpPcx() {
    std::vector<uint8_t> out(128, 0);
    out[0] = 0x0A, out[1] = 5, out[2] = 1, out[3] = 1, out[65] = 1, out[66] = 80;
    out[8] = 639 & 0xFF, out[9] = 639 >> 8, out[10] = 479 & 0xFF, out[11] = 479 >> 8;
    out[19] = out[20] = out[21] = 0xFF;
    for (int row = 0; row < 480; ++row)
        for (int b = 0; b < 80; b += 10)
            Append(out, {0xC9, 0xFF, (row * b) & 0x3F});
    return out;
}

void Decode(benchmark::State& state, const std::string& sample, std::vector<uint8_t> (*madeUp)(),
            DecodedPrint (*decode)(std::span<const uint8_t>)) {
    std::vector<uint8_t> bytes = ReadSample(sample);
    if (bytes.empty())
        bytes = madeUp();
    for (auto _ : state) {
        DecodedPrint print = decode(bytes);
        benchmark::DoNotOptimize(print.picture.dots.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeEscp9(benchmark::State& state) {
    Decode(state, "tek_tds420a_epson9.esc_p", MadeUpNinePin, DecodeEscp);
}
void BM_DecodeEscp24(benchmark::State& state) {
    Decode(state, "advantest_r3273_epson24_mono.esc_p", MadeUpNinePin, DecodeEscp);
}
void BM_DecodeEscp2Mono(benchmark::State& state) {
    Decode(
        state, "advantest_r3273_escp2_raster_mono.esc_p_rast", [] { return MadeUpRaster(1); },
        DecodeEscp);
}
void BM_DecodeEscp2Colour(benchmark::State& state) {
    Decode(
        state, "advantest_r3273_escp2_raster_colour.esc_p_rast", [] { return MadeUpRaster(4); },
        DecodeEscp);
}
void BM_DecodeDpu(benchmark::State& state) {
    Decode(state, "tek_tds420a_dpu411.prtcap", MadeUpNinePin, DecodeDpu);
}
void BM_DecodePcx(benchmark::State& state) {
    Decode(state, "tek_tds420a_screen.pcx", MadeUpPcx, DecodePcx);
}
void BM_DecodePclColour(benchmark::State& state) {
    Decode(
        state, "advantest_r3273_color.pcl", [] { return std::vector<uint8_t>{}; }, DecodePcl);
}
// An EPS page through Ghostscript, as a separate process in its sandbox:
// the TDS420A's screen as a PostScript image, rendered at 150 dpi and read
// back as dots. Skipped when gs or the print-out is missing.
void BM_RenderEpsPage(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ReadSample("tek_tds420a_mono_image.eps");
    if (bytes.empty() || GhostscriptProgram().empty()) {
        state.SkipWithError("no gs or no EPS print-out");
        return;
    }
    for (auto _ : state) {
        const auto page = RenderPostScript(bytes);
        if (!page) {
            state.SkipWithError(page.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(page->picture.dots.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Telling the language of a print-out, the dearest case: a PCL print, which
// every recogniser before PCL's looks at first.
void BM_RecogniseLanguage(benchmark::State& state) {
    std::vector<uint8_t> bytes = ReadSample("advantest_r3273_color.pcl");
    for (auto _ : state)
        benchmark::DoNotOptimize(RecogniseLanguage(bytes));
}

} // namespace

BENCHMARK(BM_DecodeEscp9);
BENCHMARK(BM_DecodeEscp24);
BENCHMARK(BM_DecodeEscp2Mono);
BENCHMARK(BM_DecodeEscp2Colour);
BENCHMARK(BM_DecodeDpu);
BENCHMARK(BM_DecodePcx);
BENCHMARK(BM_DecodePclColour);
BENCHMARK(BM_RecogniseLanguage);
BENCHMARK(BM_RenderEpsPage)->Unit(benchmark::kMillisecond)->Iterations(5);
