#pragma once

#include <vector>

// The stroke font plot labels are drawn in: the Hershey simplex Roman
// font, compiled into the program.

struct GlyphPoint {
    double x = 0;
    double y = 0;
};

// A glyph's polylines in its unit cell: x from 0 to 1 across the
// character's width, y up from the baseline (0) to the capitals' top (1).
// Capitals such as "A" and "M" span the cell exactly, so a label's extent
// follows its character size; descenders go below 0, a few wide glyphs
// ("W") a little past the cell's sides. Characters outside " " to "~"
// draw as "?"; the space draws nothing.
using GlyphStrokes = std::vector<std::vector<GlyphPoint>>;
const GlyphStrokes& StrokeGlyph(char c);
