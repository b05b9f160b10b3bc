#pragma once

#include <QImage>

#include "present/mono_picture.h"

// The same picture as a QImage::Format_Mono (colour 0 the background,
// 1 black, at the picture's dpi when it has one) and back. A null picture
// gives a null image and the reverse.
QImage ToQImage(const MonoPicture& picture);

// Any image becomes two colours (threshold, no dithering) on the way.
MonoPicture ToMonoPicture(const QImage& image);
