#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "present/mono_picture.h"

class QIODevice;

// The command line's image plugin (zorvik_qtimage): Qt's image writers
// behind three C entry points, so that zorvik-cli loads QtGui only when a
// picture goes to a format that our own writers do not cover. The plugin
// is built from the same sources as the program; the version guards
// against a plugin left from another build.
inline constexpr int kImagePluginVersion = 1;

extern "C" {
// Returns kImagePluginVersion of the plugin's build.
using ImagePluginVersionFn = int (*)();
// Fills formats with what Qt's writers declare, lower case.
using ImagePluginFormatsFn = void (*)(std::vector<QByteArray>* formats);
// Writes picture onto device in format; false with the reason in error.
using ImagePluginWriteFn = bool (*)(const MonoPicture* picture, const QByteArray* format,
                                    QIODevice* device, std::string* error);
}

inline constexpr const char* kImagePluginVersionName = "zorvik_qtimage_version";
inline constexpr const char* kImagePluginFormatsName = "zorvik_qtimage_formats";
inline constexpr const char* kImagePluginWriteName = "zorvik_qtimage_write";
