#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "capture/dot_picture.h"

// The printer languages Zorvik reads, one entry each, in the order they are
// recognised: the first whose recogniser accepts a dump's first bytes is
// the dump's language. Files in no language here hold no print-out Zorvik
// can read.
class PrintFramer;

struct PrinterLanguage {
    // What becomes of a print in the language: dots this layer decodes, a
    // plot (ParseHpgl), an image file Qt's readers decode, or PostScript
    // that Ghostscript renders (both above this layer).
    enum class Picture : uint8_t { Dots, Plot, ImageFile, PostScript };

    // The short name zorvik-cli prints ("pcl", "escp", "png", ...).
    std::string_view name;
    // Where a print in this language begins in the first bytes of a dump
    // (what comes before it, such as an instrument's answer, is no part of
    // it), or nullopt when the bytes are not in this language.
    std::optional<std::size_t> (*recognise)(std::span<const uint8_t> bytes);
    Picture picture;
    // The decoder of a Dots language; null for the others.
    DecodedPrint (*decode)(std::span<const uint8_t> bytes);
    // A framer for one print in this language, which says where the print
    // ends and the next begins; null where only the quiet time ends a
    // print.
    std::unique_ptr<PrintFramer> (*frame)() = nullptr;
};

// Every language, in recognition order: the image files and PostScript by
// their signatures first, then the Epson family (whose recogniser turns
// away streams with escape sequences no Epson printer knows), PCL raster,
// HP-GL.
std::span<const PrinterLanguage> PrinterLanguages();

// The first language that recognises bytes, with the offset where its print
// begins; nullopt when none does. A dump saved by Zorvik holds its count in
// front of the print: when the count matches the bytes after it, it is
// passed over (the print begins after it).
struct RecognisedLanguage {
    const PrinterLanguage* language;
    std::size_t start;
};
std::optional<RecognisedLanguage> RecogniseLanguage(std::span<const uint8_t> bytes);

// The entry of the language named name, or null.
const PrinterLanguage* FindPrinterLanguage(std::string_view name);

// The print of a dump saved by Zorvik: the bytes after its count (2 bytes,
// or FF FF and 4 bytes, little-endian) when that count is the number of
// bytes after it; else all of bytes.
std::span<const uint8_t> SavedDumpBody(std::span<const uint8_t> bytes);
