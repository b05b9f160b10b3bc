/*
 * The lexer's callbacks maintain two facts: whether a print is under way, and the offset where its
 * latest control ended. Adjacency to that offset lets trailing controls count after the print
 * itself has ended.
 */
#include "capture/print_tracker.h"

namespace {

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

} // namespace

void PrintTracker::SequenceStart(std::size_t at) {
    m_sequenceCounts = m_inPrint || NextToControl(at);
}

void PrintTracker::Text(uint8_t byte, std::size_t at) {
    const bool counts = m_inPrint || NextToControl(at);
    if (byte == kFormFeed && counts) {
        m_inPrint = false;
        m_controlsEnd = at + 1;
    } else if ((byte == kCr || byte == kLf) && NextToControl(at)) {
        // Line ends chain: after a control ending at 10, CR at 10 moves the end to 11 and LF at 11
        // to 12.
        m_controlsEnd = at + 1;
    }
}

void PrintTracker::TwoChar(uint8_t final, std::size_t end) {
    EndControl(end);
    if (final == 'E') // reset: a print under way ends
        m_inPrint = false;
}

void PrintTracker::Parameter(const PclParameter& p) {
    if (p.Is('*', 'r', 'A') || p.Is('*', 'b', 'W') || p.Is('*', 'b', 'V'))
        m_inPrint = true;
    m_rasterEnd = p.Is('*', 'r', 'B') || p.Is('*', 'r', 'C');
}

void PrintTracker::ParameterEnd(std::size_t end) {
    EndControl(end);
    if (m_rasterEnd)
        m_inPrint = false;
    m_rasterEnd = false;
}
