#include "capture/languages.h"

#include <array>
#include <cstring>

#include "capture/dpu_decoder.h"
#include "capture/epson_commands.h"
#include "capture/epson_framer.h"
#include "capture/escp_decoder.h"
#include "capture/file_framers.h"
#include "capture/hpgl_framer.h"
#include "capture/image_files.h"
#include "capture/pcl_framer.h"
#include "capture/pcl_picture.h"
#include "capture/pcx_reader.h"
#include "capture/plot_detector.h"

namespace {

using Picture = PrinterLanguage::Picture;

// How far into a dump an instrument's answer may run before a file.
constexpr std::size_t kAnswerScan = 512;

bool IsAnswerText(uint8_t b) {
    return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\t';
}

// A recogniser from a test of a file's signature: the file begins at the
// first byte, or after the lines of text an instrument answered to a
// command (its identity) before it sent the file.
template <bool (*Test)(std::span<const uint8_t>)>
std::optional<std::size_t> AfterAnswer(std::span<const uint8_t> bytes) {
    std::size_t at = 0;
    while (!Test(bytes.subspan(at))) {
        std::size_t end = at;
        while (end < bytes.size() && end < kAnswerScan && IsAnswerText(bytes[end]))
            ++end;
        if (end >= bytes.size() || end >= kAnswerScan || bytes[end] != '\n')
            return std::nullopt;
        at = end + 1;
    }
    return at;
}

template <EpsonKind Kind> std::optional<std::size_t> Epson(std::span<const uint8_t> bytes) {
    return ClassifyEpson(bytes) == Kind ? std::optional<std::size_t>(0) : std::nullopt;
}

// ESC*b...W or ...V (a raster row or plane) or ESC*r...A (a raster start) at
// `at`, with values and lower-case parameter letters between.
bool RasterSequenceAt(std::span<const uint8_t> s, std::size_t at) {
    if (s.size() - at < 4 || s[at + 1] != '*' || (s[at + 2] != 'b' && s[at + 2] != 'r'))
        return false;
    const bool row = s[at + 2] == 'b';
    for (std::size_t i = at + 3; i < s.size(); ++i) {
        const uint8_t b = s[i];
        if ((b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.' || (b >= 'a' && b <= 'z'))
            continue;
        return row ? (b == 'W' || b == 'V') : b == 'A';
    }
    return false;
}

// PCL: the bytes hold raster graphics; the print is taken from the first
// byte, since its set-up commands come first.
std::optional<std::size_t> RecognisePcl(std::span<const uint8_t> bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const void* hit = std::memchr(bytes.data() + at, 0x1B, bytes.size() - at);
        if (!hit)
            break;
        at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - bytes.data());
        if (RasterSequenceAt(bytes, at))
            return 0;
    }
    return std::nullopt;
}

template <class Framer> std::unique_ptr<PrintFramer> MakeFramer() {
    return std::make_unique<Framer>();
}

template <EpsonKind Kind> std::unique_ptr<PrintFramer> MakeEpsonFramer() {
    return std::make_unique<EpsonFramer>(Kind);
}

// What ends a print in each language, by its framer:
// - png: the IEND chunk; gif: the trailer; bmp: the end of the pixels the
//   info header gives; tiff: the furthest data its directories point at;
//   pcx: the run-length rows the header gives, and a 256-colour palette;
// - eps: the "%%EOF" line outside embedded documents, a Ctrl-D, or the
//   sections of a binary EPS header;
// - dpu: the tear-off feed after the last band;
// - escp2: a form feed or the job's closing ESC @ after graphics;
// - escp: a form feed or an ESC @ after graphics; paper fed twice after the
//   last graphics (as 24-pin prints end) ends it only if no byte follows;
// - pcl: the end of raster graphics, a form feed or a reset after rows;
// - hpgl: PG, or IN after drawing.
// Each falls back to the quiet time when its print does not say its end:
// an ESC/P or ESC/P2 print with no form feed, reset or feeds after its
// graphics, PostScript with no "%%EOF", a plot with no PG, a file whose
// header does not give its size (a compressed BMP without its image size).
const std::array<PrinterLanguage, 11> kLanguages = {{
    {"png", AfterAnswer<IsPng>, Picture::ImageFile, nullptr, MakeFramer<PngFramer>},
    {"gif", AfterAnswer<IsGif>, Picture::ImageFile, nullptr, MakeFramer<GifFramer>},
    {"bmp", AfterAnswer<IsBmp>, Picture::ImageFile, nullptr, MakeFramer<BmpFramer>},
    {"tiff", AfterAnswer<IsTiff>, Picture::ImageFile, nullptr, MakeFramer<TiffFramer>},
    {"pcx", AfterAnswer<IsPcx>, Picture::Dots, DecodePcx, MakeFramer<PcxFramer>},
    {"eps", AfterAnswer<IsPostScript>, Picture::PostScript, nullptr, MakeFramer<PostScriptFramer>},
    {"dpu", Epson<EpsonKind::Dpu>, Picture::Dots, DecodeDpu, MakeEpsonFramer<EpsonKind::Dpu>},
    {"escp2", Epson<EpsonKind::Escp2>, Picture::Dots, DecodeEscp,
     MakeEpsonFramer<EpsonKind::Escp2>},
    {"escp", Epson<EpsonKind::Escp>, Picture::Dots, DecodeEscp, MakeEpsonFramer<EpsonKind::Escp>},
    {"pcl", RecognisePcl, Picture::Dots, DecodePcl, MakeFramer<PclFramer>},
    {"hpgl", FindPlotStart, Picture::Plot, nullptr, MakeFramer<HpglFramer>},
}};

} // namespace

std::span<const PrinterLanguage> PrinterLanguages() {
    return kLanguages;
}

std::span<const uint8_t> SavedDumpBody(std::span<const uint8_t> bytes) {
    const auto le = [&](std::size_t at, int count) {
        uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
        return value;
    };
    if (bytes.size() >= 2 && le(0, 2) < 0xFFFF && le(0, 2) == bytes.size() - 2)
        return bytes.subspan(2);
    if (bytes.size() >= 6 && le(0, 2) == 0xFFFF && le(2, 4) == bytes.size() - 6)
        return bytes.subspan(6);
    return bytes;
}

std::optional<RecognisedLanguage> RecogniseLanguage(std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> body = SavedDumpBody(bytes);
    const std::size_t prefix = bytes.size() - body.size();
    for (const PrinterLanguage& language : kLanguages)
        if (const auto start = language.recognise(body))
            return RecognisedLanguage{&language, prefix + *start};
    return std::nullopt;
}

const PrinterLanguage* FindPrinterLanguage(std::string_view name) {
    for (const PrinterLanguage& language : kLanguages)
        if (language.name == name)
            return &language;
    return nullptr;
}
