#pragma once

#include <cstdint>
#include <vector>

#include "capture/dot_picture.h"

// A picture of at most 256 colours: palette entries 0xRRGGBB and one
// index a pixel, rows top to bottom; what the palette writers (PNG, GIF)
// take, with the printer's dpi when the print says it.
struct PalettePicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices; // width * height
    Dpi dpi;

    bool IsValid() const {
        return width > 0 && height > 0 && !palette.empty() && palette.size() <= 256 &&
               indices.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }
};
