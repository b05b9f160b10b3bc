/*
 * Turns HP-GL bytes into sink calls with a state machine that keeps its state between calls, so an
 * instruction may be split across feeds. Two letters pick an instruction, whose body kind decides
 * which state reads the bytes after it. Numbers build up in members and go to the sink when a
 * separator, sign or ending byte arrives. A byte that cuts an instruction short is handed on to
 * begin the next, so Finish is needed to flush what is still open.
 */
#include "capture/hpgl_lexer.h"

namespace Hpgl {

void Lexer::Feed(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) {
        Byte(b);
        // Advanced only after the byte is handled, so sink calls made meanwhile see the offset of
        // the byte being read, and m_offset - 1 is the first letter of a pair.
        ++m_offset;
    }
}

void Lexer::Finish() {
    switch (m_state) {
    // Nothing has been begun in the sink in these two states, so no End is due; a lone letter is
    // dropped.
    case State::Between:
    case State::Letter:
        break;
    default:
        EndInstruction(false);
        break;
    }
    m_state = State::Between;
}

bool Lexer::InText() const {
    switch (m_state) {
    case State::Text:
    case State::Quoted:
    case State::CommentText:
    case State::Encoded:
    case State::Terminator:
    case State::Symbol:
        return true;
    default:
        return false;
    }
}

void Lexer::Byte(uint8_t b) {
    switch (m_state) {
    case State::Between:
        Between(b);
        return;
    case State::Letter:
        Letter(b);
        return;
    case State::Numbers:
        Numbers(b);
        return;
    case State::Text:
        if (b == m_terminator)
            EndInstruction(true);
        else
            m_sink.Char(b);
        return;
    case State::Terminator:
        // DT; brings back ETX; so do bytes that cannot end a label.
        if (b == ';' || b == 0 || b == '\n' || b == 0x1B) {
            m_terminator = kEtx;
            if (b == ';') {
                EndInstruction(true);
                return;
            }
        } else {
            m_terminator = b;
        }
        // The ';' that normally follows the new terminator is still to come, and Numbers takes it
        // as the end.
        m_state = State::Numbers;
        return;
    case State::Symbol:
        // SM; (or a blank or control byte) ends symbol mode; any other
        // byte is the symbol.
        if (b > ' ' && b != ';' && b < 0x7F) {
            m_sink.Char(b);
            m_state = State::Numbers;
            return;
        }
        EndInstruction(b == ';');
        if (b != ';')
            Between(b);
        return;
    case State::CommentOpen:
        if (IsBlank(b))
            return;
        if (b == '"') {
            m_state = State::Quoted;
            return;
        }
        // Set before falling through, so that this first byte is itself tested: a ';' here ends an
        // empty comment.
        m_state = State::CommentText;
        [[fallthrough]];
    case State::CommentText:
        if (b == ';')
            EndInstruction(true);
        return;
    case State::Quoted:
        // Back to Numbers, where a ';' or the next instruction's letter ends it.
        if (b == '"')
            m_state = State::Numbers;
        return;
    case State::Encoded:
        if (b == ';')
            EndInstruction(true);
        else
            m_sink.Char(b);
        return;
    case State::Unknown:
        Unknown(b);
        return;
    }
}

void Lexer::Between(uint8_t b) {
    if (IsLetter(b)) {
        m_first = b;
        m_state = State::Letter;
        return;
    }
    if (b != ';' && !IsBlank(b) && b != ',')
        m_sink.Stray(b, m_offset);
}

void Lexer::Letter(uint8_t b) {
    if (!IsLetter(b)) {
        m_sink.Stray(m_first, m_offset - 1);
        m_state = State::Between;
        Between(b);
        return;
    }
    if (const auto instruction = AnyCaseInstruction(m_first, b)) {
        Start(*instruction, m_offset - 1);
        return;
    }
    m_sink.Unknown(m_offset - 1);
    // Forgets earlier skipped bytes, so that a known pair can only form from bytes after these two
    // letters.
    m_previous = 0;
    m_state = State::Unknown;
}

void Lexer::Start(Instruction instruction, std::size_t offset) {
    // IN and DF bring back the label terminator before anything else.
    if (instruction == Instruction::IN || instruction == Instruction::DF)
        m_terminator = kEtx;
    m_sink.Begin(instruction, offset);
    m_quotedInNumbers = false;
    switch (Info(instruction).body) {
    case Body::Numbers:
        m_state = State::Numbers;
        break;
    case Body::Quoted:
        m_quotedInNumbers = true;
        m_state = State::Numbers;
        break;
    case Body::Text:
        m_state = State::Text;
        break;
    case Body::Terminator:
        m_state = State::Terminator;
        break;
    case Body::Symbol:
        m_state = State::Symbol;
        break;
    case Body::Comment:
        m_state = State::CommentOpen;
        break;
    case Body::Encoded:
        m_state = State::Encoded;
        break;
    }
}

void Lexer::EndInstruction(bool complete) {
    FinishNumber();
    // Set before End is called, so a sink that asks the lexer finds it idle.
    m_state = State::Between;
    m_sink.End(complete);
}

void Lexer::StartNumber() {
    m_inNumber = true;
    m_negative = false;
    m_digits = false;
    m_fraction = false;
    m_number = 0;
    m_scale = 0.1;
}

void Lexer::FinishNumber() {
    if (!m_inNumber)
        return;
    m_inNumber = false;
    if (!m_digits)
        return; // a lone sign or point is no number
    // The last digit taken can overshoot: 9999999999 passes the check at 999999999, grows to ten
    // digits and is cut to 1e9 here.
    const double number = m_number > kMaxNumber ? kMaxNumber : m_number;
    m_sink.Number(m_negative ? -number : number);
}

// Numbers: a sign, digits and a decimal part; commas and blanks between
// them; ';' ends the instruction, and so does any other byte, which then
// begins what follows.
void Lexer::Numbers(uint8_t b) {
    if (IsDigit(b)) {
        if (!m_inNumber)
            StartNumber();
        m_digits = true;
        if (m_fraction) {
            // Digits too small to matter are read but add nothing. For -1.25, 1 gains 2 * 0.1 and
            // 5 * 0.01, and the sign is applied at the end.
            if (m_scale > 1e-12)
                m_number += (b - '0') * m_scale;
            m_scale /= 10;
        } else if (m_number < kMaxNumber) {
            m_number = m_number * 10 + (b - '0');
        }
        return;
    }
    if (b == '.') {
        // A second point starts a new number: 1.2.3 reads as 1.2 and 0.3.
        if (m_inNumber && m_fraction)
            FinishNumber();
        if (!m_inNumber)
            StartNumber();
        m_fraction = true;
        return;
    }
    if (b == '+' || b == '-') {
        // A sign also separates: 10-5 reads as 10 and -5.
        FinishNumber();
        StartNumber();
        m_negative = b == '-';
        return;
    }
    FinishNumber();
    if (b == ',' || IsBlank(b))
        return;
    if (b == '"' && m_quotedInNumbers) {
        m_state = State::Quoted;
        return;
    }
    const bool semicolon = b == ';';
    EndInstruction(semicolon);
    if (!semicolon)
        Between(b);
}

// An unknown instruction runs to a ';' or a line end, or up to a pair of
// capitals that names a known one.
void Lexer::Unknown(uint8_t b) {
    if (b == ';' || IsLineEnd(b)) {
        m_state = State::Between;
        m_sink.End(b == ';');
        return;
    }
    if (const auto instruction = CapitalInstruction(m_previous, b)) {
        m_sink.End(false);
        Start(*instruction, m_offset - 1);
        return;
    }
    // Any byte is kept, so only adjacent capitals can make a pair.
    m_previous = b;
}

} // namespace Hpgl
