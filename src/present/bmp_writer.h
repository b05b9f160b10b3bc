#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "present/mono_picture.h"

// Encodes the 1-bit picture as a 1-bit BMP with its two colours as the
// palette: rows bottom-up, each padded to 4 bytes, at the picture's dpi
// (100 dpi when it has none). The bytes, or why not.
tl::expected<std::vector<uint8_t>, std::string> EncodeMonoBmp(const MonoPicture& picture);
