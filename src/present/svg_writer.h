#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/mono_picture.h"

// Encodes the picture as an SVG document of its own size (its view box)
// that holds it as an embedded PNG (a data: URI), drawn with crisp pixels
// when scaled. A raster has no vectors to give; this lets it go wherever
// SVG is wanted, such as beside plots saved as SVG. Returns false with the
// reason in error.
bool EncodeRasterSvg(const MonoPicture& picture, std::vector<uint8_t>& out, std::string& error);
