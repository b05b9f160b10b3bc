#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "capture/dot_picture.h"
#include "present/mono_picture.h"

// Encodes the picture as an SVG document of its own size (its view box)
// that holds it as an embedded PNG (a data: URI), drawn with crisp pixels
// when scaled. A raster has no vectors to give; this lets it go wherever
// SVG is wanted, such as beside plots saved as SVG. The bytes, or why not.
tl::expected<std::vector<uint8_t>, std::string> EncodeRasterSvg(const MonoPicture& picture);

// The same for a print's dots, in their colours (EncodeDotsPng).
tl::expected<std::vector<uint8_t>, std::string> EncodeDotsSvg(const DotPicture& picture);
