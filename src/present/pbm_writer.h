#pragma once

#include <string>

#include "present/mono_picture.h"

class QIODevice;

// Writes the 1-bit picture onto device as a binary PBM (P4). A PBM has no
// colours: its 1 bits are black, so they are the darker of the picture's
// two colours. Returns false with the reason in error.
bool WriteMonoPbm(const MonoPicture& picture, QIODevice& device, std::string& error);
