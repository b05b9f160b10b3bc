/*
 * Finds where one PCL print stops and the next begins, as a state machine that the lexer drives by
 * calling back for each part of the stream. The stage only moves forward, from Before through
 * Raster and Ended to Done. An end mark does not cut by itself: the cut is set when a later byte
 * or sequence proves not to trail the print.
 */
#include "capture/pcl_framer.h"

namespace {

constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;

bool StartsRaster(const PclParameter& p) {
    return p.Is('*', 'r', 'A') || p.Is('*', 'b', 'W') || p.Is('*', 'b', 'V');
}

bool EndsRaster(const PclParameter& p) {
    return p.Is('*', 'r', 'B') || p.Is('*', 'r', 'C');
}

} // namespace

std::optional<std::size_t> PclFramer::Feed(std::span<const uint8_t> bytes) {
    if (m_stage == Stage::Done)
        return std::nullopt;
    // The lexer reads the whole piece even past a cut, which then stays as set. The cut counts
    // from the first byte ever fed, so it may lie in an earlier piece.
    m_lexer.Feed(bytes, *this);
    return m_cut;
}

void PclFramer::EndMark() {
    m_stage = Stage::Ended;
    m_rightAfterMark = true;
    m_resetStays = false;
    m_pendingStart.reset();
}

void PclFramer::Other(std::size_t at) {
    if (m_stage != Stage::Ended)
        return;
    // With ESC*rB at 100, FF at 104, ESC E at 105 and ESC*r3F at 107, the last calls this with
    // 107, but the pending reset makes the cut 105.
    m_cut = m_pendingStart.value_or(at);
    m_stage = Stage::Done;
}

void PclFramer::SequenceStart(std::size_t at) {
    m_sequenceStart = at;
    m_inSequence = true;
    m_firstParameter = true;
    m_sequenceTrails = false;
}

void PclFramer::Text(uint8_t byte, std::size_t at) {
    if (m_inSequence) {
        // The sequence broke off (or its ESC was dropped): it is other
        // bytes, unless it had begun as one that stays with a print.
        m_inSequence = false;
        if (!m_sequenceTrails)
            Other(m_sequenceStart);
    }
    const bool paperMove = byte == kCr || byte == kLf || byte == kFormFeed;
    if (m_stage == Stage::Raster && byte == kFormFeed)
        EndMark();
    else if (m_stage == Stage::Ended && paperMove)
        m_rightAfterMark = false;
    else
        Other(at);
}

void PclFramer::TwoChar(uint8_t final, std::size_t /*end*/) {
    m_inSequence = false;
    if (m_stage == Stage::Raster) {
        if (final == 'E')
            EndMark();
        return;
    }
    if (m_stage != Stage::Ended)
        return;
    if (final != 'E') {
        Other(m_sequenceStart);
    } else if (m_rightAfterMark) {
        m_rightAfterMark = false;
        m_resetStays = true;
    } else if (!m_pendingStart) {
        // Only the first candidate is kept, so a repeated reset does not move the next print's
        // start.
        m_pendingStart = m_sequenceStart;
    }
}

void PclFramer::Parameter(const PclParameter& p) {
    m_lastParameter = p.last;
    m_parameterEndsRaster = false;
    if (m_firstParameter) {
        m_firstParameter = false;
        // The first parameter decides for the whole sequence; later ones combined with it follow
        // that choice.
        m_sequenceTrails = (p.parameter == '&' && p.group == 'l') || EndsRaster(p);
    }
    switch (m_stage) {
    case Stage::Before:
        if (StartsRaster(p))
            m_stage = Stage::Raster;
        return;
    case Stage::Raster:
        m_parameterEndsRaster = EndsRaster(p);
        return;
    case Stage::Ended:
        if (!m_sequenceTrails)
            return Other(m_sequenceStart);
        m_rightAfterMark = false;
        // Set-up after a reset may be the next print's.
        if (m_resetStays && !m_pendingStart)
            m_pendingStart = m_sequenceStart;
        return;
    case Stage::Done:
        return;
    }
}

void PclFramer::ParameterEnd(std::size_t /*end*/) {
    // After a lower-case letter the sequence stays open, so Text can tell when it breaks off.
    if (m_lastParameter)
        m_inSequence = false;
    if (m_parameterEndsRaster && m_stage == Stage::Raster)
        EndMark();
    m_parameterEndsRaster = false;
}
