#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

// The printer languages the simulated instrument prints its screen in, as
// the print menus of instruments of its day offer them (--language).
enum class PrintLanguage : uint8_t {
    Pcl,
    Escp9,
    Escp24,
    Escp2,
    Escp2Colour,
    Dpu411,
    Bmp,
    Pcx,
    Tiff,
    Eps,
};

// The language --language names ("pcl", "escp9", ...); nullopt for none.
std::optional<PrintLanguage> PrintLanguageNamed(std::string_view name);
// Every name, separated by "|".
std::string PrintLanguageNames();

// The bytes of print number n in language; PCL sends its rows in format.
std::vector<uint8_t> PrintIn(PrintLanguage language, int printNumber, RasterFormat format = {});
