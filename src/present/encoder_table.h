#pragma once

#include <QByteArray>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "capture/dot_picture.h"
#include "present/mono_picture.h"
#include "present/picture_page.h"

class QIODevice;

// Puts the bytes an encoder made in memory onto device; the encoder's
// failure, or the device's, when there is one.
tl::expected<void, std::string>
WriteEncodedBytes(const tl::expected<std::vector<uint8_t>, std::string>& encoded,
                  QIODevice& device);

// One image encoder: a name for messages, the file-name extensions that
// choose it (lower case, dot included) and how it writes a picture.
struct ImageEncoder {
    // Writes a 1-bit picture onto device, or says why not. Page formats
    // (PDF) lay the picture out on a page as options say; image formats
    // take no notice of them.
    using WriteFn = tl::expected<void, std::string> (*)(const ImageEncoder& self,
                                                        const MonoPicture& picture,
                                                        const PageOptions& options,
                                                        QIODevice& device);
    // Writes a picture in colour (Indexed or Rgb dots) the same way.
    using WriteColourFn = tl::expected<void, std::string> (*)(const ImageEncoder& self,
                                                              const DotPicture& picture,
                                                              const PageOptions& options,
                                                              QIODevice& device);

    std::string name;                    // "PNG", "JPEG", "GIF", ...
    QByteArray format;                   // Qt's format name; empty for our own writers
    std::vector<std::string> extensions; // ".png", ".jpeg", ".jpg", ...
    WriteFn write = nullptr;
    WriteColourFn writeColour = nullptr;

    tl::expected<void, std::string> Write(const MonoPicture& picture, QIODevice& device,
                                          const PageOptions& options = {}) const {
        return write(*this, picture, options, device);
    }
    // A print's dots: a mono picture as the exact 1-bit file, a colour one
    // in its colours (a palette where the format has one and 256 colours
    // suffice); formats that hold only black and white get every ink black.
    tl::expected<void, std::string> Write(const DotPicture& picture, QIODevice& device,
                                          const PageOptions& options = {}) const;
};

// The encoder table in its fixed order: PNG, JPEG, BMP, GIF, then every
// other format that Qt's image writers declare and our PBM, PDF and SVG, in
// alphabetical order. PNG, BMP, GIF and PBM are our own writers (exact
// 1-bit files); SVG holds our PNG embedded (svg_writer.h); PDF is the printed page (picture_page.h)
// through Qt's PDF writer; the rest are Qt's image writers (qt_writer.h). Asking Qt for its writers
// loads every image plugin, so the table is built once, on first use.
const std::vector<ImageEncoder>& ImageEncoders();

// The extension of the last path component of path: from its last ".",
// the dot included, in lower case; empty when that component has no ".".
// A dot in a folder name does not count.
std::string ImageExtension(const std::string& path);

// The first encoder of the table that declares the extension of path,
// ignoring letter case; nullptr when none does (no extension, ".txt").
// Our own writers and the formats built into Qt are found without building
// the whole table; the result is the same as walking it.
const ImageEncoder* FindImageEncoder(const std::string& path);

// Every extension of the table, in table order: ".png, .jpeg, .jpg, ...".
std::string ImageExtensionList();
