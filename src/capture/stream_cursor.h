#pragma once

// The pieces both raster decoders parse a printer stream with: a cursor over
// the bytes, the skips of the text and escape states, the quick read of a
// plain row header and the row copy.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace StreamCursor {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFormFeed = 0x0C;
inline constexpr uint32_t kCountLimit = 2147483647u;

// The stream still to parse.
struct Cursor {
    const uint8_t* pos;
    const uint8_t* end;
    bool AtEnd() const { return pos == end; }
    std::size_t Left() const { return static_cast<std::size_t>(end - pos); }
};

// Text state: skips to the byte after the next ESC, noting form feeds on
// the way; false when the stream ends first.
inline bool SkipText(Cursor& c, bool& newPage) {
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
inline bool SkipPast(Cursor& c, uint8_t byte) {
    if (!c.AtEnd() && *c.pos == byte) {
        ++c.pos;
        return true;
    }
    const void* hit = std::memchr(c.pos, byte, c.Left());
    if (!hit) {
        c.pos = c.end;
        return false;
    }
    c.pos = static_cast<const uint8_t*>(hit) + 1;
    return true;
}

// After ESC*: every byte up to the first 'b' or 'r' is skipped; returns that
// byte, or 0 when the stream ends first.
inline uint8_t SkipToKind(Cursor& c) {
    while (!c.AtEnd()) {
        const uint8_t b = *c.pos++;
        if (b == 'b' || b == 'r')
            return b;
    }
    return 0;
}

// The usual case, a row command right where the previous one ended: ESC*b,
// at most four digits, W, all read from one 8-byte word. False (with the
// cursor unmoved) for anything else, which the general path then parses.
inline bool QuickRowHeader(Cursor& c, uint32_t& count) {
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
inline void CopyRow(uint8_t* dst, const uint8_t* src, std::size_t n) {
    if (n < 16) {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = src[i];
        return;
    }
    for (std::size_t i = 0; i + 16 < n; i += 16)
        std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
}

} // namespace StreamCursor
