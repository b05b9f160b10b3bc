#include "present/stroke_font.h"

#include <array>

#include "present/stroke_font_table.h"

namespace {

// Font units to the unit cell: x -8..8 (the capitals' width) to 0..1, the
// baseline (y = 9) to 0 and the capitals' top (y = -12) to 1.
constexpr double kCellLeft = -8;
constexpr double kCellWidth = 16;
constexpr double kBaseline = 9;
constexpr double kCapHeight = 21;

GlyphStrokes BuildGlyph(const StrokeFontEntry& entry) {
    GlyphStrokes strokes;
    std::vector<GlyphPoint> line;
    const auto finish = [&] {
        if (line.size() > 1)
            strokes.push_back(std::move(line));
        line.clear();
    };
    for (int i = 0; i < entry.points; ++i) {
        const int x = kStrokeFontCoords[2 * (entry.offset + i)];
        const int y = kStrokeFontCoords[2 * (entry.offset + i) + 1];
        if (x == kStrokeFontPenUp) {
            finish();
            continue;
        }
        line.push_back({(x - kCellLeft) / kCellWidth, (kBaseline - y) / kCapHeight});
    }
    finish();
    return strokes;
}

// Plotters draw the zero narrower than the O, so that read-outs such as
// "RL 0dBm" and serial numbers cannot be misread: the font's zero is
// narrowed about its middle to this share of its width.
constexpr double kZeroWidth = 0.7;

void Narrow(GlyphStrokes& glyph, double share) {
    for (std::vector<GlyphPoint>& line : glyph)
        for (GlyphPoint& p : line)
            p.x = 0.5 + (p.x - 0.5) * share;
}

const std::array<GlyphStrokes, kStrokeFontGlyphs>& Glyphs() {
    static const auto glyphs = [] {
        std::array<GlyphStrokes, kStrokeFontGlyphs> all;
        for (int i = 0; i < kStrokeFontGlyphs; ++i)
            all[static_cast<std::size_t>(i)] = BuildGlyph(kStrokeFontEntries[i]);
        Narrow(all['0' - ' '], kZeroWidth);
        return all;
    }();
    return glyphs;
}

} // namespace

const GlyphStrokes& StrokeGlyph(char c) {
    const int code = static_cast<unsigned char>(c);
    const int index = code >= ' ' && code <= '~' ? code - ' ' : '?' - ' ';
    return Glyphs()[static_cast<std::size_t>(index)];
}
