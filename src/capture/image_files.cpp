/*
 * Recognises PNG, GIF, BMP, TIFF and PostScript by their leading bytes, finds where such a file
 * ends in a buffer, and reads the resolution that BMP, PNG and TIFF declare. FileLength and
 * ImageFileDpi test the format first and hand the bytes to its reader. PNG, GIF and PostScript
 * ends come from framers, BMP ends from header arithmetic, and TIFF ends from a walk over the
 * directories. The small integer readers check no bounds, so their callers compare sizes before
 * reading.
 */
#include "capture/image_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

#include "capture/file_framers.h"

namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

// Both bytes must lie inside the span; nothing is checked here. The high byte is widened before
// the shift so the result stays unsigned.
uint32_t Le16(std::span<const uint8_t> b, std::size_t at) {
    return b[at] | (uint32_t{b[at + 1]} << 8);
}
uint32_t Le32(std::span<const uint8_t> b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}
uint32_t Be32(std::span<const uint8_t> b, std::size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

// The size of a signed 32-bit header field.
uint64_t Magnitude(uint32_t field) {
    // Widened to 64 bits before abs, because the magnitude of the lowest 32-bit value does not fit
    // in 32 signed bits. For example, 0xFFFFFFF8 is -8 and gives 8.
    return static_cast<uint64_t>(std::abs(static_cast<int64_t>(static_cast<int32_t>(field))));
}

constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr std::array<uint8_t, 4> kEpsBinary = {0xC5, 0xD0, 0xD3, 0xC6};
// PostScript and PJL headers are looked for this far into a dump.
constexpr std::size_t kHeaderScan = 4096;

// The offset of "%!" past any Ctrl-D, white space and PJL job header, or
// nullopt.
std::optional<std::size_t> PostScriptStart(std::span<const uint8_t> bytes) {
    const std::size_t limit = std::min(bytes.size(), kHeaderScan);
    std::size_t at = 0;
    const auto skipBlank = [&] {
        while (at < limit && (bytes[at] == 0x04 || bytes[at] == ' ' || bytes[at] == '\t' ||
                              bytes[at] == '\r' || bytes[at] == '\n' || bytes[at] == 0))
            ++at;
    };
    skipBlank();
    if (StartsWith(bytes.subspan(at), "\x1b%-12345X")) {
        at += 9;
        // PJL lines ("@PJL ...") up to the language's first line.
        while (at < limit && StartsWith(bytes.subspan(at), "@PJL")) {
            while (at < limit && bytes[at] != '\n')
                ++at;
            // Steps past the line end. If none came before the limit, this leaves the position
            // beyond it, and the limit tests, which come first in each condition, then stop the
            // loops before they read.
            ++at;
        }
        skipBlank();
    }
    // Measured against the whole buffer, not the scan limit, so a marker starting right at the
    // limit is still found.
    if (at + 2 <= bytes.size() && bytes[at] == '%' && bytes[at + 1] == '!')
        return at;
    return std::nullopt;
}

// Gives 0 for an unknown resolution: zero, negative, NaN and a million or more all fail the test,
// which also keeps the rounded value within an int.
int DpiOf(double perInch) {
    return perInch > 0 && perInch < 1e6 ? static_cast<int>(std::lround(perInch)) : 0;
}

// The end of a TIFF directory chain: the furthest byte any directory, value
// or strip and tile data reaches.
class TiffMeasure {
public:
    // Run and Resolution read the first directory's offset from bytes 4 to 7 unchecked, so the
    // caller must pass at least 8 bytes.
    TiffMeasure(std::span<const uint8_t> b, bool little) : m_b(b), m_little(little) {}

    // Walks the directories, raising the end as it goes, and compares it with the buffer only at
    // the last. A file still arriving therefore gives nullopt, just as a damaged one does.
    std::optional<std::size_t> Run() {
        std::size_t end = 8;
        std::set<uint32_t> seen;
        for (uint32_t ifd = U32(4); ifd != 0; ifd = m_next) {
            // A loop or an endless chain is not a file that ends.
            if (!seen.insert(ifd).second || seen.size() > 256)
                return std::nullopt;
            if (!Fits(ifd, 2))
                return std::nullopt;
            const std::size_t entries = U16(ifd);
            // A 2-byte entry count, 12 bytes an entry and the 4-byte offset of the next directory.
            // Three entries take 2 + 36 + 4 = 42 bytes, so a directory at offset 8 reaches byte
            // 50.
            const std::size_t size = 2 + 12 * entries + 4;
            if (!Fits(ifd, size))
                return std::nullopt;
            end = std::max(end, ifd + size);
            std::vector<uint64_t> offsets, counts;
            for (std::size_t i = 0; i < entries; ++i) {
                const std::size_t at = ifd + 2 + 12 * i;
                const uint32_t tag = U16(at), type = U16(at + 2), count = U32(at + 4);
                const uint64_t bytes = uint64_t{count} * TypeSize(type);
                // Values of up to 4 bytes sit in the entry itself; larger ones lie at the offset
                // it holds. An unknown type has size 0 and so never moves the end.
                if (bytes > 4)
                    end = std::max<uint64_t>(end, uint64_t{U32(at + 8)} + bytes);
                // Tags 273 and 324 are the strip and tile offsets, 279 and 325 their byte counts.
                // They are gathered first and paired after the loop, since a block's end needs
                // both.
                if (tag == 273 || tag == 324)
                    offsets = Values(at, type, count);
                else if (tag == 279 || tag == 325)
                    counts = Values(at, type, count);
            }
            // Pairs offsets with counts by index and ignores any left over. A list that did not
            // fit in the buffer comes back empty, but its entry has already pushed the end past
            // the buffer, so the result is still nullopt.
            for (std::size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i)
                end = std::max<uint64_t>(end, offsets[i] + counts[i]);
            m_next = U32(ifd + 2 + 12 * entries);
        }
        if (end > m_b.size())
            return std::nullopt;
        return end;
    }

    // The first directory's resolution: XResolution and YResolution in its
    // ResolutionUnit (inches unless it says centimetres; none is unknown).
    Dpi Resolution() const {
        const uint32_t ifd = U32(4);
        if (!Fits(ifd, 2) || !Fits(ifd, 2 + 12 * uint64_t{U16(ifd)}))
            return {};
        double x = 0, y = 0;
        uint32_t unit = 2;
        for (std::size_t i = 0; i < U16(ifd); ++i) {
            const std::size_t at = ifd + 2 + 12 * i;
            const uint32_t tag = U16(at);
            // Only type 5, a fraction of two 32-bit numbers, is accepted: the numerator comes
            // first and the denominator 4 bytes on. A zero denominator counts as unknown.
            if ((tag == 282 || tag == 283) && U16(at + 2) == 5 && Fits(U32(at + 8), 8)) {
                const uint32_t from = U32(at + 8), denominator = U32(from + 4);
                (tag == 282 ? x : y) = denominator ? double(U32(from)) / denominator : 0;
            } else if (tag == 296) {
                // A 16-bit value fills the first two bytes of the 4-byte value field in either
                // byte order, so reading at its start works for both.
                unit = U16(at + 8);
            }
        }
        // Unit 3 is centimetres: 118.11 dots a centimetre times 2.54 is 300 an inch.
        if (unit == 3)
            return {DpiOf(x * 2.54), DpiOf(y * 2.54)};
        if (unit != 2)
            return {};
        return {DpiOf(x), DpiOf(y)};
    }

private:
    // Takes 64-bit arguments so that adding a 32-bit offset and a length cannot wrap round and
    // pass the test.
    bool Fits(uint64_t at, uint64_t n) const { return at + n <= m_b.size(); }
    uint32_t U16(std::size_t at) const {
        return m_little ? Le16(m_b, at) : (uint32_t{m_b[at]} << 8) | m_b[at + 1];
    }
    uint32_t U32(std::size_t at) const { return m_little ? Le32(m_b, at) : Be32(m_b, at); }
    static uint64_t TypeSize(uint32_t type) {
        static constexpr std::array<uint64_t, 14> kSizes = {0, 1, 1, 2, 4, 8, 1,
                                                            1, 2, 4, 8, 4, 8, 4};
        return type < kSizes.size() ? kSizes[type] : 0;
    }
    // The SHORT or LONG values of an entry (strip offsets and counts); at
    // most as many as the file can hold.
    std::vector<uint64_t> Values(std::size_t entry, uint32_t type, uint32_t count) const {
        std::vector<uint64_t> values;
        const uint64_t size = type == 3 ? 2 : 4;
        if (type != 3 && type != 4)
            return values;
        // The same 4-byte rule as in Run: two SHORTs or one LONG are read from the entry, while
        // three SHORTs, 6 bytes, are read from the offset stored there.
        const std::size_t from = size * count <= 4 ? entry + 8 : U32(entry + 8);
        // Checked before the loop, so a huge count in a damaged entry cannot make the vector
        // outgrow what the buffer holds.
        if (!Fits(from, size * count))
            return values;
        for (uint32_t i = 0; i < count; ++i)
            values.push_back(size == 2 ? U16(from + 2 * i) : U32(from + 4 * i));
        return values;
    }
    std::span<const uint8_t> m_b;
    bool m_little;
    uint32_t m_next = 0;
};

} // namespace

bool IsPng(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, kPngSignature);
}

bool IsGif(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a");
}

bool IsBmp(std::span<const uint8_t> bytes) {
    if (!StartsWith(bytes, "BM") || bytes.size() < 18)
        return false;
    // Two letters alone could begin any text, so the info header's size, at bytes 14 to 17, must
    // also be one of the known ones. Hence the minimum of 18 bytes.
    const uint32_t info = Le32(bytes, 14);
    return info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
           info == 124;
}

bool IsTiff(std::span<const uint8_t> bytes) {
    // The length is given explicitly because the signature contains a zero byte, at which a plain
    // string conversion would stop.
    return StartsWith(bytes, std::string_view("II*\0", 4)) ||
           StartsWith(bytes, std::string_view("MM\0*", 4));
}

bool IsPostScript(std::span<const uint8_t> bytes) {
    return (bytes.size() >= 4 && std::equal(kEpsBinary.begin(), kEpsBinary.end(), bytes.begin())) ||
           PostScriptStart(bytes).has_value();
}

namespace {

// The end a framer finds in bytes fed to it whole.
template <class Framer> std::optional<std::size_t> EndOf(std::span<const uint8_t> bytes) {
    Framer framer;
    framer.Feed(bytes);
    return framer.FileEnd();
}

} // namespace

std::optional<std::size_t> PngLength(std::span<const uint8_t> bytes) {
    return EndOf<PngFramer>(bytes);
}

std::optional<std::size_t> GifLength(std::span<const uint8_t> bytes) {
    return EndOf<GifFramer>(bytes);
}

// Needs only the file header and the whole info header, not the pixels. The end may therefore lie
// beyond the bytes given; BmpLength makes that comparison.
std::optional<uint64_t> BmpFileEnd(std::span<const uint8_t> header) {
    if (!IsBmp(header) || header.size() < 14 + uint64_t{Le32(header, 14)})
        return std::nullopt;
    const uint32_t offset = Le32(header, 10), info = Le32(header, 14);
    uint64_t width = 0, height = 0, bits = 0, compression = 0, imageBytes = 0;
    // The 12-byte info header has 16-bit dimensions and no compression field, so compression stays
    // 0 and the picture counts as uncompressed.
    if (info == 12) {
        width = Le16(header, 18);
        height = Le16(header, 20);
        bits = Le16(header, 24);
    } else {
        width = Magnitude(Le32(header, 18));
        height = Magnitude(Le32(header, 22)); // negative for rows top down
        bits = Le16(header, 28);
        compression = Le32(header, 30);
        imageBytes = Le32(header, 34);
    }
    // Uncompressed rows (and bit fields) have their size from the picture;
    // compressed ones only from the header.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed && imageBytes == 0)
        return std::nullopt;
    // Each row is padded to a multiple of 4 bytes. At 5 pixels of 24 bits, (120 + 31) / 32 is 4
    // words, or 16 bytes; 10 such rows after an offset of 54 end at 214.
    uint64_t end = offset + (uncompressed ? height * (((width * bits + 31) / 32) * 4) : imageBytes);
    // A colour profile embedded ('MBED') after the pixels, at an offset
    // from the info header.
    if (info >= 124 && Le32(header, 70) == 0x4D424544)
        end = std::max<uint64_t>(end, 14 + uint64_t{Le32(header, 126)} + Le32(header, 130));
    return end;
}

std::optional<std::size_t> BmpLength(std::span<const uint8_t> bytes) {
    const std::optional<uint64_t> end = BmpFileEnd(bytes);
    if (!end || *end > bytes.size())
        return std::nullopt;
    return static_cast<std::size_t>(*end);
}

std::optional<std::size_t> TiffLength(std::span<const uint8_t> bytes) {
    if (!IsTiff(bytes) || bytes.size() < 8)
        return std::nullopt;
    // IsTiff has already limited the first byte to 'I', little-endian, or 'M', big-endian.
    return TiffMeasure(bytes, bytes[0] == 'I').Run();
}

std::optional<std::size_t> PostScriptLength(std::span<const uint8_t> bytes) {
    if (!IsPostScript(bytes))
        return std::nullopt;
    return EndOf<PostScriptFramer>(bytes);
}

// A binary EPS header gives the PostScript's offset and length, and the length is cut to what is
// there: offset 30 and length 5000 in 1000 bytes give 970. Otherwise the part runs from the "%!"
// to the end, or is the whole input when there is none.
std::span<const uint8_t> PostScriptPart(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 12 && std::equal(kEpsBinary.begin(), kEpsBinary.end(), bytes.begin())) {
        const uint64_t offset = Le32(bytes, 4), length = Le32(bytes, 8);
        if (offset >= bytes.size())
            return {};
        return bytes.subspan(
            static_cast<std::size_t>(offset),
            static_cast<std::size_t>(std::min<uint64_t>(length, bytes.size() - offset)));
    }
    return bytes.subspan(PostScriptStart(bytes).value_or(0));
}

namespace {

Dpi BmpDpi(std::span<const uint8_t> b) {
    // The resolution fields end at byte 46, and the 12-byte info header has none.
    if (b.size() < 46 || Le32(b, 14) < 40)
        return {};
    // The fields are signed pixels a metre: 2835 gives 72 an inch, and a negative one ends up as 0
    // in DpiOf.
    const auto x = static_cast<int32_t>(Le32(b, 38)), y = static_cast<int32_t>(Le32(b, 42));
    return {DpiOf(x * 0.0254), DpiOf(y * 0.0254)};
}

// The pHYs chunk, in pixels a metre.
Dpi PngDpi(std::span<const uint8_t> b) {
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes
    // besides the data. The loop condition keeps the length and type readable.
    for (std::size_t at = kPngSignature.size(); at + 12 <= b.size();) {
        const uint32_t length = Be32(b, at);
        if (std::memcmp(b.data() + at + 4, "pHYs", 4) == 0 && length == 9 && at + 17 <= b.size()) {
            // Unit 1 is the metre. With any other value the numbers give only the pixel's shape,
            // not a resolution.
            if (b[at + 16] != 1)
                return {};
            return {DpiOf(Be32(b, at + 8) * 0.0254), DpiOf(Be32(b, at + 12) * 0.0254)};
        }
        // pHYs has to come before the image data, so the search can end here.
        if (std::memcmp(b.data() + at + 4, "IDAT", 4) == 0)
            break;
        at += 12 + static_cast<std::size_t>(length);
    }
    return {};
}

} // namespace

Dpi ImageFileDpi(std::span<const uint8_t> bytes) {
    if (IsBmp(bytes))
        return BmpDpi(bytes);
    if (IsPng(bytes))
        return PngDpi(bytes);
    if (IsTiff(bytes) && bytes.size() >= 8)
        return TiffMeasure(bytes, bytes[0] == 'I').Resolution();
    return {};
}

// A nullopt means either an unrecognised format or a recognised one whose end was not found in
// these bytes; callers that must tell them apart need the Is tests. PostScript is tried last, as
// its test may scan past a job header.
std::optional<std::size_t> FileLength(std::span<const uint8_t> bytes) {
    if (IsPng(bytes))
        return PngLength(bytes);
    if (IsGif(bytes))
        return GifLength(bytes);
    if (IsBmp(bytes))
        return BmpLength(bytes);
    if (IsTiff(bytes))
        return TiffLength(bytes);
    if (IsPostScript(bytes))
        return PostScriptLength(bytes);
    return std::nullopt;
}
