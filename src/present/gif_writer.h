#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "present/mono_picture.h"
#include "present/palette_picture.h"

// Encodes the 1-bit picture into out as a GIF with its own two colours,
// exactly, pixel for pixel. Returns false and the reason in error when the
// picture is empty or too large for a GIF.
bool EncodeGif(const MonoPicture& picture, std::vector<uint8_t>& out, std::string& error);

// Encodes a palette picture as a GIF with its palette, pixel for pixel. Returns false and
// the reason in error when it is empty, too large or inconsistent.
bool EncodePaletteGif(const PalettePicture& picture, std::vector<uint8_t>& out, std::string& error);
