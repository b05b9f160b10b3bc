#pragma once

#include <string>

class QImage;
class QIODevice;

// Writes a QImage::Format_Mono picture as a 1-bit palette PNG with its own
// two colours, straight onto device with zlib. Qt's PNG writer gives the
// same picture, but first loads every image plugin (it asks each whether
// it wants to write PNG), which costs zorvik-cli more than the whole rest
// of a decode. Returns false with the reason in error.
bool WriteMonoPng(const QImage& mono, QIODevice& device, std::string& error);
