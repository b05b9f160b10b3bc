// libFuzzer target: the raster decoder on arbitrary bytes never writes
// outside the store (AddressSanitizer watches), never shows more rows than
// the store holds, and gives exactly what the decoder's state table gives
// when it is followed one byte at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "capture/raster_decoder.h"

namespace {

struct Result {
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
};

// The state table as written: five states, one byte at a time, the count
// kept as a text of digits.
void ReferenceDecode(const uint8_t* data, std::size_t size, RasterStore& screen, Result& out) {
    enum { Text, Escape, EscapeStar, RowCount, RasterStart } state = Text;
    std::size_t row = 0;
    std::string digits;
    for (std::size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        const bool digit = b >= '0' && b <= '9';
        switch (state) {
        case Text:
            if (b == 0x1B)
                state = Escape;
            else if (b == 0x0C)
                out.newPage = true;
            break;
        case Escape:
            if (b == '*')
                state = EscapeStar;
            break;
        case EscapeStar:
            digits.clear();
            if (b == 'b')
                state = RowCount;
            else if (b == 'r')
                state = RasterStart;
            break;
        case RowCount:
            if (digit) {
                digits += static_cast<char>(b);
            } else if (b == 'W') {
                uint64_t n = 0;
                for (char d : digits) {
                    n = n * 10 + static_cast<uint64_t>(d - '0');
                    if (n > 2147483647u) {
                        n = 2147483647u;
                        break;
                    }
                }
                out.width = static_cast<int32_t>(8u * static_cast<uint32_t>(n));
                for (uint64_t k = 0; k < n && i + 1 < size; ++k) {
                    ++i;
                    if (row < kScreenRows && k < kScreenRowBytes)
                        screen[row][k] = data[i];
                }
                ++row;
                state = Text;
            }
            break;
        case RasterStart:
            if (digit) {
                digits += static_cast<char>(b);
            } else if (b == 'A') {
                row = 0;
                out.newPage = true;
                state = Text;
            }
            break;
        }
    }
    out.rows = std::max<uint32_t>(out.rows,
                                  static_cast<uint32_t>(std::min<std::size_t>(row, kScreenRows)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // On the heap, so AddressSanitizer sees a write past the last row. The
    // stores live on across inputs, as the program's does; they stay equal.
    static const auto screen = std::make_unique<RasterStore>();
    static const auto reference = std::make_unique<RasterStore>();

    Result got, want;
    DecodeRaster({data, size}, RasterState{*screen, got.rows, got.width, got.newPage});
    ReferenceDecode(data, size, *reference, want);
    if (got.rows > kScreenRows)
        std::abort();
    if (got.rows != want.rows || got.width != want.width || got.newPage != want.newPage ||
        *screen != *reference)
        std::abort();
    return 0;
}
