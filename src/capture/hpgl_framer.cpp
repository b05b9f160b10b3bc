#include "capture/hpgl_framer.h"

#include <array>
#include <string_view>

namespace {

constexpr uint8_t kEtx = 0x03;

bool IsLetter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

uint8_t Upper(uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// Instructions that put ink on the paper whatever the pen's state: circles,
// edged and filled shapes, polylines in encoded form, labels and user
// characters.
constexpr std::array<std::string_view, 13> kAlwaysDraw = {"CI", "EA", "ER", "RA", "RR", "EW", "WG",
                                                          "EP", "FP", "PE", "BR", "BZ", "LB"};
// Moves that draw while the pen is down.
constexpr std::array<std::string_view, 6> kPenMoves = {"PA", "PR", "AA", "AR", "AT", "RT"};

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

std::optional<std::size_t> HpglFramer::Feed(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) {
        if (m_stage == Stage::Done)
            break;
        Step(byte);
        ++m_fed;
    }
    return m_cut;
}

void HpglFramer::Step(uint8_t byte) {
    switch (m_lex) {
    case Lex::Label:
        if (byte == m_terminator)
            m_lex = Lex::Between;
        return;
    case Lex::Terminator:
        // DT takes the next byte as the label terminator; DT; restores ETX.
        m_terminator = byte == ';' ? kEtx : byte;
        m_lex = Lex::Between;
        return;
    case Lex::Letter:
        if (IsLetter(byte)) {
            m_lex = Lex::Parameters;
            Instruction(m_first, byte);
        } else {
            m_lex = Lex::Between;
        }
        return;
    case Lex::Parameters:
        if (byte == ';') {
            m_lex = Lex::Between;
            return;
        }
        if (!IsLetter(byte))
            return;
        [[fallthrough]];
    case Lex::Between:
        if (IsLetter(byte)) {
            m_first = byte;
            m_instructionStart = m_fed;
            m_lex = Lex::Letter;
        }
        return;
    }
}

void HpglFramer::Instruction(uint8_t first, uint8_t second) {
    const char name[2] = {static_cast<char>(Upper(first)), static_cast<char>(Upper(second))};
    const std::string_view mnemonic(name, 2);
    if (m_stage == Stage::Ended || (mnemonic == "IN" && m_drawn))
        return Cut();
    if (mnemonic == "LB" || mnemonic == "WD" || mnemonic == "BL")
        m_lex = Lex::Label;
    else if (mnemonic == "DT")
        m_lex = Lex::Terminator;

    if (mnemonic == "PD")
        m_penDown = m_drawn = true;
    else if (mnemonic == "PU" || mnemonic == "IN")
        m_penDown = false;
    else if (OneOf(kAlwaysDraw, mnemonic) || (m_penDown && OneOf(kPenMoves, mnemonic)))
        m_drawn = true;
    else if (mnemonic == "PG" && m_drawn)
        m_stage = Stage::Ended;
}
