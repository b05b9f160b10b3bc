/*
 * Recognises PCX data by its header, finds where it ends and decodes it into a dot picture.
 * ReadHeader is the gate for all of this except MayBeginPcx, and the later indexing and shifts
 * rely on its checks. RowReader expands the rows both for measuring and for painting, so the two
 * agree on where the rows end. DecodePcx settles the format and palette first, then reads the
 * file's lines in order, since a run may cross from one line to the next.
 */
#include "capture/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "capture/dot_sheet.h"

namespace {

constexpr std::size_t kHeaderBytes = kPcxHeaderBytes;
constexpr std::size_t kPaletteBytes = kPcxPaletteBytes;
constexpr uint8_t kPaletteMark = kPcxPaletteMark;

// The 16 colours of an EGA screen, for files that carry no palette.
constexpr std::array<uint32_t, 16> kEgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Low byte first: 0x80, 0x02 gives 128 + 2 * 256 = 640. The caller makes sure that at + 1 is
// within b.
unsigned Word(std::span<const uint8_t> b, std::size_t at) {
    return b[at] + 256u * b[at + 1];
}

// Header fields that have passed ReadHeader. bytesPerLine is for one plane, and colours is a view
// into the caller's bytes, so a Header must not outlive them.
struct Header {
    unsigned version = 0;
    bool runLength = false;
    unsigned bits = 0;
    unsigned planes = 0;
    std::size_t bytesPerLine = 0;
    int width = 0;
    int height = 0;
    Dpi dpi;
    std::span<const uint8_t> colours; // the 16-colour palette

    std::size_t LineBytes() const { return planes * bytesPerLine; }
    bool Indexed256() const { return bits == 8 && planes == 1; }
};

// Apart from 8-bit dots, no accepted layout has more than 4 bits a dot over its planes, which is
// what lets the header's 16 colours cover every index.
bool KnownLayout(unsigned bits, unsigned planes) {
    switch (bits) {
    case 1:
        return planes >= 1 && planes <= 4;
    case 2:
    case 4:
        return planes == 1;
    case 8:
        return planes == 1 || planes == 3 || planes == 4;
    default:
        return false;
    }
}

std::optional<Header> ReadHeader(std::span<const uint8_t> b) {
    // The size test comes first: every fixed offset read below lies within these 128 bytes.
    if (b.size() < kHeaderBytes || b[0] != 0x0A)
        return std::nullopt;
    Header h;
    h.version = b[1];
    if (h.version != 0 && (h.version < 2 || h.version > 5))
        return std::nullopt;
    if (b[2] > 1)
        return std::nullopt;
    h.runLength = b[2] == 1;
    h.bits = b[3];
    h.planes = b[65];
    if (!KnownLayout(h.bits, h.planes))
        return std::nullopt;
    const unsigned xmin = Word(b, 4), ymin = Word(b, 6), xmax = Word(b, 8), ymax = Word(b, 10);
    // Tested before the subtraction, which is unsigned and would wrap. The corners are inclusive,
    // so 0 to 639 makes 640 dots.
    if (xmax < xmin || ymax < ymin)
        return std::nullopt;
    h.width = static_cast<int>(xmax - xmin + 1);
    h.height = static_cast<int>(ymax - ymin + 1);
    h.bytesPerLine = Word(b, 66);
    // A plane's line must hold the whole width, or IndexAt and PaintRow would read past it: 10
    // dots of 1 bit do not fit in 1 byte. Longer lines are accepted as padding.
    if (h.bytesPerLine == 0 || h.bytesPerLine * 8 < static_cast<std::size_t>(h.width) * h.bits)
        return std::nullopt;
    const int hdpi = static_cast<int>(Word(b, 12)), vdpi = static_cast<int>(Word(b, 14));
    // Both values must match the size to be dropped: a 640 x 480 picture stating 640 x 480 keeps
    // an unknown dpi, one stating 640 x 200 takes it.
    if (hdpi > 0 && vdpi > 0 && !(hdpi == h.width && vdpi == h.height))
        h.dpi = {hdpi, vdpi};
    h.colours = b.subspan(16, 48);
    return h;
}

// The run-length coded rows, handed out a row at a time; a run may go on
// into the next row.
class RowReader {
public:
    RowReader(std::span<const uint8_t> data, bool runLength) : m_data(data), m_runs(runLength) {}

    // Fills out (or only counts, when out is null); returns the bytes made,
    // fewer when the data ends.
    std::size_t Fill(uint8_t* out, std::size_t n) {
        std::size_t made = 0;
        while (made < n) {
            // What an earlier call left of a run goes out first. With 4 bytes wanted, a run of 10
            // gives 4 now and keeps 6 for the next Fill.
            if (m_runLeft > 0) {
                const std::size_t k = std::min<std::size_t>(m_runLeft, n - made);
                if (out)
                    std::memset(out + made, m_runByte, k);
                made += k;
                m_runLeft -= static_cast<unsigned>(k);
                continue;
            }
            if (m_at >= m_data.size())
                break;
            const uint8_t b = m_data[m_at++];
            // Without run-length coding, bytes with the top two bits set are plain data too.
            if (m_runs && (b & 0xC0) == 0xC0) {
                if (m_at >= m_data.size())
                    break;
                // 0xC5 repeats the next byte 5 times. 0xC0 makes a run of none: its value byte is
                // consumed and nothing comes out.
                m_runLeft = b & 0x3Fu;
                m_runByte = m_data[m_at++];
            } else {
                if (out)
                    out[made] = b;
                ++made;
            }
        }
        return made;
    }
    // Counts input bytes taken, including both bytes of a run that has not been fully handed out.
    std::size_t Used() const { return m_at; }

private:
    std::span<const uint8_t> m_data;
    bool m_runs;
    std::size_t m_at = 0;
    unsigned m_runLeft = 0;
    uint8_t m_runByte = 0;
};

uint32_t Rgb(std::span<const uint8_t> b, std::size_t at) {
    return (uint32_t{b[at]} << 16) | (uint32_t{b[at + 1]} << 8) | b[at + 2];
}

// The colours of a picture of up to 16 colours: the header's, or an EGA
// screen's when the file has none (version 3, or a palette of one colour).
std::vector<uint32_t> SmallPalette(const Header& h) {
    // 1 bit in 4 planes or 4 bits in 1 plane both give 16 colours.
    const std::size_t count = std::size_t{1} << (h.bits * h.planes);
    std::vector<uint32_t> palette;
    for (std::size_t i = 0; i < count; ++i)
        palette.push_back(Rgb(h.colours, 3 * i));
    const bool oneColour =
        std::all_of(palette.begin(), palette.end(), [&](uint32_t c) { return c == palette[0]; });
    if (h.version == 3 || oneColour) {
        // The first two EGA colours are black and blue, so a two-colour picture gets black and
        // white instead.
        if (count == 2)
            return {kInkBlack, kPaperWhite};
        palette.assign(kEgaColours.begin(),
                       kEgaColours.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return palette;
}

// The 256 colours after the rows, or grey steps when they are not there.
std::vector<uint32_t> LargePalette(std::span<const uint8_t> bytes, std::size_t rowsEnd) {
    std::vector<uint32_t> palette(256);
    // The size test guards the read of the mark. When the rows were cut short, DecodePcx passes
    // the end of the bytes as rowsEnd, so this fails and the greys are used.
    if (bytes.size() >= rowsEnd + kPaletteBytes && bytes[rowsEnd] == kPaletteMark) {
        for (std::size_t i = 0; i < 256; ++i)
            palette[i] = Rgb(bytes, rowsEnd + 1 + 3 * i);
    } else {
        for (uint32_t i = 0; i < 256; ++i)
            palette[i] = i * 0x010101u;
    }
    return palette;
}

// The index of dot x in a row of planes.
unsigned IndexAt(const Header& h, const uint8_t* line, int x) {
    // Plane p gives bit p of the index. The leftmost dot is the top bit: dot 10 is in byte 1, bit
    // 5.
    if (h.bits == 1) {
        unsigned index = 0;
        for (unsigned p = 0; p < h.planes; ++p)
            index |=
                ((line[p * h.bytesPerLine + static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1u)
                << p;
        return index;
    }
    // Dots of 2 or 4 bits are packed from the top and never straddle bytes: at 2 bits, dot 5
    // starts at bit 10, so byte 1 is shifted right by 4.
    const std::size_t bit = static_cast<std::size_t>(x) * h.bits;
    const unsigned shift = 8 - h.bits - static_cast<unsigned>(bit % 8);
    return (line[bit / 8] >> shift) & ((1u << h.bits) - 1);
}

// Paints one row of the file into row y of the picture.
void PaintRow(const Header& h, const uint8_t* line, DotPicture& picture, int y, bool invert) {
    switch (picture.format) {
    case DotPicture::Format::Mono: {
        uint8_t* row = picture.Row(y);
        for (std::size_t i = 0; i < picture.stride; ++i)
            row[i] = invert ? static_cast<uint8_t>(~line[i]) : line[i];
        // Must follow the inversion, which would otherwise turn zero padding beyond the width into
        // set dots.
        if (picture.width % 8 != 0)
            row[picture.stride - 1] &= static_cast<uint8_t>(0xFF00u >> (picture.width % 8));
        break;
    }
    case DotPicture::Format::Indexed: {
        uint8_t* row = picture.Row(y);
        for (int x = 0; x < picture.width; ++x)
            row[x] = static_cast<uint8_t>(IndexAt(h, line, x));
        break;
    }
    case DotPicture::Format::Rgb: {
        uint32_t* row = picture.RgbRow(y);
        // The planes lie one after another in the line, bytesPerLine apart; a fourth is skipped.
        const std::size_t n = h.bytesPerLine;
        for (int x = 0; x < picture.width; ++x) {
            const auto i = static_cast<std::size_t>(x);
            row[x] = (uint32_t{line[i]} << 16) | (uint32_t{line[n + i]} << 8) | line[2 * n + i];
        }
        break;
    }
    }
}

// Where the rows end, or nullopt when the bytes end first.
std::optional<std::size_t> RowsEnd(const Header& h, std::span<const uint8_t> bytes) {
    // A dry run of the rows: Fill only counts, so nothing is allocated for the size the header
    // claims.
    const std::size_t total = h.LineBytes() * static_cast<std::size_t>(h.height);
    RowReader rows(bytes.subspan(kHeaderBytes), h.runLength);
    if (rows.Fill(nullptr, total) < total)
        return std::nullopt;
    return kHeaderBytes + rows.Used();
}

} // namespace

bool IsPcx(std::span<const uint8_t> bytes) {
    return ReadHeader(bytes).has_value();
}

bool MayBeginPcx(std::span<const uint8_t> first) {
    // Bytes not yet received count as matching, so a lone 0x0A is accepted; ReadHeader makes the
    // full judgement later.
    const auto oneOf = [&](std::size_t at, std::initializer_list<uint8_t> values) {
        return at >= first.size() ||
               std::find(values.begin(), values.end(), first[at]) != values.end();
    };
    return !first.empty() && first[0] == 0x0A && oneOf(1, {0, 2, 3, 4, 5}) && oneOf(2, {0, 1}) &&
           oneOf(3, {1, 2, 4, 8});
}

std::optional<PcxExtent> ReadPcxExtent(std::span<const uint8_t> header) {
    const std::optional<Header> h = ReadHeader(header);
    if (!h)
        return std::nullopt;
    // Widened to 64 bits before multiplying by the height.
    return PcxExtent{uint64_t{h->LineBytes()} * static_cast<uint64_t>(h->height), h->runLength,
                     h->Indexed256() && h->version == 5};
}

std::optional<std::size_t> PcxLength(std::span<const uint8_t> bytes) {
    const std::optional<Header> h = ReadHeader(bytes);
    if (!h)
        return std::nullopt;
    std::optional<std::size_t> end = RowsEnd(*h, bytes);
    // Other layouts end with their rows; a missing end passes through as nullopt.
    if (!end || !(h->Indexed256() && h->version == 5))
        return end;
    if (bytes.size() < *end + kPaletteBytes)
        return std::nullopt;
    return bytes[*end] == kPaletteMark ? *end + kPaletteBytes : *end;
}

DecodedPrint DecodePcx(std::span<const uint8_t> bytes) {
    DecodedPrint print;
    const std::optional<Header> h = ReadHeader(bytes);
    if (!h)
        return print;
    // Only the picture is limited. Reading goes on with the file's own sizes from h, or the lines
    // would fall out of step.
    const int width = std::min(h->width, DotPicture::kMaxSide);
    const int height = std::min(h->height, DotPicture::kMaxSide);

    DotPicture& picture = print.picture;
    bool invert = false;
    if (h->bits == 8 && h->planes >= 3) {
        picture = MakeRgbDots(width, height, h->dpi);
    } else if (h->Indexed256()) {
        const std::size_t rowsEnd = RowsEnd(*h, bytes).value_or(bytes.size());
        picture = MakeIndexedDots(width, height, LargePalette(bytes, rowsEnd), h->dpi);
    } else {
        const std::vector<uint32_t> palette = SmallPalette(*h);
        const bool blackWhite =
            palette.size() == 2 && ((palette[0] == kInkBlack && palette[1] == kPaperWhite) ||
                                    (palette[0] == kPaperWhite && palette[1] == kInkBlack));
        // Only a black and white palette fits the one-bit format; two other colours need an
        // indexed picture to keep them.
        if (h->planes == 1 && blackWhite) {
            picture = MakeMonoDots(width, height, h->dpi);
            // A set bit is ink, so files whose index 0 is black are painted inverted.
            invert = palette[0] == kInkBlack;
        } else {
            picture = MakeIndexedDots(width, height, palette, h->dpi);
        }
    }

    RowReader rows(bytes.subspan(kHeaderBytes), h->runLength);
    std::vector<uint8_t> line(h->LineBytes());
    // Runs over all the file's rows, even those below the limited picture, so that a file cut off
    // there still gets its warning.
    for (int y = 0; y < h->height; ++y) {
        // A partly filled line is not painted, so its row stays as the picture was made.
        if (rows.Fill(line.data(), line.size()) < line.size()) {
            print.warnings.push_back("The PCX file ends before its last row");
            break;
        }
        if (y < height)
            PaintRow(*h, line.data(), picture, y, invert);
    }
    if (width < h->width || height < h->height)
        print.warnings.push_back(kSheetCutWarning);
    Simplify(picture);
    return print;
}
