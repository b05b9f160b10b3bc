#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <tl/expected.hpp>

#include "capture/dot_picture.h"

// PostScript and EPS prints, rendered by Ghostscript (gs, Debian's
// ghostscript package) as a separate process, never linked in. It runs
// with -dSAFER (the PostScript may open no file but its input and its
// output), -dBATCH -dNOPAUSE -dEPSCrop, at 150 dpi, in a temporary folder of
// its own with an empty environment (no GS_OPTIONS or GS_LIB of the user's),
// within a time limit and an address-space limit; a print that runs past
// the time is stopped. An EPS picture is its BoundingBox at 150 dpi, not
// cropped to the ink; a page of another PostScript print is the paper's.

// What the user is told when gs is not installed.
inline constexpr const char* kNeedGhostscript =
    "PostScript prints need Ghostscript: sudo apt install ghostscript";

struct PostScriptLimits {
    int dpi = 150;
    std::chrono::milliseconds time{20000};
    uint64_t addressSpace = uint64_t{1} << 30;
};

// The gs found on PATH, or empty when there is none.
std::string GhostscriptProgram();

// The first page of the print as a dot picture at limits.dpi, with a
// warning when it has more pages; or why there is none: no gs, the time
// ran out, gs failed (with its own first error line).
tl::expected<DecodedPrint, std::string> RenderPostScript(std::span<const uint8_t> bytes,
                                                         const PostScriptLimits& limits = {});
