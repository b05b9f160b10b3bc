#include "capture/raster_decoder.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint32_t kCountLimit = 2147483647u;

// The decoder's states, as the printer stream's grammar has them.
enum class DecodeState {
    Text,        // outside any sequence
    Escape,      // after ESC, waiting for '*'
    EscapeStar,  // after ESC*, the next byte chooses the sequence
    RowCount,    // ESC*b: digits until 'W'
    RasterStart, // ESC*r: skipping until 'A'
};

struct Cursor {
    const uint8_t* pos;
    const uint8_t* end;
};

// Text state: skips to the next ESC or form feed; returns the next state.
DecodeState ScanText(Cursor& c, bool& newPage) {
    while (c.pos < c.end) {
        const uint8_t b = *c.pos++;
        if (b == kEsc)
            return DecodeState::Escape;
        if (b == kFormFeed)
            newPage = true;
    }
    return DecodeState::Text;
}

// Skips past the next occurrence of byte; false when the stream ends first.
bool SkipPast(Cursor& c, uint8_t byte) {
    const void* hit = std::memchr(c.pos, byte, static_cast<std::size_t>(c.end - c.pos));
    if (!hit) {
        c.pos = c.end;
        return false;
    }
    c.pos = static_cast<const uint8_t*>(hit) + 1;
    return true;
}

} // namespace

void DecodeRaster(std::span<const uint8_t> stream, RasterState state) {
    Cursor c{stream.data(), stream.data() + stream.size()};
    DecodeState ds = DecodeState::Text;
    std::size_t rowIndex = 0;
    uint32_t count = 0;

    while (c.pos < c.end) {
        switch (ds) {
        case DecodeState::Text:
            ds = ScanText(c, state.newPage);
            break;
        case DecodeState::Escape:
            if (SkipPast(c, '*'))
                ds = DecodeState::EscapeStar;
            break;
        case DecodeState::EscapeStar: {
            count = 0;
            const uint8_t b = *c.pos++;
            if (b == 'b')
                ds = DecodeState::RowCount;
            else if (b == 'r')
                ds = DecodeState::RasterStart;
            break;
        }
        case DecodeState::RowCount: {
            const uint8_t b = *c.pos++;
            if (b >= '0' && b <= '9') {
                const uint64_t next = uint64_t{count} * 10 + (b - '0');
                count = static_cast<uint32_t>(std::min<uint64_t>(next, kCountLimit));
            } else if (b == 'W') {
                // 8 x n in wrap-around 32-bit arithmetic.
                state.width = static_cast<int32_t>(count * 8u);
                const std::size_t take =
                    std::min<std::size_t>(count, static_cast<std::size_t>(c.end - c.pos));
                if (rowIndex < static_cast<std::size_t>(kScreenRows)) {
                    const std::size_t stored = std::min<std::size_t>(take, kScreenRowBytes);
                    std::memcpy(state.screen[rowIndex].data(), c.pos, stored);
                }
                c.pos += take;
                ++rowIndex;
                ds = DecodeState::Text;
            }
            break;
        }
        case DecodeState::RasterStart:
            // The digits of a raster start are never used: skip to its 'A'.
            if (SkipPast(c, 'A')) {
                rowIndex = 0;
                state.newPage = true;
                ds = DecodeState::Text;
            }
            break;
        }
    }

    const std::size_t shown = std::min<std::size_t>(rowIndex, kScreenRows);
    if (shown > state.rows)
        state.rows = static_cast<uint32_t>(shown);
}
