/*
 * Finds where one plot ends and the next begins in a byte stream. Feed drives the lexer, whose
 * callbacks Begin and Unknown move the stage from Plot through Ended to Done. Cut records the
 * boundary that Feed then returns.
 */
#include "capture/hpgl_framer.h"

#include <algorithm>
#include <array>

namespace {

using Hpgl::Instruction;

// Instructions that put ink on the paper whatever the pen's state: circles,
// edged and filled shapes, polylines in encoded form, labels and user
// characters.
constexpr std::array kAlwaysDraw = {
    Instruction::CI, Instruction::EA, Instruction::ER, Instruction::RA, Instruction::RR,
    Instruction::EW, Instruction::WG, Instruction::EP, Instruction::FP, Instruction::PE,
    Instruction::BR, Instruction::BZ, Instruction::LB, Instruction::UC};
// Moves that draw while the pen is down.
constexpr std::array kPenMoves = {Instruction::PA, Instruction::PR, Instruction::AA,
                                  Instruction::AR, Instruction::AT, Instruction::RT};

template <std::size_t N>
bool OneOf(const std::array<Instruction, N>& set, Instruction instruction) {
    return std::find(set.begin(), set.end(), instruction) != set.end();
}

} // namespace

// Once a cut is found, later bytes skip the lexer and the same offset is returned again.
std::optional<std::size_t> HpglFramer::Feed(std::span<const uint8_t> bytes) {
    if (m_stage != Stage::Done)
        m_lexer.Feed(bytes);
    return m_cut;
}

// The first cut wins: the lexer may still report instructions from the rest of the same span, and
// these must not move it.
void HpglFramer::Cut(std::size_t offset) {
    if (m_stage == Stage::Done)
        return;
    m_cut = offset;
    m_stage = Stage::Done;
}

void HpglFramer::Begin(Instruction instruction, std::size_t offset) {
    // Tested before any state changes, since this instruction belongs to the next plot. In
    // IN;PD;PG;IN; the first IN passes because nothing is drawn, PG sets Ended, and the second IN
    // cuts.
    if (m_stage == Stage::Ended || (instruction == Instruction::IN && m_drawn))
        return Cut(offset);
    if (m_stage == Stage::Done)
        return;
    // PD counts as drawing even without coordinates. A PG before any drawing leaves the stage at
    // Plot.
    if (instruction == Instruction::PD)
        m_penDown = m_drawn = true;
    else if (instruction == Instruction::PU || instruction == Instruction::IN)
        m_penDown = false;
    else if (OneOf(kAlwaysDraw, instruction) || (m_penDown && OneOf(kPenMoves, instruction)))
        m_drawn = true;
    else if (instruction == Instruction::PG && m_drawn)
        m_stage = Stage::Ended;
}

// Before the plot has ended, an unknown instruction changes neither pen nor drawn state.
void HpglFramer::Unknown(std::size_t offset) {
    if (m_stage == Stage::Ended)
        Cut(offset);
}
