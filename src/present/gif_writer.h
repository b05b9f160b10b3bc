#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "present/mono_picture.h"
#include "present/palette_picture.h"

// Encodes the 1-bit picture as a GIF with its own two colours, exactly,
// pixel for pixel. The bytes, or why not (the picture is empty or too
// large for a GIF).
tl::expected<std::vector<uint8_t>, std::string> EncodeGif(const MonoPicture& picture);

// Encodes a palette picture as a GIF with its palette, pixel for pixel.
// The bytes, or why not (it is empty, too large or inconsistent).
tl::expected<std::vector<uint8_t>, std::string> EncodePaletteGif(const PalettePicture& picture);
