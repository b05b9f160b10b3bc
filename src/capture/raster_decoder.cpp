#include "capture/raster_decoder.h"

#include <algorithm>

#include "capture/stream_cursor.h"

namespace {

using namespace StreamCursor;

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
