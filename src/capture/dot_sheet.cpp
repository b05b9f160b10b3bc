/*
 * Paints graphics commands, placed in ticks, onto one picture in two passes. In the first, Place
 * only widens the covered rectangle, keeps the smallest steps as the grid and collects the inks.
 * StartPainting then fixes the picture's size and form, and from there on Place paints:
 * PaintColumns or PaintRows for graphics that match the grid, PaintDots and Fill for the rest. The
 * painters only OR into the picture, so overlapping graphics add up. They clip at the right and
 * bottom edges but not at the left and top, so the second pass must place the same graphics as the
 * first.
 */
#include "capture/dot_sheet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Eight columns of eight dots (column i in byte i, counted from the most
// significant byte, its top dot the byte's top bit) turned into eight rows
// of eight dots laid out the same way: row r in byte r, its leftmost dot the
// byte's top bit.
uint64_t Transpose8(uint64_t x) {
    // Three rounds of swaps across the diagonal: single bits, then 2 by 2 blocks, then 4 by 4
    // blocks. In each round t marks where two places 7, 14 or 28 bits apart differ, and XORing it
    // into both exchanges them. A full left column, 0xFF00000000000000, becomes
    // 0x8080808080808080, the leftmost dot of every row.
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// ORs eight dots (the leftmost the top bit) into a mono row at dot x; dots
// at or past width are dropped, but for the last byte's padding bits, which
// Take clears.
inline void OrByte(uint8_t* row, int width, int64_t x, uint8_t byte) {
    if (byte == 0 || x >= width)
        return;
    const auto at = static_cast<std::size_t>(x / 8);
    const int shift = static_cast<int>(x % 8);
    row[at] |= static_cast<uint8_t>(byte >> shift);
    // At x = 13 the shift is 5: the byte's top three dots end row[1] and its other five start
    // row[2]. The width test keeps this second write inside the row.
    if (shift != 0 && static_cast<int64_t>(at + 1) * 8 < width)
        row[at + 1] |= static_cast<uint8_t>(byte << (8 - shift));
}

} // namespace

const std::array<uint64_t, 256>& SpreadBits() {
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t{};
        for (unsigned b = 0; b < 256; ++b) {
            std::array<uint8_t, 8> bytes{};
            for (unsigned i = 0; i < 8; ++i)
                bytes[i] = static_cast<uint8_t>((b >> (7 - i)) & 1);
            // Copying through memory puts bytes[0] at the lowest address on any byte order,
            // matching how PaintRows loads and stores its dots.
            std::memcpy(&t[b], bytes.data(), 8);
        }
        return t;
    }();
    return table;
}

namespace {

bool AnyInk(std::span<const uint8_t> data) {
    return std::any_of(data.begin(), data.end(), [](uint8_t b) { return b != 0; });
}

} // namespace

// A full ink wins over its light form. Cyan with yellow clears red and blue and gives 0x00FF00.
uint32_t InkColour(uint8_t mask) {
    if (mask & Ink::kBlack)
        return kInkBlack;
    unsigned r = 255, g = 255, b = 255;
    if (mask & Ink::kCyan)
        r = 0;
    else if (mask & Ink::kLightCyan)
        r = 128;
    if (mask & Ink::kMagenta)
        g = 0;
    else if (mask & Ink::kLightMagenta)
        g = 128;
    if (mask & Ink::kYellow)
        b = 0;
    return (r << 16) | (g << 8) | b;
}

void DotSheet::Place(const PlacedGraphics& g) {
    // Steps must be positive, since the smallest ones become the divisors in GridX and GridY.
    if (g.across == 0 || g.down == 0 || g.xStep <= 0 || g.yStep <= 0)
        return;
    if (m_painting) {
        if (m_picture.IsNull())
            return;
        // Both the pitch and the offset must fit. With a grid of 10 and the left edge at 5, x = 25
        // is aligned and x = 28 is not.
        const bool aligned = g.xStep == m_gridX && g.yStep == m_gridY &&
                             (g.x - m_left) % m_gridX == 0 && (g.y - m_top) % m_gridY == 0;
        if (!aligned)
            PaintDots(g);
        else if (g.layout == PlacedGraphics::Layout::Columns)
            PaintColumns(g);
        else
            PaintRows(g);
        return;
    }
    // The edges lie one past the last dot and come from the declared extent, not from the length
    // of data.
    const int64_t right = g.x + static_cast<int64_t>(g.across) * g.xStep;
    const int64_t bottom = g.y + static_cast<int64_t>(g.down) * g.yStep;
    if (!m_placed) {
        m_left = g.x, m_top = g.y, m_right = right, m_bottom = bottom;
        m_gridX = g.xStep, m_gridY = g.yStep;
        m_placed = true;
    } else {
        m_left = std::min(m_left, g.x);
        m_top = std::min(m_top, g.y);
        m_right = std::max(m_right, right);
        m_bottom = std::max(m_bottom, bottom);
        m_gridX = std::min(m_gridX, g.xStep);
        m_gridY = std::min(m_gridY, g.yStep);
    }
    // Blank graphics in a colour are not recorded, so they do not force an Indexed picture. Black
    // needs no such check, as it never decides the form.
    if (g.ink == Ink::kBlack || AnyInk(g.data))
        m_inks |= g.ink;
}

void DotSheet::StartPainting() {
    m_painting = true;
    if (!m_placed)
        return;
    // Rounded up, so a partly covered grid dot still counts: 25 ticks on a grid of 10 make 3 dots.
    const int64_t width = (m_right - m_left + m_gridX - 1) / m_gridX;
    const int64_t height = (m_bottom - m_top + m_gridY - 1) / m_gridY;
    m_cut = width > DotPicture::kMaxSide || height > DotPicture::kMaxSide;
    const int w = static_cast<int>(std::min<int64_t>(width, DotPicture::kMaxSide));
    const int h = static_cast<int>(std::min<int64_t>(height, DotPicture::kMaxSide));
    // Rounded to the nearest: 200 ticks an inch on a grid of 3 give 201 / 3 = 67 dpi.
    const Dpi dpi{static_cast<int>((m_ticksPerInch + m_gridX / 2) / m_gridX),
                  static_cast<int>((m_ticksPerInch + m_gridY / 2) / m_gridY)};
    if (m_inks & ~Ink::kBlack) {
        // One entry for each ink mask, so a dot's byte is both its mask and its palette index, and
        // painters can add inks by ORing. Mask 0 is white, which makes the blank picture paper.
        std::vector<uint32_t> palette(Ink::kMasks);
        for (int mask = 0; mask < Ink::kMasks; ++mask)
            palette[static_cast<std::size_t>(mask)] = InkColour(static_cast<uint8_t>(mask));
        m_picture = MakeIndexedDots(w, h, std::move(palette), dpi);
    } else {
        m_picture = MakeMonoDots(w, h, dpi);
    }
}

DotPicture DotSheet::Take() {
    DotPicture picture = std::move(m_picture);
    // The sheet stays in painting mode with a null picture, so a later Place does nothing.
    m_picture = {};
    if (picture.format == DotPicture::Format::Mono && picture.width % 8 != 0) {
        // Clears the padding bits OrByte may have set, as pictures are compared byte for byte. At
        // width 10, 0xFF00 >> 2 cut to a byte is 0xC0, which keeps two dots.
        const auto keep = static_cast<uint8_t>(0xFF00u >> (picture.width % 8));
        for (int y = 0; y < picture.height; ++y)
            picture.Row(y)[picture.stride - 1] &= keep;
    }
    Simplify(picture);
    return picture;
}

void DotSheet::PaintColumns(const PlacedGraphics& g) {
    DotPicture& p = m_picture;
    const int64_t px0 = GridX(g.x), py0 = GridY(g.y);
    const std::size_t bpc = g.bytesPerColumn;
    const std::size_t size = g.data.size();
    const uint8_t* data = g.data.data();
    if (p.format == DotPicture::Format::Indexed) {
        for (std::size_t c = 0; c < g.across && px0 + static_cast<int64_t>(c) < p.width; ++c)
            for (uint32_t j = 0; j < g.down && py0 + j < p.height; ++j) {
                // Byte j / 8 of column c; bytes past the end of data count as blank.
                const std::size_t at = c * bpc + j / 8;
                if (at < size && (data[at] >> (7 - j % 8)) & 1)
                    p.Row(static_cast<int>(py0 + j))[px0 + static_cast<int64_t>(c)] |= g.ink;
            }
        return;
    }
    // For Mono, each byte position k in the columns is a band of eight rows, painted in blocks of
    // eight columns.
    for (std::size_t k = 0; k < bpc && 8 * k < g.down; ++k) {
        const int64_t y = py0 + static_cast<int64_t>(8 * k);
        if (y >= p.height)
            break;
        // With 9 dots in two-byte columns, the second band has one row, and the other seven bits
        // are ignored.
        const int rows = static_cast<int>(std::min<uint64_t>(8, g.down - 8 * k));
        for (std::size_t c = 0; c < g.across; c += 8) {
            const int64_t x = px0 + static_cast<int64_t>(c);
            if (x >= p.width || c * bpc >= size)
                break;
            uint64_t word = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                const std::size_t at = (c + i) * bpc + k;
                // The leftmost column goes into the top byte, as Transpose8 expects; columns past
                // the graphics or the data stay blank.
                if (c + i < g.across && at < size)
                    word |= uint64_t{data[at]} << (56 - 8 * i);
            }
            if (word == 0)
                continue;
            word = Transpose8(word);
            for (int r = 0; r < rows && y + r < p.height; ++r)
                OrByte(p.Row(static_cast<int>(y + r)), p.width, x,
                       static_cast<uint8_t>(word >> (56 - 8 * r)));
        }
    }
}

void DotSheet::PaintRows(const PlacedGraphics& g) {
    DotPicture& p = m_picture;
    const int64_t px0 = GridX(g.x), py0 = GridY(g.y);
    const std::size_t rowBytes = (static_cast<std::size_t>(g.across) + 7) / 8;
    // Bits past the last dot must not paint: 12 across takes two bytes a row, and the mask 0xF0
    // keeps the last four dots.
    const auto lastMask = static_cast<uint8_t>(g.across % 8 ? 0xFF00u >> (g.across % 8) : 0xFF);
    const auto& spread = SpreadBits();
    for (std::size_t j = 0; j < g.down; ++j) {
        const int64_t y = py0 + static_cast<int64_t>(j);
        const std::size_t from = j * rowBytes;
        if (y >= p.height || from >= g.data.size())
            break;
        // Data cut off inside a row still paints the bytes that arrived.
        const std::size_t bytes = std::min(rowBytes, g.data.size() - from);
        const uint8_t* src = g.data.data() + from;
        uint8_t* row = p.Row(static_cast<int>(y));
        for (std::size_t b = 0; b < bytes; ++b) {
            const uint8_t byte = b + 1 == rowBytes ? src[b] & lastMask : src[b];
            const int64_t x = px0 + static_cast<int64_t>(8 * b);
            if (byte == 0)
                continue;
            if (x >= p.width)
                break;
            if (p.format == DotPicture::Format::Mono) {
                OrByte(row, p.width, x, byte);
            } else if (x + 8 <= p.width) {
                // Eight dots at once: spread holds bytes of 0 or 1, so multiplying by the ink
                // cannot carry into a neighbour. Byte 0xC0 with ink 2 gives 2, 2 and six zeros.
                // The copies allow any alignment of row + x.
                uint64_t dots;
                std::memcpy(&dots, row + x, 8);
                dots |= spread[byte] * g.ink;
                std::memcpy(row + x, &dots, 8);
            } else {
                // Fewer than eight dots remain, and a full eight-byte store would run past the
                // row's end.
                for (int i = 0; i < 8 && x + i < p.width; ++i)
                    if ((byte >> (7 - i)) & 1)
                        row[x + i] |= g.ink;
            }
        }
    }
}

// Graphics off the grid or coarser than it: each inked dot fills the grid
// dots it covers.
void DotSheet::PaintDots(const PlacedGraphics& g) {
    const bool columns = g.layout == PlacedGraphics::Layout::Columns;
    // Bytes in one column or one row. With columns of 3 bytes, byte 7 lies in column 2 and holds
    // its dots 8 to 15. The floor of 1 avoids dividing by zero.
    const std::size_t unit =
        columns ? std::max<std::size_t>(1, g.bytesPerColumn) : (std::size_t{g.across} + 7) / 8;
    for (std::size_t at = 0; at < g.data.size(); ++at) {
        const uint8_t byte = g.data[at];
        if (byte == 0)
            continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!((byte >> (7 - bit)) & 1))
                continue;
            uint64_t i, j;
            if (columns) {
                i = at / unit;
                j = (at % unit) * 8 + static_cast<uint64_t>(bit);
            } else {
                i = (at % unit) * 8 + static_cast<uint64_t>(bit);
                j = at / unit;
            }
            // Drops padding bits and data beyond the declared extent.
            if (i >= g.across || j >= g.down)
                continue;
            const int64_t x0 = g.x + static_cast<int64_t>(i) * g.xStep;
            const int64_t y0 = g.y + static_cast<int64_t>(j) * g.yStep;
            const int64_t gx0 = GridX(x0), gy0 = GridY(y0);
            // A dot ends where the next one begins, so neighbours leave no gap. On a grid of 10,
            // dots 15 ticks wide at offsets 15 and 30 fill 1 to 3 and 3 to 4, ends excluded.
            Fill(gx0, std::max(gx0 + 1, GridX(x0 + g.xStep)), gy0,
                 std::max(gy0 + 1, GridY(y0 + g.yStep)), g.ink);
        }
    }
}

// x1 and y1 are exclusive and clipped here; x0 and y0 must not be negative. Mono ignores ink, as
// that form is chosen only when no other ink than black was recorded.
void DotSheet::Fill(int64_t x0, int64_t x1, int64_t y0, int64_t y1, uint8_t ink) {
    DotPicture& p = m_picture;
    x1 = std::min<int64_t>(x1, p.width);
    y1 = std::min<int64_t>(y1, p.height);
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = p.Row(static_cast<int>(y));
        for (int64_t x = x0; x < x1; ++x) {
            if (p.format == DotPicture::Format::Mono)
                row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
            else
                row[x] |= ink;
        }
    }
}
