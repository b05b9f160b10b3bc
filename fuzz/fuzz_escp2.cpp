// libFuzzer target: the ESC/P2 raster graphics (ESC ., raw and run-length,
// units, colours, relative and absolute moves) on arbitrary bytes: a sound
// picture of at most the largest size, inside its buffers; and the
// run-length data of a block is exactly what its expansion reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "capture/epson_commands.h"
#include "capture/escp_decoder.h"
#include "fuzz/dot_picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    CheckDotPicture(DecodeEscp(bytes).picture);

    // The first three bytes give a block's rows and dots, the rest is its
    // run-length data: the length the reader takes gives the same rows as
    // all of the data.
    if (size >= 3) {
        const unsigned rows = data[0] % 32, dots = data[1] + 256u * (data[2] % 8);
        const std::span<const uint8_t> runs = bytes.subspan(3);
        const std::size_t length = EpsonRasterLength(1, rows, dots, runs);
        if (length > runs.size())
            std::abort();
        std::vector<uint8_t> all(std::size_t{rows} * ((dots + 7) / 8), 0xA5);
        std::vector<uint8_t> taken = all;
        if (ExpandEpsonRuns(runs, all) != ExpandEpsonRuns(runs.first(length), taken) ||
            all != taken)
            std::abort();
    }
    return 0;
}
