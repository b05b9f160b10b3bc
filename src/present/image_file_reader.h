#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <tl/expected.hpp>

#include "capture/dot_picture.h"

// Image files that instruments send in place of printer data (BMP, GIF,
// PNG, TIFF), read by Qt's image readers (TIFF through Debian's
// qt6-image-formats-plugins) into a dot picture, one pixel a dot, at the
// resolution the file states. A file Qt cannot read gives its reason.
tl::expected<DecodedPrint, std::string> ReadImageFile(std::span<const uint8_t> bytes);
