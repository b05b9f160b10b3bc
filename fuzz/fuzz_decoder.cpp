// libFuzzer target: the raster decoder on arbitrary bytes never writes
// outside the store (AddressSanitizer watches) and never shows more rows
// than the store holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "capture/raster_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // On the heap, so AddressSanitizer sees a write past the last row.
    static const auto screen = std::make_unique<ScreenStore>();
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    DecodeRaster({data, size}, RasterState{*screen, rows, width, newPage});
    if (rows > kScreenRows)
        std::abort();
    // A second decode of the same bytes must not change the row count.
    const uint32_t first = rows;
    DecodeRaster({data, size}, RasterState{*screen, rows, width, newPage});
    if (rows != first)
        std::abort();
    return 0;
}
