#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "present/mono_picture.h"

class QIODevice;

// Qt's image writers (QtGui), for the formats our own writers do not
// cover (JPEG, TIFF, WebP, PPM, ...).
struct QtImageWriterSet {
    using WriteFn = bool (*)(const MonoPicture& picture, const QByteArray& format,
                             QIODevice& device, std::string& error);

    std::vector<QByteArray> formats; // what Qt's writers declare, lower case
    std::string error;               // why there are none; empty when there are
    WriteFn write = nullptr;         // null when there are none
};

// The program links one definition: zorvik_image has Qt's writers linked
// in (the desktop program, the tests), the command line loads them from
// its image plugin on first use, so that it never loads QtGui for the
// formats our own writers cover. Asking Qt for its writers loads every
// image plugin, so this is built once, on first use.
const QtImageWriterSet& QtImageWriters();
