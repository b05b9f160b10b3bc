#include "capture/languages.h"

#include <array>
#include <cstring>

#include "capture/dpu_decoder.h"
#include "capture/epson_commands.h"
#include "capture/escp_decoder.h"
#include "capture/image_files.h"
#include "capture/pcl_picture.h"
#include "capture/pcx_reader.h"
#include "capture/plot_detector.h"

namespace {

using Picture = PrinterLanguage::Picture;

// A recogniser from a test of the whole file's signature.
template <bool (*Test)(std::span<const uint8_t>)>
std::optional<std::size_t> AtStart(std::span<const uint8_t> bytes) {
    return Test(bytes) ? std::optional<std::size_t>(0) : std::nullopt;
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

const std::array<PrinterLanguage, 11> kLanguages = {{
    {"png", AtStart<IsPng>, Picture::ImageFile, nullptr},
    {"gif", AtStart<IsGif>, Picture::ImageFile, nullptr},
    {"bmp", AtStart<IsBmp>, Picture::ImageFile, nullptr},
    {"tiff", AtStart<IsTiff>, Picture::ImageFile, nullptr},
    {"pcx", AtStart<IsPcx>, Picture::Dots, DecodePcx},
    {"eps", AtStart<IsPostScript>, Picture::PostScript, nullptr},
    {"dpu", Epson<EpsonKind::Dpu>, Picture::Dots, DecodeDpu},
    {"escp2", Epson<EpsonKind::Escp2>, Picture::Dots, DecodeEscp},
    {"escp", Epson<EpsonKind::Escp>, Picture::Dots, DecodeEscp},
    {"pcl", RecognisePcl, Picture::Dots, DecodePcl},
    {"hpgl", FindPlotStart, Picture::Plot, nullptr},
}};

} // namespace

std::span<const PrinterLanguage> PrinterLanguages() {
    return kLanguages;
}

std::optional<RecognisedLanguage> RecogniseLanguage(std::span<const uint8_t> bytes) {
    for (const PrinterLanguage& language : kLanguages)
        if (const auto start = language.recognise(bytes))
            return RecognisedLanguage{&language, *start};
    return std::nullopt;
}

const PrinterLanguage* FindPrinterLanguage(std::string_view name) {
    for (const PrinterLanguage& language : kLanguages)
        if (language.name == name)
            return &language;
    return nullptr;
}
