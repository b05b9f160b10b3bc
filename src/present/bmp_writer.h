#pragma once

#include <string>

#include "present/mono_picture.h"

class QIODevice;

// Writes the 1-bit picture onto device as a 1-bit BMP with its two colours
// as the palette: rows bottom-up, each padded to 4 bytes. Returns false
// with the reason in error.
bool WriteMonoBmp(const MonoPicture& picture, QIODevice& device, std::string& error);
