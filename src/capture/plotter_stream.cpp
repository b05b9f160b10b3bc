/*
 * Queries met while parsing are answered into one string, up to a cap, until TakeAnswers collects
 * it.
 */
#include "capture/plotter_stream.h"

PlotterStream::PlotterStream() : m_parser(MakeParser()) {}

HpglParser PlotterStream::MakeParser() {
    // The callback captures this, so the parser is tied to this object's address.
    return HpglParser([this](const PlotterQueryEvent& event) {
        if (m_pending >= kMaxPendingAnswers) {
            ++m_unanswered;
            return;
        }
        ++m_pending;
        m_answers += PlotterAnswer(event.query, event.state) + "\r\n";
    });
}

void PlotterStream::Feed(std::span<const uint8_t> bytes) {
    m_parser.Feed(bytes);
}

PlotterStream::Answers PlotterStream::TakeAnswers() {
    Answers taken{std::move(m_answers), m_unanswered};
    // A moved-from string's contents are unspecified, so it is emptied before reuse.
    m_answers.clear();
    m_pending = 0;
    m_unanswered = 0;
    return taken;
}

void PlotterStream::Reset() {
    m_parser = MakeParser();
    m_answers.clear();
    m_pending = 0;
    m_unanswered = 0;
}
