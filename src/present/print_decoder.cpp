/*
 * Picks the way a dump is decoded from the language found in it. DecodeDump finds the language and
 * where its print starts, and DecodePrint fills either dots or plot, depending on the kind of
 * picture the language gives.
 */
#include "present/print_decoder.h"

#include "capture/hpgl_parser.h"
#include "present/image_file_reader.h"

tl::expected<DecodedDump, std::string> DecodeDump(std::span<const uint8_t> bytes,
                                                  const PostScriptLimits& limits) {
    const std::optional<RecognisedLanguage> found = RecogniseLanguage(bytes);
    if (!found)
        return tl::make_unexpected(kNoPrintOut);
    // Bytes ahead of the recognised start are dropped here, since DecodePrint expects the print
    // from its first byte on.
    return DecodePrint(*found->language, bytes.subspan(found->start), limits);
}

tl::expected<DecodedDump, std::string> DecodePrint(const PrinterLanguage& language,
                                                   std::span<const uint8_t> print,
                                                   const PostScriptLimits& limits) {
    DecodedDump dump;
    // Only the address is kept, so language must outlive the returned dump.
    dump.language = &language;
    switch (language.picture) {
    case PrinterLanguage::Picture::Dots:
        dump.dots = language.decode(print);
        return dump;
    case PrinterLanguage::Picture::Plot:
        dump.plot = ParseHpgl(print);
        return dump;
    case PrinterLanguage::Picture::ImageFile: {
        auto read = ReadImageFile(print);
        if (!read)
            return tl::make_unexpected(read.error());
        dump.dots = std::move(*read);
        return dump;
    }
    case PrinterLanguage::Picture::PostScript: {
        auto rendered = RenderPostScript(print, limits);
        if (!rendered)
            return tl::make_unexpected(rendered.error());
        dump.dots = std::move(*rendered);
        return dump;
    }
    }
    // Reached only when picture holds none of the values above.
    return tl::make_unexpected(kNoPrintOut);
}
