#pragma once

// The pieces the HP-GL parser and the plot detector read a plotter stream
// with: the table of instructions Zorvik knows, the byte classes, and the
// reading of a numeric parameter as plotters accept it (a sign, digits, a
// decimal point, separated by commas or blanks).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Hpgl {

enum class Instruction : uint8_t {
    IN,
    DF,
    IP,
    SC,
    SP,
    PU,
    PD,
    PA,
    PR,
    LT,
    CI,
    AA,
    AR,
    EA,
    ER,
    RA,
    RR,
    LB,
    DT,
    SI,
    SR,
    DI,
    DR,
    CP,
    LO,
    PG,
    NR
};

inline constexpr std::array<const char*, 27> kInstructionNames = {
    "IN", "DF", "IP", "SC", "SP", "PU", "PD", "PA", "PR", "LT", "CI", "AA", "AR", "EA",
    "ER", "RA", "RR", "LB", "DT", "SI", "SR", "DI", "DR", "CP", "LO", "PG", "NR"};

inline constexpr uint8_t kEtx = 0x03;

inline bool IsUpper(uint8_t b) {
    return b >= 'A' && b <= 'Z';
}
inline bool IsLetter(uint8_t b) {
    return IsUpper(b) || (b >= 'a' && b <= 'z');
}
inline bool IsDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}
inline bool IsLineEnd(uint8_t b) {
    return b == '\r' || b == '\n';
}
inline bool IsBlank(uint8_t b) {
    return b == ' ' || b == '\t' || IsLineEnd(b);
}

namespace Detail {
// 26 x 26 table from a pair of capitals to its instruction + 1, 0 when unknown.
inline constexpr std::array<uint8_t, 26 * 26> kLookup = [] {
    std::array<uint8_t, 26 * 26> table{};
    for (std::size_t i = 0; i < kInstructionNames.size(); ++i) {
        const char* name = kInstructionNames[i];
        table[(name[0] - 'A') * 26 + (name[1] - 'A')] = static_cast<uint8_t>(i + 1);
    }
    return table;
}();
} // namespace Detail

// The known instruction named by two capitals, or nullopt.
inline std::optional<Instruction> CapitalInstruction(uint8_t a, uint8_t b) {
    if (!IsUpper(a) || !IsUpper(b))
        return std::nullopt;
    const uint8_t entry = Detail::kLookup[(a - 'A') * 26 + (b - 'A')];
    if (entry == 0)
        return std::nullopt;
    return static_cast<Instruction>(entry - 1);
}

// The known instruction named by two letters of either case, as a plotter
// reads its mnemonics, or nullopt.
inline std::optional<Instruction> AnyCaseInstruction(uint8_t a, uint8_t b) {
    auto upper = [](uint8_t c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    return CapitalInstruction(upper(a), upper(b));
}

// Numbers are held within this magnitude while they are read, so that no
// digit string can overflow; the geometry clamps what it makes of them.
inline constexpr double kMaxNumber = 1e9;

// Reads the next numeric parameter: skips the separators before it (blanks,
// line ends, commas), then an optional sign, digits and a decimal part.
// False, with nothing more consumed than the separators and a lone sign,
// when no number follows.
inline bool ReadNumber(const uint8_t*& pos, const uint8_t* end, double& value) {
    while (pos != end && (IsBlank(*pos) || *pos == ','))
        ++pos;
    if (pos == end)
        return false;
    bool negative = false;
    if (*pos == '+' || *pos == '-') {
        negative = *pos == '-';
        ++pos;
    }
    bool digits = false;
    double number = 0;
    while (pos != end && IsDigit(*pos)) {
        if (number < kMaxNumber)
            number = number * 10 + (*pos - '0');
        digits = true;
        ++pos;
    }
    if (pos != end && *pos == '.') {
        ++pos;
        double scale = 0.1;
        while (pos != end && IsDigit(*pos)) {
            if (scale > 1e-12)
                number += (*pos - '0') * scale;
            scale /= 10;
            digits = true;
            ++pos;
        }
    }
    if (!digits)
        return false;
    number = number > kMaxNumber ? kMaxNumber : number;
    value = negative ? -number : number;
    return true;
}

} // namespace Hpgl
