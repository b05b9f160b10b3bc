// Tells a plot from a raster print-out and from other text: see
// IsPlotStream in hpgl_parser.h.

#include <cstring>

#include "capture/hpgl_lexer.h"
#include "capture/hpgl_parser.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
// A label in the opening run longer than this is taken for noise: it keeps
// the search linear in a long stream of text that happens to hold "LB".
constexpr std::size_t kMaxRunLabel = 1000;

// ESC*b...W (a raster row) or ESC*r...A (a raster start) at `at`, its
// values and lower-case parameter letters between.
bool RasterSequenceAt(std::span<const uint8_t> s, std::size_t at) {
    if (s.size() - at < 4 || s[at + 1] != '*' || (s[at + 2] != 'b' && s[at + 2] != 'r'))
        return false;
    const uint8_t final = s[at + 2] == 'b' ? 'W' : 'A';
    for (std::size_t i = at + 3; i < s.size(); ++i) {
        const uint8_t b = s[i];
        if (Hpgl::IsDigit(b) || b == '+' || b == '-' || b == '.' || (b >= 'a' && b <= 'z'))
            continue;
        return b == final;
    }
    return false;
}

bool HoldsRaster(std::span<const uint8_t> s) {
    const uint8_t* data = s.data();
    std::size_t at = 0;
    while (at < s.size()) {
        const void* hit = std::memchr(data + at, kEsc, s.size() - at);
        if (!hit)
            return false;
        at = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - data);
        if (RasterSequenceAt(s, at))
            return true;
        ++at;
    }
    return false;
}

bool IsParameterByte(uint8_t b) {
    return Hpgl::IsDigit(b) || b == '+' || b == '-' || b == '.' || b == ',' || b == ' ' ||
           b == '\t';
}

// The end of an instruction's body from `at` (just past its name), or 0
// when the body cannot belong to a plot (a label with no terminator near).
std::size_t BodyEnd(std::span<const uint8_t> s, std::size_t at, Hpgl::Instruction instruction,
                    uint8_t& terminator) {
    if (instruction == Hpgl::Instruction::DT) {
        if (at == s.size())
            return at;
        terminator = s[at] == ';' ? Hpgl::kEtx : s[at];
        return at + 1;
    }
    if (instruction == Hpgl::Instruction::LB) {
        const std::size_t limit = std::min(s.size(), at + kMaxRunLabel);
        for (std::size_t i = at; i < limit; ++i)
            if (s[i] == terminator)
                return i + 1;
        return 0;
    }
    while (at < s.size() && IsParameterByte(s[at]))
        ++at;
    return at;
}

} // namespace

std::optional<std::size_t> IsPlotStream(std::span<const uint8_t> stream) {
    if (HoldsRaster(stream))
        return std::nullopt;
    std::size_t at = 0;
    std::size_t runStart = 0;
    int run = 0;
    uint8_t terminator = Hpgl::kEtx;
    while (at + 1 < stream.size()) {
        if (run > 0)
            while (at < stream.size() && (stream[at] == ';' || Hpgl::IsBlank(stream[at])))
                ++at;
        if (at + 1 >= stream.size())
            break;
        const auto instruction = Hpgl::CapitalInstruction(stream[at], stream[at + 1]);
        const std::size_t end = instruction ? BodyEnd(stream, at + 2, *instruction, terminator) : 0;
        if (end == 0) {
            // Not a known instruction here: any run is broken.
            run = 0;
            terminator = Hpgl::kEtx;
            ++at;
            continue;
        }
        if (run == 0)
            runStart = at;
        if (++run == 3)
            return runStart;
        at = end;
    }
    return std::nullopt;
}
