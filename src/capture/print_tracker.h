#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/pcl_lexer.h"

// Follows the bytes that come from the adapter, in the order they come, to
// tell a print-out from the other bytes on the line (an answer to a
// command). It reads the printer language's escape sequences as a printer
// does (see PclLexer).
//
// A print is under way from a raster start (ESC*r#A) or a raster row
// (ESC*b#W, ESC*b#V) until the raster ends (ESC*rB, ESC*rC), the printer is
// reset (ESC E) or a form feed ends the page.
class PrintTracker {
public:
    void Feed(std::span<const uint8_t> bytes) { m_lexer.Feed(bytes, *this); }

    // True while a print has begun and not ended.
    bool InPrint() const { return m_inPrint; }
    // How many bytes have been fed.
    std::size_t Fed() const { return m_lexer.Fed(); }
    // The offset just past the last printer control of a print: a control
    // met while a print is under way (an escape sequence with its data, or
    // a form feed), then the controls and line ends (CR, LF) that follow
    // one such at once, as a print's last paper moves and resets do. Bytes
    // after it are no print's. 0 when no print has come.
    std::size_t ControlsEnd() const { return m_controlsEnd; }

    // What the lexer tells of the stream.
    void SequenceStart(std::size_t at);
    void Text(uint8_t byte, std::size_t at);
    void TwoChar(uint8_t final, std::size_t end);
    void Parameter(const PclParameter& p);
    void ParameterEnd(std::size_t end);

private:
    // The byte at `at` comes right after a print's control.
    bool NextToControl(std::size_t at) const { return m_controlsEnd != 0 && m_controlsEnd == at; }
    // A control that ends at `end`; counted when it is a print's.
    void EndControl(std::size_t end) {
        if (m_sequenceCounts || m_inPrint)
            m_controlsEnd = end;
    }

    PclLexer m_lexer;
    bool m_inPrint = false;
    std::size_t m_controlsEnd = 0;
    // The sequence being read belongs to a print (it began in one or right
    // after a print's control); its parameter ends the raster.
    bool m_sequenceCounts = false;
    bool m_rasterEnd = false;
};
