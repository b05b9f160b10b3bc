#pragma once

// Reads a PCL printer stream as a printer does, a piece at a time, and tells
// a visitor of each part: text bytes, two-character escapes (ESC E, ESC =),
// and the parameters of parameterised escapes (ESC, a parameter character,
// a group character, then values each ended by a parameter letter: lower
// case goes on with the next value, upper case ends the sequence). The W
// parameter, the V of ESC*b (a plane) and the X of ESC&p carry as many data
// bytes as their value says, whatever those bytes are; they are passed over
// whole. A sequence broken by a byte that cannot be in it ends there, and
// that byte is read again as text; ESC and a byte that can neither begin
// nor end a sequence are dropped together.
//
// The visitor has these members; every offset counts from the first byte
// ever fed:
//   void SequenceStart(std::size_t at);    // the ESC at `at` begins a sequence
//   void Text(uint8_t byte, std::size_t at);
//   void TwoChar(uint8_t final, std::size_t end);   // end: just past it
//   void Parameter(const PclParameter& p);  // its letter is read, data follows
//   void ParameterEnd(std::size_t end);     // just past the letter or its data

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

// One parameter of a parameterised escape sequence.
struct PclParameter {
    uint8_t parameter = 0; // '*', '&', '(' ...
    uint8_t group = 0;     // 'b', 'r', 'l' ... or 0 when the sequence has none
    uint8_t letter = 0;    // the parameter letter in upper case
    uint64_t value = 0;    // the integer part, held below kValueLimit
    bool last = false;     // the letter was upper case: the sequence ends
    std::size_t data = 0;  // data bytes that follow the letter

    bool Is(uint8_t p, uint8_t g, uint8_t l) const {
        return parameter == p && group == g && letter == l;
    }
};

class PclLexer {
public:
    static constexpr uint8_t kEsc = 0x1B;
    // Data counts above this are cut here: no print sends that much at once.
    static constexpr uint64_t kValueLimit = uint64_t{1} << 31;

    template <class Visitor> void Feed(std::span<const uint8_t> bytes, Visitor& visitor) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (m_state != State::Data) {
                Step(bytes[i], visitor);
                ++i;
                ++m_fed;
                continue;
            }
            const std::size_t take = std::min(m_dataLeft, bytes.size() - i);
            m_dataLeft -= take;
            i += take;
            m_fed += take;
            if (m_dataLeft == 0) {
                m_state = m_dataEndsSequence ? State::Text : State::Value;
                visitor.ParameterEnd(m_fed);
            }
        }
    }

    // How many bytes have been fed.
    std::size_t Fed() const { return m_fed; }
    // Inside an escape sequence (or its data).
    bool InSequence() const { return m_state != State::Text; }

private:
    enum class State : uint8_t { Text, Escape, Parameter, Value, Data };

    static bool IsParameterChar(uint8_t b) { return b >= 0x21 && b <= 0x2F; }
    static bool IsGroupChar(uint8_t b) { return b >= 0x60 && b <= 0x7E; }
    // ESC and one of these is a whole two-character sequence (ESC E, ESC =).
    static bool IsTwoCharFinal(uint8_t b) { return b >= 0x30 && b <= 0x7E; }
    // A parameter letter in upper case ends the sequence.
    static bool IsEndingLetter(uint8_t b) { return b >= 0x40 && b <= 0x5E; }

    template <class Visitor> void Step(uint8_t byte, Visitor& visitor) {
        switch (m_state) {
        case State::Text:
            return TextByte(byte, visitor);
        case State::Escape:
            return EscapeByte(byte, visitor);
        case State::Parameter:
            m_state = State::Value;
            if (IsGroupChar(byte)) {
                m_current.group = byte;
                return;
            }
            // A sequence without a group character, such as ESC(8U.
            return ValueByte(byte, visitor);
        case State::Value:
            return ValueByte(byte, visitor);
        case State::Data:
            return; // Feed passes data over
        }
    }

    template <class Visitor> void TextByte(uint8_t byte, Visitor& visitor) {
        if (byte == kEsc) {
            m_state = State::Escape;
            visitor.SequenceStart(m_fed);
            return;
        }
        visitor.Text(byte, m_fed);
    }

    template <class Visitor> void EscapeByte(uint8_t byte, Visitor& visitor) {
        if (byte == kEsc)
            return; // the first ESC was alone; this one starts the sequence
        if (IsParameterChar(byte)) {
            m_current = PclParameter{};
            m_current.parameter = byte;
            m_fraction = false;
            m_state = State::Parameter;
            return;
        }
        // Any other byte after ESC is dropped with it.
        m_state = State::Text;
        if (IsTwoCharFinal(byte))
            visitor.TwoChar(byte, m_fed + 1);
    }

    template <class Visitor> void ValueByte(uint8_t byte, Visitor& visitor) {
        if (byte >= '0' && byte <= '9') {
            if (!m_fraction && m_current.value < kValueLimit)
                m_current.value = m_current.value * 10 + (byte - '0');
        } else if (byte == '.') {
            m_fraction = true;
        } else if (byte == '+' || byte == '-') {
            // the sign of a value: no data count has one
        } else if (IsGroupChar(byte)) {
            EndParameter(static_cast<uint8_t>(byte - 0x20), false, visitor);
        } else if (IsEndingLetter(byte)) {
            EndParameter(byte, true, visitor);
        } else {
            // Not a sequence after all: the byte is read again as text.
            m_state = State::Text;
            TextByte(byte, visitor);
        }
    }

    template <class Visitor> void EndParameter(uint8_t letter, bool last, Visitor& visitor) {
        m_current.letter = letter;
        m_current.last = last;
        const bool rows = m_current.parameter == '*' && m_current.group == 'b';
        const bool data = letter == 'W' || (rows && letter == 'V') ||
                          (m_current.parameter == '&' && m_current.group == 'p' && letter == 'X');
        m_current.data = data ? static_cast<std::size_t>(m_current.value) : 0;
        visitor.Parameter(m_current);
        m_current.value = 0;
        m_fraction = false;
        if (m_current.data > 0) {
            m_dataLeft = m_current.data;
            m_dataEndsSequence = last;
            m_state = State::Data;
            return;
        }
        m_state = last ? State::Text : State::Value;
        visitor.ParameterEnd(m_fed + 1);
    }

    State m_state = State::Text;
    std::size_t m_fed = 0;
    std::size_t m_dataLeft = 0;
    bool m_dataEndsSequence = false;
    PclParameter m_current;
    bool m_fraction = false;
};
