#pragma once

#include <QImage>
#include <string>

class QIODevice;

// Writes image onto device as a GIF with a 2-colour palette. A Format_Mono
// picture is written exactly, pixel for pixel, with its own two colours;
// any other image is reduced to two colours first. Returns false and the
// reason in error when the picture is empty or too large for a GIF, or the
// device refuses the bytes.
bool WriteGif(const QImage& image, QIODevice& device, std::string& error);
