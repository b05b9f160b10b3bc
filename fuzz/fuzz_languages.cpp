// libFuzzer target: the language table's recognisers and the image files'
// length and resolution readers on arbitrary bytes stay inside them; a
// length never runs past the bytes; the PostScript part lies inside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "capture/image_files.h"
#include "capture/languages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    if (const auto found = RecogniseLanguage(bytes); found && found->start > size)
        std::abort();
    for (auto length : {PngLength, GifLength, BmpLength, TiffLength, PostScriptLength})
        if (const auto n = length(bytes); n && *n > size)
            std::abort();
    const Dpi dpi = ImageFileDpi(bytes);
    if (dpi.horizontal < 0 || dpi.vertical < 0)
        std::abort();
    const std::span<const uint8_t> part = PostScriptPart(bytes);
    if (!part.empty() && (part.data() < data || part.data() + part.size() > data + size))
        std::abort();
    return 0;
}
