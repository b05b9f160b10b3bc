/*
 * Turns a plot's antialiased image into palette indices, relying on its pixels being mostly blends
 * of white and one ink. PlotInks collects the inks, InkPalette lays out their blends, and
 * PlotPalettePicture looks up each pixel, going through MatchCache for those that are not white.
 * InkPalette's constructor and Nearest share one layout, white at 0 and then a run of steps_
 * entries for each ink, so both have to change together.
 */
#include "present/plot_palette.h"

#include <algorithm>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr std::size_t kMaxEntries = 256;

int Channel(uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// The palette: white, then `steps` blends of each ink, from the faintest
// to the ink itself.
class InkPalette {
public:
    explicit InkPalette(const std::vector<QColor>& inks)
        : steps_(inks.empty() ? 0 : static_cast<int>((kMaxEntries - 1) / inks.size())) {
        // White takes one entry and the inks share the other 255 evenly: three inks get 85 steps
        // each, four get 63 and leave three entries unused.
        entries_.push_back(kWhite);
        for (const QColor& ink : inks) {
            inks_.push_back(ink.rgb() & 0xFFFFFFu);
            // The last step is exactly the ink. For a channel of 0 and 85 steps, k = 1 gives 252
            // and k = 85 gives 0.
            for (int k = 1; k <= steps_; ++k) {
                const auto blend = [&](int channel) {
                    return static_cast<uint32_t>(255 - (255 - channel) * k / steps_);
                };
                entries_.push_back(blend(ink.red()) << 16 | blend(ink.green()) << 8 |
                                   blend(ink.blue()));
            }
        }
    }

    const std::vector<uint32_t>& Entries() const { return entries_; }

    // The nearest entry to rgb: for each ink, the blend whose share of ink
    // best matches rgb's (a projection), then the closest of those.
    uint8_t Nearest(uint32_t rgb) const {
        // White is the first candidate, so a pixel fainter than half a first step can still become
        // paper; on a tie the earlier entry stays.
        std::size_t best = 0;
        int bestDistance = Distance(kWhite, rgb);
        for (std::size_t i = 0; i < inks_.size(); ++i) {
            int dot = 0, norm = 0;
            for (const int shift : {16, 8, 0}) {
                const int ink = 255 - Channel(inks_[i], shift);
                dot += ink * (255 - Channel(rgb, shift));
                norm += ink * ink;
            }
            // A white ink has no direction to project on and would divide by zero below.
            if (norm == 0)
                continue;
            // dot / norm is the share of ink, and the added norm rounds it to the nearest step.
            // Grey 128 against black with 85 steps has a share of 127 / 255, or 42.3 steps, so k
            // is 42 and the entry's grey is 129. The product stays below 100 million, well within
            // an int.
            const int k = std::clamp((2 * dot * steps_ + norm) / (2 * norm), 1, steps_);
            const std::size_t entry =
                1 + i * static_cast<std::size_t>(steps_) + static_cast<std::size_t>(k - 1);
            const int distance = Distance(entries_[entry], rgb);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = entry;
            }
        }
        return static_cast<uint8_t>(best);
    }

private:
    static int Distance(uint32_t a, uint32_t b) {
        int distance = 0;
        for (const int shift : {16, 8, 0}) {
            const int d = Channel(a, shift) - Channel(b, shift);
            distance += d * d;
        }
        return distance;
    }

    int steps_;
    std::vector<uint32_t> inks_;
    std::vector<uint32_t> entries_;
};

// Colours already matched, in a small table indexed by a hash of the
// colour: lines repeat the same few shades all along.
class MatchCache {
public:
    template <typename Match> uint8_t Find(uint32_t rgb, Match match) {
        // The top 12 bits of the wrapped product pick one of 4096 slots. Two colours sharing a
        // slot push each other out, which costs another match but gives no wrong index, since the
        // whole colour is compared.
        Slot& slot = slots_[(rgb * 2654435761u) >> (32 - kBits)];
        if (slot.rgb != rgb) {
            slot.rgb = rgb;
            slot.index = match(rgb);
        }
        return slot.index;
    }

private:
    static constexpr int kBits = 12;
    struct Slot {
        uint32_t rgb = kWhite; // never looked up: the paper is handled first
        uint8_t index = 0;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t(1) << kBits);
};

} // namespace

std::vector<QColor> PlotInks(const Plot& plot, const PenColours& colours) {
    std::vector<QColor> inks;
    const auto add = [&](int pen) {
        const QColor ink = PlotPenColour(plot, colours, pen);
        // White is left out because it already is entry 0, and a run of blends for it would waste
        // entries.
        if (ink.rgb() != QColor(Qt::white).rgb() &&
            std::find(inks.begin(), inks.end(), ink) == inks.end())
            inks.push_back(ink);
    };
    for (const PlotStroke& stroke : plot.strokes)
        add(stroke.pen);
    for (const PlotLabel& label : plot.labels)
        add(label.pen);
    // The pens of all patterns count, whether or not a fill uses the pattern; 0 marks a cell
    // without ink.
    for (const PlotPattern& pattern : plot.patterns)
        for (const uint8_t pen : pattern.pens)
            if (pen)
                add(pen);
    return inks;
}

PalettePicture PlotPalettePicture(const QImage& source, const std::vector<QColor>& inks) {
    // Both accepted formats store a pixel as one QRgb, which the cast of the scan lines below
    // depends on; other formats are converted first.
    const QImage image =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
            ? source
            : source.convertToFormat(QImage::Format_RGB32);
    PalettePicture picture;
    picture.width = image.width();
    picture.height = image.height();
    const InkPalette palette(inks);
    picture.palette = palette.Entries();
    const auto width = static_cast<std::size_t>(picture.width);
    picture.indices.resize(width * static_cast<std::size_t>(picture.height));
    MatchCache cache;
    const auto nearest = [&](uint32_t rgb) { return palette.Nearest(rgb); };
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* out = picture.indices.data() + width * static_cast<std::size_t>(y);
        for (std::size_t x = 0; x < width; ++x) {
            const uint32_t rgb = row[x] & 0xFFFFFFu;
            // White has to be caught before the cache, whose unused slots carry white as their
            // key.
            out[x] = rgb == kWhite ? 0 : cache.Find(rgb, nearest);
        }
    }
    return picture;
}
