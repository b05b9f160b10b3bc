#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "present/mono_picture.h"

// Encodes the 1-bit picture as a binary PBM (P4). A PBM has no colours:
// its 1 bits are black, so they are the darker of the picture's two
// colours. The bytes, or why not.
tl::expected<std::vector<uint8_t>, std::string> EncodeMonoPbm(const MonoPicture& picture);
