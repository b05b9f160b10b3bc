#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "capture/hpgl_lexer.h"

// Tells a plot from a raster print-out and from other text, as the bytes
// of a print arrive. A stream is a plot when it holds a chain of at least
// three known HP-GL instructions in capitals, one after another with only
// separators between them; instructions Zorvik does not know may stand in
// the chain after its first when a ';' ends them, and labels and comments
// of any length may too. The plot begins at the chain's first instruction: what comes
// before it (a byte count, an instrument's identity, the plotter's device
// control sequences) is no part of it. A raster sequence (ESC*b...W,
// ESC*r...A) anywhere outside the plot's labels and comments makes the
// stream a raster.
class PlotDetector {
public:
    enum class Verdict { Undecided, Plot, NotPlot };

    PlotDetector();
    ~PlotDetector();

    // Looks at the bytes that came since the last call. stream is the whole
    // stream so far: it only grows, and what was seen stays as it was.
    Verdict Scan(std::span<const uint8_t> stream);
    // The stream has ended: what is still undecided is decided.
    Verdict Finish(std::span<const uint8_t> stream);
    // Where the plot begins, when the verdict is Plot.
    std::size_t Start() const { return m_start; }

private:
    class Sink;
    friend class Sink;

    void Restart(std::size_t at);
    bool OpeningTextDecided(std::span<const uint8_t> stream, bool ended);
    std::size_t NextOf(std::span<const uint8_t> stream, uint8_t byte, std::size_t from,
                       std::size_t limit);
    void RasterByte(uint8_t b);

    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<Hpgl::Lexer> m_lexer;
    std::size_t m_base = 0; // the stream offset of the lexer's first byte
    std::size_t m_pos = 0;  // the next byte to look at
    Verdict m_verdict = Verdict::Undecided;
    std::size_t m_start = 0;

    // The raster sequence being matched.
    int m_rasterState = 0;
    uint8_t m_rasterFinal = 0;
    std::size_t m_rasterPos = 0; // the bytes before here are matched

    // A label or comment that opens a chain, waiting to be judged.
    bool m_openingText = false;
    std::size_t m_openingAt = 0; // its instruction's first letter
    uint8_t m_openingEnd = 0;    // the byte that ends it

    // The last search for a byte: [from, to) was searched, hit is the
    // first place it stands there, or npos.
    uint8_t m_lookByte = 0;
    std::size_t m_lookFrom = 0, m_lookTo = 0, m_lookHit = 0;
};

// The whole stream looked at once: where the plot begins, or nullopt when
// it is no plot.
std::optional<std::size_t> FindPlotStart(std::span<const uint8_t> stream);
