/*
 * Maps language names to PrintLanguage values and renders a print in the chosen one. Name lookup
 * and the list of names both read kLanguages, so they can't disagree; PrintIn has its own switch,
 * which a new language needs as well.
 */
#include "print_languages.h"

#include <array>

#include "epson_print.h"
#include "screen_image.h"

namespace {

struct Entry {
    PrintLanguage language;
    std::string_view name;
};

// The order here is the order PrintLanguageNames lists. The array size has to match the rows: a
// larger one would leave an entry with an empty name.
constexpr std::array<Entry, 10> kLanguages = {{
    {PrintLanguage::Pcl, "pcl"},
    {PrintLanguage::Escp9, "escp9"},
    {PrintLanguage::Escp24, "escp24"},
    {PrintLanguage::Escp2, "escp2"},
    {PrintLanguage::Escp2Colour, "escp2-colour"},
    {PrintLanguage::Dpu411, "dpu411"},
    {PrintLanguage::Bmp, "bmp"},
    {PrintLanguage::Pcx, "pcx"},
    {PrintLanguage::Tiff, "tiff"},
    {PrintLanguage::Eps, "eps"},
}};

} // namespace

// The match is exact, so "PCL" finds nothing.
std::optional<PrintLanguage> PrintLanguageNamed(std::string_view name) {
    for (const Entry& entry : kLanguages)
        if (entry.name == name)
            return entry.language;
    return std::nullopt;
}

std::string PrintLanguageNames() {
    std::string names;
    for (const Entry& entry : kLanguages)
        names += (names.empty() ? "" : "|") + std::string(entry.name);
    return names;
}

std::vector<uint8_t> PrintIn(PrintLanguage language, int printNumber, RasterFormat format) {
    const ScreenLayers screen = DrawScreenLayers(printNumber);
    // Pcl leaves the switch for the raster stream at the end, the one encoder that takes format;
    // the others ignore it. Escp2Colour alone needs the separate trace and marker layers.
    switch (language) {
    case PrintLanguage::Pcl:
        break;
    case PrintLanguage::Escp9:
        return EpsonNinePin(screen.all);
    case PrintLanguage::Escp24:
        return EpsonTwentyFourPin(screen.all);
    case PrintLanguage::Escp2:
        return EscP2Raster(screen.all);
    case PrintLanguage::Escp2Colour:
        return EscP2Colour(screen.all, screen.trace, screen.marker);
    case PrintLanguage::Dpu411:
        return Dpu411(screen.all);
    case PrintLanguage::Bmp:
        return BmpFile(screen.all);
    case PrintLanguage::Pcx:
        return PcxFile(screen.all);
    case PrintLanguage::Tiff:
        return TiffFile(screen.all);
    case PrintLanguage::Eps:
        return EpsFile(screen.all);
    }
    return RasterStream(screen.all, format);
}
