#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/mono_picture.h"

// Encodes the 1-bit picture into out as a binary PBM (P4). A PBM has no
// colours: its 1 bits are black, so they are the darker of the picture's
// two colours. Returns false with the reason in error.
bool EncodeMonoPbm(const MonoPicture& picture, std::vector<uint8_t>& out, std::string& error);
