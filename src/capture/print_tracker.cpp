#include "capture/print_tracker.h"

#include <algorithm>

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
// Data counts above this are cut here: no print sends that much at once.
constexpr uint64_t kValueLimit = uint64_t{1} << 31;

bool IsParameterChar(uint8_t b) {
    return b >= 0x21 && b <= 0x2F;
}
bool IsGroupChar(uint8_t b) {
    return b >= 0x60 && b <= 0x7E;
}
// ESC and one of these is a whole two-character sequence (ESC E, ESC =).
bool IsTwoCharFinal(uint8_t b) {
    return b >= 0x30 && b <= 0x7E;
}
// A parameter letter in upper case ends the sequence.
bool IsEndingLetter(uint8_t b) {
    return b >= 0x40 && b <= 0x5E;
}

} // namespace

void PrintTracker::Feed(std::span<const uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (m_state != State::Data) {
            Step(bytes[i]);
            ++i;
            ++m_fed;
            continue;
        }
        // Data bytes are passed over whole, whatever they hold.
        const std::size_t take = std::min(m_dataLeft, bytes.size() - i);
        m_dataLeft -= take;
        i += take;
        m_fed += take;
        if (m_dataLeft == 0) {
            // The last data byte ends the control.
            if (m_sequenceCounts || m_inPrint)
                m_controlsEnd = m_fed;
            m_state = m_dataEndsSequence ? State::Text : State::Value;
        }
    }
}

void PrintTracker::Step(uint8_t byte) {
    switch (m_state) {
    case State::Text:
        return TextByte(byte);
    case State::Escape:
        return EscapeByte(byte);
    case State::Parameter:
        m_state = State::Value;
        if (IsGroupChar(byte)) {
            m_group = byte;
            return;
        }
        // A sequence without a group character, such as ESC(8U.
        return ValueByte(byte);
    case State::Value:
        return ValueByte(byte);
    case State::Data:
        return; // Feed passes data over
    }
}

void PrintTracker::TextByte(uint8_t byte) {
    if (byte == kEsc) {
        m_sequenceCounts = m_inPrint || NextToControl();
        m_state = State::Escape;
        return;
    }
    const bool counts = m_inPrint || NextToControl();
    if (byte == kFormFeed && counts) {
        m_inPrint = false;
        m_controlsEnd = m_fed + 1;
    } else if ((byte == kCr || byte == kLf) && NextToControl()) {
        m_controlsEnd = m_fed + 1;
    }
}

void PrintTracker::EscapeByte(uint8_t byte) {
    if (byte == kEsc)
        return; // the first ESC was alone; this one starts the sequence
    if (IsParameterChar(byte)) {
        m_parameter = byte;
        m_group = 0;
        m_value = 0;
        m_fraction = false;
        m_state = State::Parameter;
        return;
    }
    m_state = State::Text;
    if (!IsTwoCharFinal(byte))
        return;
    EndControl();
    if (byte == 'E') // reset: a print under way ends
        m_inPrint = false;
}

void PrintTracker::ValueByte(uint8_t byte) {
    if (byte >= '0' && byte <= '9') {
        if (!m_fraction && m_value < kValueLimit)
            m_value = m_value * 10 + (byte - '0');
    } else if (byte == '.') {
        m_fraction = true;
    } else if (byte == '+' || byte == '-') {
        // the sign of a value: no data count has one
    } else if (IsGroupChar(byte)) {
        EndParameter(static_cast<uint8_t>(byte - 0x20), false);
    } else if (IsEndingLetter(byte)) {
        EndParameter(byte, true);
    } else {
        // Not a sequence after all: the byte is read again as text.
        m_state = State::Text;
        TextByte(byte);
    }
}

void PrintTracker::EndParameter(uint8_t letter, bool last) {
    const bool raster = m_parameter == '*' && m_group == 'r';
    const bool rows = m_parameter == '*' && m_group == 'b';
    if ((raster && letter == 'A') || (rows && (letter == 'W' || letter == 'V')))
        m_inPrint = true;
    const bool data = letter == 'W' || (rows && letter == 'V') ||
                      (m_parameter == '&' && m_group == 'p' && letter == 'X');
    const uint64_t count = data ? m_value : 0;
    m_value = 0;
    m_fraction = false;
    if (count > 0) {
        m_dataLeft = static_cast<std::size_t>(count);
        m_dataEndsSequence = last;
        m_state = State::Data;
        return;
    }
    EndControl();
    if (raster && (letter == 'B' || letter == 'C'))
        m_inPrint = false;
    m_state = last ? State::Text : State::Value;
}
