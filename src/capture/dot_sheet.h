#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "capture/dot_picture.h"

// The inks a dot may carry, as bits of its ink mask. An inkjet lays its
// colours over each other: black covers everything; otherwise each ink takes
// its share of white away (cyan the red, magenta the green, yellow the blue,
// the light inks half of it).
namespace Ink {
inline constexpr uint8_t kBlack = 1;
inline constexpr uint8_t kCyan = 2;
inline constexpr uint8_t kMagenta = 4;
inline constexpr uint8_t kYellow = 8;
inline constexpr uint8_t kLightCyan = 16;
inline constexpr uint8_t kLightMagenta = 32;
inline constexpr int kMasks = 64;
} // namespace Ink

// For each byte, its eight bits as eight bytes of 0 or 1, the top bit in the
// first byte (lowest address): ORing spread[b] * value onto eight one-byte
// dots marks the dots b has set with value.
const std::array<uint64_t, 256>& SpreadBits();

// The colour of a dot whose inks are mask, as 0xRRGGBB (no ink: white).
uint32_t InkColour(uint8_t mask);

// What the user is told when a print's graphics reach past the largest
// picture.
inline constexpr const char* kSheetCutWarning =
    "The print is larger than 8192 x 8192 dots; the picture shows its top left part";

// What the user is told of text characters a print held, which the picture
// leaves out.
inline std::string SkippedTextWarning(uint64_t count) {
    return "Skipped " + std::to_string(count) + " text characters";
}

// Graphics one printer command lays down, placed on the page in ticks of the
// sheet's unit, from the page's origin.
struct PlacedGraphics {
    // Columns: bit-image columns, as impact and thermal printers print them:
    // `bytesPerColumn` bytes a column, the most significant bit of the first
    // the top dot, the next byte going on downwards; `down` dots of each
    // column are used (9 of the 16 bits of a 9-pin column, say).
    // Rows: raster rows of ceil(across / 8) bytes, the most significant bit
    // leftmost.
    enum class Layout : uint8_t { Columns, Rows };

    Layout layout = Layout::Rows;
    int64_t x = 0; // the top-left dot
    int64_t y = 0;
    int64_t xStep = 1; // ticks from one dot to the next, across and down
    int64_t yStep = 1;
    uint32_t across = 0; // dots across (columns for Columns)
    uint32_t down = 0;   // dots down (dots a column for Columns, rows for Rows)
    uint32_t bytesPerColumn = 1;
    // The dots; shorter than the command declared when the stream was cut
    // off, the rest blank. The command's whole extent counts as covered.
    std::span<const uint8_t> data;
    uint8_t ink = Ink::kBlack;
};

// The page a print lays its graphics on. A decoder reads its stream twice
// with the same sheet: first every command is only measured (the rectangle
// the graphics cover, blank dots included, the finest dot pitch each way,
// and whether any ink but black is used), then, after StartPainting, the
// same commands paint the picture, which is exactly that rectangle on the
// finest grid. Graphics laid down at a coarser pitch than the grid cover as
// many grid dots as their size (a 60 dpi column on a 120 dpi grid is two dots
// wide). The margin before the first graphics is not part of the picture.
// Memory is the picture alone, whatever the stream says: a picture larger
// than DotPicture::kMaxSide either way keeps its top left part (Cut()).
class DotSheet {
public:
    explicit DotSheet(int64_t ticksPerInch) : m_ticksPerInch(ticksPerInch) {}

    bool Painting() const { return m_painting; }
    void Place(const PlacedGraphics& graphics);
    // Ends measuring: the picture is made, blank, Mono when only black ink
    // was used and Indexed by ink mask otherwise.
    void StartPainting();
    // The painted picture, in its smallest form (Simplify). Empty when
    // nothing was placed.
    DotPicture Take();
    // The graphics reached past the largest picture.
    bool Cut() const { return m_cut; }
    // Something was placed.
    bool HasGraphics() const { return m_placed; }

private:
    void PaintColumns(const PlacedGraphics& g);
    void PaintRows(const PlacedGraphics& g);
    void PaintDots(const PlacedGraphics& g);
    void Fill(int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint8_t ink);
    // The grid position of a tick position, from the picture's origin.
    int64_t GridX(int64_t tick) const { return (tick - m_left) / m_gridX; }
    int64_t GridY(int64_t tick) const { return (tick - m_top) / m_gridY; }

    int64_t m_ticksPerInch;
    bool m_painting = false;
    bool m_placed = false;
    bool m_cut = false;
    int64_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int64_t m_gridX = 0, m_gridY = 0;
    uint8_t m_inks = 0;
    DotPicture m_picture;
};

// What reading a stream met besides the graphics it placed.
struct SheetReading {
    uint64_t textCharacters = 0;
    std::vector<std::string> warnings;
};

// Reads a stream twice over one sheet, measuring and then painting:
// read(sheet) places the stream's graphics and says what else it met. Gives
// the picture with the warnings: the text skipped, the reading's own, a
// picture cut to the largest size.
template <class Read> DecodedPrint DrawOnSheet(int64_t ticksPerInch, Read read) {
    DotSheet sheet(ticksPerInch);
    read(sheet);
    sheet.StartPainting();
    const SheetReading reading = read(sheet);
    DecodedPrint print;
    print.picture = sheet.Take();
    if (reading.textCharacters > 0)
        print.warnings.push_back(SkippedTextWarning(reading.textCharacters));
    print.warnings.insert(print.warnings.end(), reading.warnings.begin(), reading.warnings.end());
    if (sheet.Cut())
        print.warnings.push_back(kSheetCutWarning);
    return print;
}
