#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A printer's resolution across and down, in dots per inch; 0 when the print
// does not say.
struct Dpi {
    int horizontal = 0;
    int vertical = 0;

    bool Known() const { return horizontal > 0 && vertical > 0; }
    bool operator==(const Dpi&) const = default;
};

// A print as its printer lays it down: one dot per pixel on the printer's dot
// grid, with the grid's resolution. Instruments send their screen dot by dot,
// so the grid is the screen, even where the printer's dots are not square.
//
// Three forms, from the smallest:
// - Mono: one bit a dot, rows of `stride` bytes, the most significant bit
//   leftmost, a set bit black ink, a clear bit paper; the bits past the width
//   in a row's last byte are clear.
// - Indexed: one palette index a dot, rows of `stride` (= width) bytes, and a
//   palette of at most 256 colours.
// - Rgb: one 0xRRGGBB a dot in `rgb`, row after row.
// A picture whose every dot is black or white is Mono (Simplify makes it so);
// any other form means the print has colour.
struct DotPicture {
    enum class Format : uint8_t { Mono, Indexed, Rgb };

    // The largest picture, each way: memory stays bounded whatever a print
    // or file says (an RGB picture at this size is 256 MiB).
    static constexpr int kMaxSide = 8192;

    Format format = Format::Mono;
    int width = 0;
    int height = 0;
    Dpi dpi;
    std::size_t stride = 0;
    std::vector<uint8_t> dots;     // Mono, Indexed
    std::vector<uint32_t> palette; // Indexed: 0xRRGGBB
    std::vector<uint32_t> rgb;     // Rgb: 0xRRGGBB

    bool IsNull() const { return width <= 0 || height <= 0; }
    bool IsColour() const { return format != Format::Mono; }

    uint8_t* Row(int y) { return dots.data() + static_cast<std::size_t>(y) * stride; }
    const uint8_t* Row(int y) const { return dots.data() + static_cast<std::size_t>(y) * stride; }
    uint32_t* RgbRow(int y) { return rgb.data() + static_cast<std::size_t>(y) * width; }
    const uint32_t* RgbRow(int y) const { return rgb.data() + static_cast<std::size_t>(y) * width; }

    // The colour of dot (x, y) as 0xRRGGBB; x and y must be inside.
    uint32_t Colour(int x, int y) const;
    // Dot (x, y) carries ink: it is not white paper. False outside.
    bool Inked(int x, int y) const;

    bool operator==(const DotPicture&) const = default;
};

inline constexpr uint32_t kPaperWhite = 0xFFFFFF;
inline constexpr uint32_t kInkBlack = 0x000000;

// Blank pictures of each form, every dot paper (index 0 for Indexed, whose
// palette is given). Sizes are clamped to 0..kMaxSide.
DotPicture MakeMonoDots(int width, int height, Dpi dpi = {});
DotPicture MakeIndexedDots(int width, int height, std::vector<uint32_t> palette, Dpi dpi = {});
DotPicture MakeRgbDots(int width, int height, Dpi dpi = {});

// Brings a picture to its smallest form: an Indexed picture keeps only the
// palette entries its dots use (in their first order), and any picture whose
// dots are all black or white becomes Mono.
void Simplify(DotPicture& picture);

// The picture as "Monochrome prints" shows it: every dot that is not white
// paper is black ink, as a Mono picture of the same size and dpi.
DotPicture InkAsBlack(const DotPicture& picture);

// What a decoder makes of a print: the picture, and what the user should hear
// about it (text characters skipped, a picture larger than it may be).
struct DecodedPrint {
    DotPicture picture;
    std::vector<std::string> warnings;
};
