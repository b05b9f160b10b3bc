#pragma once

#include <string>

#include "present/mono_picture.h"

class QIODevice;

// Writes the 1-bit picture as a 1-bit palette PNG with its own two
// colours, straight onto device with zlib. Qt's PNG writer gives the same
// picture, but needs QtGui and first loads every image plugin (it asks
// each whether it wants to write PNG), which costs zorvik-cli more than
// the whole rest of a decode. Returns false with the reason in error.
bool WriteMonoPng(const MonoPicture& picture, QIODevice& device, std::string& error);
