/*
 * Passes each call on to a heap-allocated Hpgl::Machine, which holds all the parsing state, so
 * users of the header need only a forward declaration of it.
 */
#include "capture/hpgl_parser.h"

#include "capture/hpgl_machine.h"

HpglParser::HpglParser(PlotterQueryVisitor onQuery, PlotPageVisitor onPage)
    : m_machine(std::make_unique<Hpgl::Machine>(std::move(onQuery), std::move(onPage))) {}

// Defaulted here, where Machine is complete, because unique_ptr needs the full type to delete it.
// A moved-from parser has no machine and must be assigned to before further use.
HpglParser::~HpglParser() = default;
HpglParser::HpglParser(HpglParser&&) noexcept = default;
HpglParser& HpglParser::operator=(HpglParser&&) noexcept = default;

void HpglParser::Feed(std::span<const uint8_t> bytes) {
    m_machine->Feed(bytes);
}

void HpglParser::Finish() {
    m_machine->Finish();
}

const Plot& HpglParser::Current() const {
    return m_machine->Drawing();
}

Plot HpglParser::Take() {
    return m_machine->TakeDrawing();
}

void HpglParser::ClearDrawing() {
    m_machine->ClearDrawing();
}

std::size_t HpglParser::Offset() const {
    return m_machine->Offset();
}

Plot ParseHpgl(std::span<const uint8_t> stream, const PlotterQueryVisitor& onQuery) {
    HpglParser parser(onQuery);
    parser.Feed(stream);
    parser.Finish();
    return parser.Take();
}
