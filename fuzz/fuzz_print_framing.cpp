// libFuzzer target: the print framers of every language on arbitrary bytes,
// fed the way a capture feeds them, in runs of whatever size the line
// gives. The first byte picks the run length. Every print the stream framer
// cuts off holds at least one byte and no byte not yet fed (a cut of
// nothing would never end); each framer alone gives the same cut and end
// whole and in pieces, and its cut never lies past the bytes fed.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

#include "capture/languages.h"
#include "capture/stream_framer.h"

namespace {

void Stream(std::span<const uint8_t> data, std::size_t run) {
    StreamFramer framer;
    std::size_t printStart = 0;
    for (std::size_t at = 0; at < data.size();) {
        at = std::min(data.size(), at + run);
        while (const auto length = framer.Update(data.subspan(printStart, at - printStart))) {
            if (*length == 0 || printStart + *length > at)
                std::abort();
            printStart += *length;
        }
    }
}

std::pair<std::optional<std::size_t>, bool> One(const PrinterLanguage& language,
                                                std::span<const uint8_t> data, std::size_t run) {
    const std::unique_ptr<PrintFramer> made = language.frame();
    PrintFramer& framer = *made;
    std::size_t fed = 0;
    for (std::size_t at = 0; at < data.size(); at += run) {
        const auto piece = data.subspan(at, std::min(run, data.size() - at));
        fed += piece.size();
        if (const auto cut = framer.Feed(piece)) {
            if (*cut > fed)
                std::abort();
            return {cut, false};
        }
    }
    return {std::nullopt, framer.Ended()};
}

void Compare(const PrinterLanguage& language, std::span<const uint8_t> data, std::size_t run) {
    if (One(language, data, data.size() + 1) != One(language, data, run))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t run = std::size_t{data[0]} + 1;
    const std::span<const uint8_t> stream(data + 1, size - 1);

    Stream(stream, stream.size() + 1);
    Stream(stream, run);
    for (const PrinterLanguage& language : PrinterLanguages())
        if (language.frame)
            Compare(language, stream, run);
    return 0;
}
