// libFuzzer target: the Seiko DPU decoder on arbitrary bytes stays inside
// the stream and its picture, and gives a sound picture of at most the
// largest size.

#include <cstddef>
#include <cstdint>

#include "capture/dpu_decoder.h"
#include "fuzz/dot_picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CheckDotPicture(DecodeDpu({data, size}).picture);
    return 0;
}
