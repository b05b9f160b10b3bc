// libFuzzer target: the extended raster decoder on arbitrary bytes never
// writes outside the store (AddressSanitizer watches), keeps the store
// under its cap, and gives exactly what a plain model of its rules gives
// when that model follows the stream one byte at a time; the colour planes
// it keeps stay within the store's dots.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "capture/extended_decoder.h"

namespace {

constexpr std::size_t kRows = RasterStore::kMaxRows;
constexpr std::size_t kRowBytes = RasterStore::kMaxRowBytes;
using Row = std::vector<uint8_t>;

// The model's picture: the rows written, each as long as written; the rest
// of the store is clear.
struct Model {
    // Bytes past a row's end count as 0, so an empty entry stands for a clear row. An entry must
    // still lie within the store's row count, even when it is empty.
    std::map<std::size_t, Row> rows;
    uint32_t shownRows = 0;
    int32_t width = 0;
    bool newPage = false;
    // Holds the first mode outside 0 to 3 that a row used. Modes read from the stream are never
    // negative, so -1 can mean "none met".
    int unknownMode = -1;
};

// No digits give 0, so a command without a number acts as if it had said 0. Large numbers stop at
// 2147483647; returning inside the loop also keeps a long run of digits from overflowing n.
uint32_t Number(const std::string& digits) {
    uint64_t n = 0;
    for (char d : digits) {
        n = n * 10 + static_cast<uint64_t>(d - '0');
        if (n > 2147483647u)
            return 2147483647u;
    }
    return static_cast<uint32_t>(n);
}

// Bytes past the row limit are dropped, and a write beyond the current end fills the gap with
// zeros. Callers can therefore pass any position without checking it.
void Put(Row& row, std::size_t at, uint8_t byte) {
    if (at >= kRowBytes)
        return;
    if (row.size() <= at)
        row.resize(at + 1, 0);
    row[at] = byte;
}

// The modes written out plainly, each byte on its own.
Row Decompress(int mode, const Row& data, const Row& seed) {
    Row out;
    if (mode == 0) {
        out = data;
    } else if (mode == 1) {
        // Pairs of count and byte, where the count is one less than the copies: 02 FF gives FF FF
        // FF. An odd byte at the end has no partner and is ignored.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2)
            for (int k = 0; k <= data[i]; ++k)
                Put(out, out.size(), data[i + 1]);
    } else if (mode == 2) {
        for (std::size_t i = 0; i < data.size();) {
            // The control byte is signed. 0 to 127 copies that many plus one literal bytes; -1 to
            // -127 repeats the next byte 1 - c times, so FE AA (c = -2) gives three AA; -128 does
            // nothing and takes no byte with it.
            const int c = static_cast<int8_t>(data[i++]);
            if (c >= 0) {
                for (int k = 0; k <= c && i < data.size(); ++k)
                    Put(out, out.size(), data[i++]);
            } else if (c != -128 && i < data.size()) {
                for (int k = 0; k < 1 - c; ++k)
                    Put(out, out.size(), data[i]);
                ++i;
            }
        }
    } else {
        // Bytes that no command replaces keep the seed row's value, so empty data repeats the seed
        // unchanged.
        out = seed;
        std::size_t at = 0;
        for (std::size_t i = 0; i < data.size();) {
            // The top three bits hold the replacement count less one, the low five the distance to
            // skip from the byte after the last replacement. 0x41 skips 1 byte and replaces 3.
            const int count = (data[i] >> 5) + 1;
            std::size_t offset = data[i++] & 31;
            bool cut = false;
            // An offset of 31 goes on in the following bytes, up to and including the first one
            // below 255: 31, 255, 4 skips 290 bytes.
            if (offset == 31) {
                for (;;) {
                    if (i == data.size()) {
                        cut = true;
                        break;
                    }
                    const uint8_t more = data[i++];
                    offset += more;
                    if (more < 255)
                        break;
                }
            }
            if (cut)
                break;
            at += offset;
            for (int k = 0; k < count && i < data.size(); ++k)
                Put(out, at++, data[i++]);
        }
    }
    // Mode 0 copies its data without Put, so this is where an overlong row is cut to the limit.
    out.resize(std::min(out.size(), kRowBytes));
    return out;
}

// The colour space a Configure Image Data block chooses (see the decoder):
// 3 for RGB, -3 for CMY, 1 (black) for anything else.
int ImageDataSpace(const Row& data) {
    if (data.size() < 6)
        return 1;
    unsigned v[6];
    // A field may be a plain number or an ASCII digit: 0x03 and '3' both count as 3.
    for (int i = 0; i < 6; ++i)
        v[i] = data[i] >= '0' && data[i] <= '9' ? data[i] - unsigned{'0'} : data[i];
    const bool indexed = v[1] == 0 && v[2] == 3;
    const bool direct = v[1] == 2 && v[3] == 1 && v[4] == 1 && v[5] == 1;
    if (v[0] > 1 || !(indexed || direct))
        return 1;
    return v[0] == 0 ? 3 : -3;
}

bool Letter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// A byte-at-a-time state machine. Commands that carry data move i forward themselves, so an ESC or
// form feed inside the data is never taken as a command. Mode and colour space last until a
// command changes them; seeds, plane and longest also live across rows.
void ReferenceDecode(const uint8_t* data, std::size_t size, Model& m) {
    enum { Text, Escape, EscapeStar, Group, RasterGroup, OtherGroup, ImageGroup } state = Text;
    std::size_t row = 0, longest = 0;
    int mode = 0, plane = 0, space = 1;
    bool negative = false;
    std::map<int, Row> seeds;
    std::string digits;
    // Past the last row this gives null: the row is still decoded and still updates seeds, width
    // and position, but is not stored. Otherwise it creates the row if it is absent.
    auto storeRow = [&]() -> Row* { return row < kRows ? &m.rows[row] : nullptr; };
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        const bool digit = b >= '0' && b <= '9';
        switch (state) {
        case Text:
            if (b == 0x1B)
                state = Escape;
            else if (b == 0x0C)
                m.newPage = true;
            break;
        case Escape:
            // Any other byte, a second ESC or a form feed included, leaves the state waiting for
            // the star.
            if (b == '*')
                state = EscapeStar;
            break;
        case EscapeStar:
            digits.clear();
            negative = false;
            if (b == 'b')
                state = Group;
            else if (b == 'r')
                state = RasterGroup;
            else if (b == 't')
                state = OtherGroup;
            else if (b == 'v')
                state = ImageGroup;
            break;
        case RasterGroup:
        case OtherGroup:
        case ImageGroup: {
            if (digit) {
                digits += static_cast<char>(b);
                break;
            }
            if (b == '-') {
                negative = true;
                break;
            }
            if (!Letter(b))
                break;
            const int64_t value = negative ? -int64_t{Number(digits)} : int64_t{Number(digits)};
            // Only the capital letter restarts the raster. Rows already written, the mode and the
            // colour space stay as they were.
            if (state == RasterGroup && b == 'A') {
                row = 0;
                plane = 0;
                longest = 0;
                seeds.clear();
                m.newPage = true;
            } else if (state == RasterGroup && b == 'U' &&
                       (value == 1 || value == 3 || value == -3 || value == -4)) {
                space = static_cast<int>(value);
            } else if (state == ImageGroup && b == 'W') {
                Row bytes;
                // A negative count takes no bytes, and a count beyond the stream takes what is
                // left. Fewer than six bytes choose black.
                for (int64_t k = 0; k < value && i + 1 < size; ++k)
                    bytes.push_back(data[++i]);
                space = ImageDataSpace(bytes);
            }
            digits.clear();
            negative = false;
            // A lower-case letter keeps the group open for another parameter, a capital closes it.
            if (!(b >= 'a' && b <= 'z') || (state == RasterGroup && b == 'A'))
                state = Text;
            break;
        }
        case Group: {
            if (digit) {
                digits += static_cast<char>(b);
                break;
            }
            const uint32_t n = Number(digits);
            if (b == 'M' || b == 'm') {
                mode = static_cast<int>(n);
            } else if (b == 'Y' || b == 'y') {
                // Skipped rows are cleared, not just passed over: from row 5 a move of 3 empties
                // rows 5, 6 and 7 and goes on at 8. The position may pass kRows, but the clearing
                // stops there.
                const std::size_t end = row + n;
                for (; row < std::min(end, kRows); ++row)
                    m.rows[row] = Row();
                row = end;
                plane = 0;
                seeds.clear();
            } else if (b == 'W' || b == 'V') {
                Row bytes;
                for (uint64_t k = 0; k < n && i + 1 < size; ++k)
                    bytes.push_back(data[++i]);
                if (mode == 0 && plane == 0 && b == 'W' && space == 1) {
                    // Width comes from the stated count, even if the stream ends early: 80 bytes
                    // give 640 dots. The other branch uses the longest row since the last restart
                    // instead.
                    m.width = static_cast<int32_t>(std::min<uint64_t>(8ull * n, kRowBytes * 8));
                    if (bytes.size() > kRowBytes)
                        bytes.resize(kRowBytes);
                    if (Row* r = storeRow()) {
                        // Only the front of the row is overwritten; a longer row from an earlier
                        // pass keeps its tail, unlike a first plane below, which replaces the
                        // whole row.
                        r->resize(std::max(r->size(), bytes.size()), 0);
                        std::copy(bytes.begin(), bytes.end(), r->begin());
                    }
                    seeds[0] = bytes;
                    longest = std::max(longest, bytes.size());
                    ++row;
                } else {
                    // Planes beyond the last slot share its seed.
                    const int slot = std::min(plane, kMaxSeedPlanes - 1);
                    Row planeRow;
                    if (mode >= 0 && mode <= 3)
                        planeRow = Decompress(mode, bytes, seeds[slot]);
                    else if (m.unknownMode < 0)
                        m.unknownMode = mode;
                    // An unknown mode leaves planeRow empty, which also clears the seed, and the
                    // plane or row is still counted.
                    seeds[slot] = planeRow;
                    longest = std::max(longest, planeRow.size());
                    if (Row* r = storeRow()) {
                        // The first plane replaces the row and later ones are ORed in, so the
                        // store holds a dot wherever some plane has one.
                        if (plane == 0)
                            *r = planeRow;
                        else
                            for (std::size_t k = 0; k < planeRow.size(); ++k)
                                Put(*r, k,
                                    static_cast<uint8_t>((k < r->size() ? (*r)[k] : 0) |
                                                         planeRow[k]));
                    }
                    ++plane;
                    // V leaves the row open for its next plane; W completes it and moves down.
                    if (b == 'W') {
                        m.width = static_cast<int32_t>(8 * longest);
                        plane = 0;
                        ++row;
                    }
                }
            } else {
                break; // any other byte: the group goes on, the digits kept
            }
            digits.clear();
            // After m or y the group goes on, so one sequence can set the mode and then send a
            // row: ESC *b3m20W.
            if (b != 'm' && b != 'y')
                state = Text;
            break;
        }
        }
    }
    // Taken from the final position, so moves count as shown rows, and a restart counts again from
    // 0.
    m.shownRows =
        std::max<uint32_t>(m.shownRows, static_cast<uint32_t>(std::min<std::size_t>(row, kRows)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Each dump starts from a clear store, as the program's default does.
    RasterStore screen;
    // Only the counters of got are used; its picture is in screen, while want holds the model's in
    // rows.
    Model got, want;
    PclColourPlanes colour;
    got.unknownMode =
        DecodeRasterExtended({data, size},
                             RasterState{screen, got.shownRows, got.width, got.newPage}, &colour)
            .unknownMode;
    ReferenceDecode(data, size, want);

    if (screen.Bytes() > std::size_t{RasterStore::kMaxRows} * RasterStore::kMaxRowBytes ||
        screen.Rows() > RasterStore::kMaxRows || screen.RowBytes() > RasterStore::kMaxRowBytes)
        std::abort();
    // Checked before the comparison with the model, so that the rows reported as shown exist in
    // the store.
    if (got.shownRows > static_cast<uint32_t>(screen.Rows()))
        std::abort();
    if (got.shownRows != want.shownRows || got.width != want.width || got.newPage != want.newPage ||
        got.unknownMode != want.unknownMode)
        std::abort();
    // Every store byte is the model's, clear where the model wrote nothing.
    for (int r = 0; r < screen.Rows(); ++r) {
        const auto it = want.rows.find(static_cast<std::size_t>(r));
        for (int k = 0; k < screen.RowBytes(); ++k) {
            const std::size_t at = static_cast<std::size_t>(k);
            const uint8_t expected =
                it != want.rows.end() && at < it->second.size() ? it->second[at] : 0;
            if (screen.Row(r)[k] != expected)
                std::abort();
        }
    }
    // A kept plane's dots are all in the store's row (the OR of the planes),
    // and the planes stay under the store's caps.
    for (const RasterStore& plane : colour.planes) {
        if (plane.Bytes() > std::size_t{RasterStore::kMaxRows} * RasterStore::kMaxRowBytes)
            std::abort();
        // Only the area both stores have is compared, as their sizes may differ.
        for (int r = 0; r < std::min(plane.Rows(), screen.Rows()); ++r)
            for (int k = 0; k < std::min(plane.RowBytes(), screen.RowBytes()); ++k)
                if (plane.Row(r)[k] & ~screen.Row(r)[k])
                    std::abort();
    }
    // The loop above sees only what lies inside the store. This one finds model rows below it and
    // set dots to the right of it; zero bytes there are allowed.
    for (const auto& [r, bytes] : want.rows)
        if (r >= static_cast<std::size_t>(screen.Rows()) ||
            (bytes.size() > static_cast<std::size_t>(screen.RowBytes()) &&
             std::any_of(bytes.begin() + screen.RowBytes(), bytes.end(),
                         [](uint8_t b) { return b != 0; })))
            std::abort();
    return 0;
}
