#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tl/expected.hpp>

#include "capture/dot_picture.h"
#include "capture/languages.h"
#include "capture/plot.h"
#include "present/postscript.h"

// A dump decoded in the language the table recognises in it: dots (printer
// languages, image files, PostScript) or a plot (HP-GL).
struct DecodedDump {
    const PrinterLanguage* language = nullptr;
    DecodedPrint dots;        // the picture and its warnings, for all but plots
    std::optional<Plot> plot; // for HP-GL
};

// The end of the message for a dump in no language the table knows: the
// caller puts the dump's name before it.
inline constexpr const char* kNoPrintOut = "holds no print-out Zorvik can read.";

// Decodes a whole dump through the language table: the language's own
// decoder, Qt's image readers for image files, Ghostscript for PostScript
// (within limits), the HP-GL parser for plots. The error is kNoPrintOut when
// no language recognises the bytes, else why the picture could not be made.
tl::expected<DecodedDump, std::string> DecodeDump(std::span<const uint8_t> bytes,
                                                  const PostScriptLimits& limits = {});

// Decodes print, the bytes of a print in language from its first byte on, as
// DecodeDump does; the error is why the picture could not be made.
tl::expected<DecodedDump, std::string> DecodePrint(const PrinterLanguage& language,
                                                   std::span<const uint8_t> print,
                                                   const PostScriptLimits& limits = {});
