#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "capture/plot.h"
#include "capture/plotter_query.h"

// Called for each output instruction (OA OC OD OE OF OH OI OP OS) in order.
using PlotterQueryVisitor = std::function<void(const PlotterQueryEvent&)>;

// Reads an HP-GL stream, as an instrument sends it to a plotter, into a
// plot: pen strokes and labels in plotter units. The instructions known are
// IN DF IP SC SP PU PD PA PR LT CI AA AR EA ER RA RR LB DT SI SR DI DR CP LO
// PG NR, in either case, separated by ';', line ends, blanks or nothing;
// their parameters by commas or blanks. Any other instruction is skipped up
// to the next ';', line end or pair of capitals that starts a known one, and
// counted. Coordinates are clamped and counts capped as plot.h says, so the
// plot's size is bounded whatever the stream holds. The stream is read from
// its first byte: pass it from the offset IsPlotStream gives. The plotter's
// output instructions draw nothing and are not unknown: onQuery, when
// given, is told of each with the plotter's state, so that it can answer.
Plot ParseHpgl(std::span<const uint8_t> stream, const PlotterQueryVisitor& onQuery = {});

// Whether a stream is a plot: it holds no raster sequence (ESC*b...W,
// ESC*r...A) and holds a run of at least three known instructions in
// capitals, one after the other with only separators between them. Returns
// the offset where that run starts (what comes before it, such as a dump
// document's byte count or an instrument's identity, is no part of the
// plot), or nullopt.
std::optional<std::size_t> IsPlotStream(std::span<const uint8_t> stream);
