// libFuzzer target: the print tracker on arbitrary bytes, the way a Send
// feeds it, in runs of whatever size the line gives. The first byte picks
// the run length; every split must give what the whole stream gives, and
// the end of a print's controls never lies past the bytes fed nor moves
// back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/print_tracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t run = std::size_t{data[0]} + 1;
    ++data;
    --size;

    PrintTracker whole;
    whole.Feed({data, size});

    PrintTracker pieces;
    std::size_t lastEnd = 0;
    for (std::size_t at = 0; at < size; at += run) {
        pieces.Feed({data + at, std::min(run, size - at)});
        if (pieces.ControlsEnd() > pieces.Fed() || pieces.ControlsEnd() < lastEnd)
            std::abort();
        lastEnd = pieces.ControlsEnd();
    }
    if (whole.Fed() != size || pieces.Fed() != size || whole.InPrint() != pieces.InPrint() ||
        whole.ControlsEnd() != pieces.ControlsEnd())
        std::abort();
    return 0;
}
