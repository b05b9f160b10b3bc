#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/mono_picture.h"

// Encodes the 1-bit picture into out as a 1-bit BMP with its two colours
// as the palette: rows bottom-up, each padded to 4 bytes. Returns false
// with the reason in error.
bool EncodeMonoBmp(const MonoPicture& picture, std::vector<uint8_t>& out, std::string& error);
