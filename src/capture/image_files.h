#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "capture/dot_picture.h"

// Image files and PostScript that instruments send in place of printer data,
// told apart by how they begin, and measured by what their own structure
// says, so a capture knows where one ends. The pictures themselves are read
// above this layer (Qt's image readers, Ghostscript); PCX has its own reader
// (pcx_reader.h).

// PNG: the eight-byte signature.
bool IsPng(std::span<const uint8_t> bytes);
// GIF: "GIF87a" or "GIF89a".
bool IsGif(std::span<const uint8_t> bytes);
// BMP: "BM" and an info header of a size BMP files have.
bool IsBmp(std::span<const uint8_t> bytes);
// TIFF: "II*\0" or "MM\0*".
bool IsTiff(std::span<const uint8_t> bytes);
// PostScript and EPS: "%!" (after any Ctrl-D, white space or a PJL job
// header), or the binary header of an EPS file with a preview.
bool IsPostScript(std::span<const uint8_t> bytes);

// Where the file that starts bytes ends, by its own structure: the last
// chunk of a PNG (IEND), the trailer of a GIF, the pixel data of a BMP (its
// header's file size is not trusted: instruments write it wrong), the
// furthest data a TIFF's directories point at, the line after a PostScript
// file's "%%EOF" (or its Ctrl-D). nullopt while the bytes end first, or when
// the structure says nothing of its end.
std::optional<std::size_t> PngLength(std::span<const uint8_t> bytes);
std::optional<std::size_t> GifLength(std::span<const uint8_t> bytes);
std::optional<std::size_t> BmpLength(std::span<const uint8_t> bytes);
std::optional<std::size_t> TiffLength(std::span<const uint8_t> bytes);
std::optional<std::size_t> PostScriptLength(std::span<const uint8_t> bytes);
// Where a BMP file ends by its header (the file header and the whole info
// header): the end of its pixel data (uncompressed rows measured from the
// picture, compressed ones from the info header's image size) or of an
// embedded colour profile after them. nullopt for a header too short, or a
// compressed file that does not give its image size.
std::optional<uint64_t> BmpFileEnd(std::span<const uint8_t> header);
// The length of whichever of these files bytes starts with; nullopt as above,
// and for bytes that start no such file.
std::optional<std::size_t> FileLength(std::span<const uint8_t> bytes);

// The resolution an image file states: a BMP's pixels a metre, a PNG's pHYs
// chunk (in metres), a TIFF's XResolution and YResolution (in inches or
// centimetres); unknown when the file states none or 0 (as many do), and
// for GIF, which has no place for it.
Dpi ImageFileDpi(std::span<const uint8_t> bytes);

// Where the PostScript itself begins: past any Ctrl-D, white space and PJL
// job header before "%!", or at the PostScript part of a binary EPS file.
// Its end is where the binary header says, else the end of bytes.
std::span<const uint8_t> PostScriptPart(std::span<const uint8_t> bytes);
