#pragma once

#include "capture/print_framer.h"

// Frames HP-GL plots. It reads instructions as a plotter does (two letters
// of either case, then parameters up to a ';' or the next letter; a label
// up to its terminator, which DT sets) and notes whether the plot has drawn
// anything yet. PG after drawing ends the plot (the page is done); what
// follows it up to the next instruction stays with it. An IN after drawing
// ends the plot too, and begins the next one: instruments open every plot
// with it. Any instruction after a PG begins the next plot.
class HpglFramer : public PrintFramer {
public:
    std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) override;
    bool Ended() const override { return m_stage == Stage::Ended; }
    bool HoldsPrint() const override { return m_drawn; }

private:
    enum class Stage : uint8_t { Plot, Ended, Done };
    enum class Lex : uint8_t { Between, Letter, Parameters, Label, Terminator };

    void Step(uint8_t byte);
    void Instruction(uint8_t first, uint8_t second);
    void Cut() {
        m_cut = m_instructionStart;
        m_stage = Stage::Done;
    }

    Stage m_stage = Stage::Plot;
    Lex m_lex = Lex::Between;
    std::size_t m_fed = 0;
    uint8_t m_first = 0;
    std::size_t m_instructionStart = 0;
    uint8_t m_terminator = 0x03; // ETX until DT says otherwise
    bool m_penDown = false;
    bool m_drawn = false;
    std::optional<std::size_t> m_cut;
};
