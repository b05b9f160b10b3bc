// libFuzzer target: the PCX reader on arbitrary bytes stays inside the file
// and its picture and gives a sound picture; where the file's own structure
// says it ends, the bytes up to there give the same picture, whole. The
// picture shown at the paper's aspect (whatever dpi the file states) and
// turned is as sound, its sides within the largest picture's.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/pcx_reader.h"
#include "fuzz/dot_picture_checks.h"
#include "present/dot_look.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const DecodedPrint print = DecodePcx(bytes);
    CheckDotPicture(print.picture);
    if (!IsPcx(bytes) && !print.picture.IsNull())
        std::abort();
    const int turn = size > 0 ? 90 * (data[size - 1] % 4) : 0;
    const DotPicture shown = LookedDots(print.picture, {turn, true, size % 2 == 1});
    CheckDotPicture(shown);
    if (print.picture.IsNull() != shown.IsNull())
        std::abort();
    if (const auto length = PcxLength(bytes)) {
        if (*length > size || !IsPcx(bytes))
            std::abort();
        const DecodedPrint whole = DecodePcx(bytes.first(*length));
        if (!(whole.picture == print.picture) || !whole.warnings.empty() != !print.warnings.empty())
            std::abort();
    }
    return 0;
}
