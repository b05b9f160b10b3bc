#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "capture/hpgl_parser.h"
#include "capture/plot.h"

// What an instrument sends to the plotter, read as it arrives: each byte
// is read once, its questions are answered in order as a 7470A answers
// them, and its plot is drawn. An instrument asks a question and reads the
// answer before it goes on; one that asks faster than it reads gets at most
// kMaxPendingAnswers answers at a time, and the questions beyond are not
// answered, so that the answers waiting to go out stay few. A plot cut
// into pieces goes on in the next piece with the plotter's state.
class PlotterStream {
public:
    PlotterStream();
    PlotterStream(const PlotterStream&) = delete;
    PlotterStream& operator=(const PlotterStream&) = delete;

    // The next bytes from the instrument.
    void Feed(std::span<const uint8_t> bytes);
    // The answers to the questions read since the last call, each ending in
    // CR LF, and how many questions went unanswered meanwhile.
    struct Answers {
        std::string text;
        std::size_t unanswered = 0;
    };
    Answers TakeAnswers();
    // The stream has ended: the instruction in hand is carried out, and a
    // line of one point is dropped, as when a whole stream is read.
    void Finish() { m_parser.Finish(); }
    // The plot so far of the piece in hand.
    const Plot& Current() const { return m_parser.Current(); }
    // The piece in hand is done with: the next bytes go on drawing from the
    // plotter's state (the pen, the scaling, the line being drawn) into an
    // empty drawing.
    void ClearDrawing() { m_parser.ClearDrawing(); }
    // A plotter just switched on: the next bytes begin a new stream.
    void Reset();
    // Bytes read since the last Reset.
    std::size_t Offset() const { return m_parser.Offset(); }

    static constexpr std::size_t kMaxPendingAnswers = 16;

private:
    HpglParser MakeParser();

    HpglParser m_parser;
    std::string m_answers;
    std::size_t m_pending = 0;
    std::size_t m_unanswered = 0;
};
