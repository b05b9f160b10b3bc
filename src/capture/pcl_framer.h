#pragma once

#include "capture/pcl_lexer.h"
#include "capture/print_framer.h"

// Frames PCL raster prints. A print's raster (ESC*r#A, or rows ESC*b#W and
// planes ESC*b#V) ends at the end of raster graphics (ESC*rB, ESC*rC), a
// form feed or a reset (ESC E): each marks a possible end. What may follow
// an end stays with the print: CR, LF, FF, ESC&l... (page length, paper
// moves), a further raster end, and an ESC E right after the mark. The
// first other byte begins the next print, and an ESC E that came after the
// print's trailing paper moves begins it with it, since instruments open a
// print with a reset and set-up commands (ESC E ESC*r3F ESC*t300R ...);
// so does an ESC&l... after a reset that stays. Either stays with the print
// when nothing but paper moves follows it.
class PclFramer : public PrintFramer {
public:
    std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) override;
    bool Ended() const override { return m_stage == Stage::Ended; }
    bool HoldsPrint() const override { return m_stage != Stage::Before; }

    // What the lexer tells of the stream.
    void SequenceStart(std::size_t at);
    void Text(uint8_t byte, std::size_t at);
    void TwoChar(uint8_t final, std::size_t end);
    void Parameter(const PclParameter& p);
    void ParameterEnd(std::size_t end);

private:
    enum class Stage : uint8_t { Before, Raster, Ended, Done };

    void EndMark();
    // A byte or sequence starting at `at` that belongs to no print's end.
    void Other(std::size_t at);

    PclLexer m_lexer;
    Stage m_stage = Stage::Before;
    // Set while the bytes since the end mark are the mark's own.
    bool m_rightAfterMark = false;
    // The escape sequence being read: where it began, whether its first
    // parameter is still to come, whether it stays with an ended print
    // (ESC&l..., a raster end) or may begin the next one.
    bool m_inSequence = false;
    std::size_t m_sequenceStart = 0;
    bool m_firstParameter = false;
    bool m_sequenceTrails = false;
    // The parameter being read ends the sequence, or the raster.
    bool m_lastParameter = false;
    bool m_parameterEndsRaster = false;
    // An ESC E came right after the mark and stays with the print.
    bool m_resetStays = false;
    // Where the bytes that may open the next print begin: an ESC E after
    // the paper moves, or a sequence after a reset that stays.
    std::optional<std::size_t> m_pendingStart;
    std::optional<std::size_t> m_cut;
};
