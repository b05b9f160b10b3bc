#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "capture/plot.h"
#include "capture/plotter_query.h"

// Called for each output instruction the plotter answers (OA OC OD OE OF
// OH OI OO OP OS OW), in order.
using PlotterQueryVisitor = std::function<void(const PlotterQueryEvent&)>;

// Called where a plot ends and the next may begin: just past a PG (or AF,
// AH, FR) that follows drawing, or at an IN that follows drawing. The
// offset counts from the first byte fed.
using PlotPageVisitor = std::function<void(std::size_t offset)>;

namespace Hpgl {
class Machine;
}

// Reads an HP-GL or HP-GL/2 stream, as an instrument sends it to a
// plotter, into a plot: pen strokes, fills and labels in plotter units.
// The stream may come in pieces of any size: each byte is read once, and
// the plot so far is there after each piece. Instructions are read in
// either case, separated by ';', line ends, blanks or nothing; their
// parameters by commas or blanks. An instruction Zorvik does not know is
// skipped up to the next ';', line end or pair of capitals that starts a
// known one, and counted. Coordinates are clamped and counts capped as
// plot.h says, so the plot's size is bounded whatever the stream holds.
// The plotter's output instructions draw nothing: the query visitor, when
// given, is told of each with the plotter's state, so that it can answer.
class HpglParser {
public:
    explicit HpglParser(PlotterQueryVisitor onQuery = {}, PlotPageVisitor onPage = {});
    ~HpglParser();
    HpglParser(HpglParser&&) noexcept;
    HpglParser& operator=(HpglParser&&) noexcept;

    // The next bytes of the stream.
    void Feed(std::span<const uint8_t> bytes);
    // The stream has ended: the instruction in hand is carried out, and a
    // line of one point is dropped.
    void Finish();
    // The plot so far; the line being drawn is its last stroke (it may
    // hold one point until the pen moves).
    const Plot& Current() const;
    // The plot, after Finish; the parser keeps its state and an empty
    // drawing.
    Plot Take();
    // Starts an empty drawing and keeps everything else: the pen, the
    // scaling, the label being written, the line being drawn (from where
    // the pen is). A plot cut into pieces goes on in the next piece.
    void ClearDrawing();
    // Bytes fed so far.
    std::size_t Offset() const;

private:
    std::unique_ptr<Hpgl::Machine> m_machine;
};

// The whole stream read at once.
Plot ParseHpgl(std::span<const uint8_t> stream, const PlotterQueryVisitor& onQuery = {});
