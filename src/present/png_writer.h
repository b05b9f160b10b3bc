#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "present/mono_picture.h"
#include "present/palette_picture.h"
#include "present/picture_info.h"

// Encodes the 1-bit picture as a 1-bit palette PNG with its own two
// colours, with zlib. Qt's PNG writer gives the same picture, but
// needs QtGui and first loads every image plugin (it asks each whether it
// wants to write PNG), which costs zorvik-cli more than the whole rest of
// a decode. A picture whose dpi is known and the same both ways carries it
// in a pHYs chunk (so does a palette picture). The picture's info goes into
// text chunks (PictureTextEntries: tEXt, or iTXt for text beyond ASCII),
// as do the others'. The bytes, or why not.
tl::expected<std::vector<uint8_t>, std::string> EncodeMonoPng(const MonoPicture& picture,
                                                              const PictureInfo& info = {});

// Encodes a palette picture as an 8-bit palette PNG, compressed at zlib's
// fastest level: a plot is mostly white paper, which that level packs
// nearly as well as the default in a fraction of the time. The bytes, or
// why not.
tl::expected<std::vector<uint8_t>, std::string> EncodePalettePng(const PalettePicture& picture,
                                                                 const PictureInfo& info = {});

// Encodes a print's dots in the smallest PNG that holds them: 1-bit for a
// mono picture, a palette where 256 colours suffice, else 8-bit RGB; with
// its dpi as above. The bytes, or why not.
tl::expected<std::vector<uint8_t>, std::string> EncodeDotsPng(const DotPicture& picture,
                                                              const PictureInfo& info = {});
