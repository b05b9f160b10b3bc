#include "capture/raster_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint32_t kCountLimit = 2147483647u;

// The stream still to parse.
struct Cursor {
    const uint8_t* pos;
    const uint8_t* end;
    bool AtEnd() const { return pos == end; }
};

// Text state: skips to the byte after the next ESC, noting form feeds on
// the way; false when the stream ends first.
bool SkipText(Cursor& c, bool& newPage) {
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        if (b == kEsc)
            return true;
        if (b == kFormFeed)
            newPage = true;
    }
    return false;
}

// Skips past the next occurrence of byte; false when the stream ends first.
// The byte is nearly always the next one, so that is tried before memchr.
bool SkipPast(Cursor& c, uint8_t byte) {
    if (!c.AtEnd() && *c.pos == byte) {
        ++c.pos;
        return true;
    }
    const void* hit = std::memchr(c.pos, byte, static_cast<std::size_t>(c.end - c.pos));
    if (!hit) {
        c.pos = c.end;
        return false;
    }
    c.pos = static_cast<const uint8_t*>(hit) + 1;
    return true;
}

// After ESC*: every byte up to the first 'b' or 'r' is skipped; returns that
// byte, or 0 when the stream ends first.
uint8_t SkipToKind(Cursor& c) {
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        if (b == 'b' || b == 'r')
            return b;
    }
    return 0;
}

// After ESC*b: reads the count up to 'W', ignoring any other byte; the
// value is capped at 2^31 - 1. False when the stream ends before the 'W'.
// Once past the cap the value only grows, so it stops growing there (below
// 2^35, no overflow) and is capped once at the end.
bool ReadCount(Cursor& c, uint32_t& count) {
    uint64_t value = 0;
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        const unsigned digit = b - unsigned{'0'};
        if (digit <= 9) {
            if (value <= kCountLimit) [[likely]]
                value = value * 10 + digit;
        } else if (b == 'W') {
            count = static_cast<uint32_t>(std::min<uint64_t>(value, kCountLimit));
            return true;
        }
    }
    return false;
}

// The usual case, a row command right where the previous one ended: ESC*b,
// at most four digits, W, all read from one 8-byte word. False (with the
// cursor unmoved) for anything else, which the general path then parses.
bool QuickRowHeader(Cursor& c, uint32_t& count) {
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (c.end - c.pos < 8)
        return false;
    uint64_t word;
    std::memcpy(&word, c.pos, sizeof word);
    if ((word & 0xFFFFFF) != 0x622A1B) // ESC '*' 'b'
        return false;
    uint32_t value = 0;
    for (int i = 3; i < 8; ++i) {
        const unsigned b = (word >> (8 * i)) & 0xFF;
        if (b - '0' <= 9) {
            value = value * 10 + (b - '0');
        } else if (b == 'W') {
            c.pos += i + 1;
            count = value;
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// Copies n row bytes into the store. Rows are short and of varying length;
// 16-byte moves (the last one overlapping) beat the string-move instruction
// that an inlined memcpy of unknown length becomes.
void CopyRow(uint8_t* dst, const uint8_t* src, std::size_t n) {
    if (n < 16) {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i];
        return;
    }
    for (std::size_t i = 0; i + 16 < n; i += 16)
        std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
}

} // namespace

// The grammar's states are positions in this loop: text, escape (waiting
// for '*'), escape-star (waiting for 'b' or 'r'), row count, raster start.
// Nothing of a decode carries over, so a sequence cut off by the end of the
// stream simply ends the parse.
void DecodeRaster(std::span<const uint8_t> stream, RasterState state) {
    Cursor c{stream.data(), stream.data() + stream.size()};
    std::size_t rowIndex = 0;

    for (;;) {
        uint32_t count = 0;
        if (!QuickRowHeader(c, count)) {
            if (!SkipText(c, state.newPage) || !SkipPast(c, '*'))
                break;
            const uint8_t kind = SkipToKind(c);
            if (kind == 'r') {
                // A raster start; its digits are never used.
                if (!SkipPast(c, 'A'))
                    break;
                rowIndex = 0;
                state.newPage = true;
                continue;
            }
            if (kind != 'b' || !ReadCount(c, count))
                break;
        }
        // A row of count bytes: 8 x n in wrap-around 32-bit arithmetic. The
        // bytes are consumed in full (up to the end of the stream); only
        // those that fall inside the store are kept.
        state.width = static_cast<int32_t>(count * 8u);
        const std::size_t take =
            std::min<std::size_t>(count, static_cast<std::size_t>(c.end - c.pos));
        if (rowIndex < static_cast<std::size_t>(kScreenRows))
            CopyRow(state.screen.Row(static_cast<int>(rowIndex)), c.pos,
                    std::min<std::size_t>(take, kScreenRowBytes));
        c.pos += take;
        ++rowIndex;
    }

    const std::size_t shown = std::min<std::size_t>(rowIndex, kScreenRows);
    if (shown > state.rows)
        state.rows = static_cast<uint32_t>(shown);
}

ExtendedDecodeResult DecodeRasterExtended(std::span<const uint8_t> stream, RasterState state) {
    DecodeRaster(stream, state);
    return {};
}
