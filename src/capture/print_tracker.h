#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Follows the bytes that come from the adapter, in the order they come, to
// tell a print-out from the other bytes on the line (an answer to a
// command). It reads the printer language's escape sequences as a printer
// does: ESC and one character (ESC E resets), or ESC, a parameter and a
// group character, then values each ended by a parameter letter (lower case
// goes on with the next value, upper case ends the sequence); the W
// parameter, the V of ESC*b (a plane) and the X of ESC&p carry as many data
// bytes as their value says, whatever those bytes are.
//
// A print is under way from a raster start (ESC*r#A) or a raster row
// (ESC*b#W, ESC*b#V) until the raster ends (ESC*rB, ESC*rC), the printer is
// reset (ESC E) or a form feed ends the page.
class PrintTracker {
public:
    void Feed(std::span<const uint8_t> bytes);

    // True while a print has begun and not ended.
    bool InPrint() const { return m_inPrint; }
    // How many bytes have been fed.
    std::size_t Fed() const { return m_fed; }
    // The offset just past the last printer control of a print: a control
    // met while a print is under way (an escape sequence with its data, or
    // a form feed), then the controls and line ends (CR, LF) that follow
    // one such at once, as a print's last paper moves and resets do. Bytes
    // after it are no print's. 0 when no print has come.
    std::size_t ControlsEnd() const { return m_controlsEnd; }

private:
    enum class State : uint8_t { Text, Escape, Parameter, Value, Data };

    void Step(uint8_t byte);
    void TextByte(uint8_t byte);
    void EscapeByte(uint8_t byte);
    void ValueByte(uint8_t byte);
    void EndParameter(uint8_t letter, bool last);
    // The byte being fed comes right after a print's control.
    bool NextToControl() const { return m_controlsEnd != 0 && m_controlsEnd == m_fed; }
    // The control that ends with the byte being fed; counted when it is a
    // print's.
    void EndControl() {
        if (m_sequenceCounts || m_inPrint)
            m_controlsEnd = m_fed + 1;
    }

    State m_state = State::Text;
    bool m_inPrint = false;
    std::size_t m_fed = 0;
    std::size_t m_controlsEnd = 0;
    std::size_t m_dataLeft = 0;
    bool m_dataEndsSequence = false;
    // The sequence being read: whether it belongs to a print (it began in
    // one or right after a print's control), its parameter and group
    // characters and the value of its current parameter.
    bool m_sequenceCounts = false;
    uint8_t m_parameter = 0;
    uint8_t m_group = 0;
    uint64_t m_value = 0;
    bool m_fraction = false;
};
