#pragma once

#include <string>

#include "present/mono_picture.h"

class QIODevice;

// Writes the 1-bit picture onto device as a GIF with its own two colours,
// exactly, pixel for pixel. Returns false and the reason in error when the
// picture is empty or too large for a GIF, or the device refuses the bytes.
bool WriteGif(const MonoPicture& picture, QIODevice& device, std::string& error);
