#pragma once

#include "capture/hpgl_lexer.h"
#include "capture/print_framer.h"

// Frames HP-GL plots. It reads instructions through the HP-GL lexer, as
// the parser does, and notes whether the plot has drawn anything yet. PG
// after drawing ends the plot (the page is done); what follows it up to the
// next instruction stays with it. An IN after drawing ends the plot too,
// and begins the next one: instruments open every plot with it. Any
// instruction after a PG, known or not, begins the next plot.
class HpglFramer : public PrintFramer, private Hpgl::LexerSink {
public:
    HpglFramer() : m_lexer(*this) {}

    std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) override;
    bool Ended() const override { return m_stage == Stage::Ended; }
    bool HoldsPrint() const override { return m_drawn; }

private:
    enum class Stage : uint8_t { Plot, Ended, Done };

    void Begin(Hpgl::Instruction instruction, std::size_t offset) override;
    void Number(double) override {}
    void Char(uint8_t) override {}
    void End(bool) override {}
    void Unknown(std::size_t offset) override;
    void Cut(std::size_t offset);

    Hpgl::Lexer m_lexer;
    Stage m_stage = Stage::Plot;
    bool m_penDown = false;
    bool m_drawn = false;
    std::optional<std::size_t> m_cut;
};
