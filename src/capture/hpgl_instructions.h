#pragma once

// The HP-GL and HP-GL/2 instructions Zorvik knows: the 7470A's and
// 7475A's, those of HP-GL/2 that instruments and programs send, the
// plotter's output instructions, and those that draw nothing but are
// harmless. One table, in the enum's order, gives each its name and the
// shape of its parameters, which says where it ends.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace Hpgl {

// How an instruction's parameters are written.
enum class Body : uint8_t {
    Numbers,    // numbers separated by commas or blanks, up to ';' or the next instruction
    Text,       // characters up to the label terminator (LB, BL, WD)
    Terminator, // one byte, the label terminator from now on, then numbers (DT)
    Symbol,     // one byte, the symbol, then numbers (SM)
    Comment,    // a "quoted" text, or text up to ';' (CO)
    Quoted,     // numbers and "quoted" texts (BP)
    Encoded,    // base-64 or base-32 encoded values up to ';' (PE)
};

// What an instruction does, in groups that share a handling.
enum class Kind : uint8_t {
    Draw,  // changes the plotter's state or draws
    Query, // an output instruction: the plotter answers it
    Inert, // known, and nothing here depends on it
};

// clang-format off
enum class Instruction : uint8_t {
    AA, AC, AD, AF, AH, AP, AR, AS, AT, BL, BP, BR, BZ, CA, CF, CI, CM, CO, CP, CR,
    CS, CT, CV, DC, DF, DI, DL, DP, DR, DS, DT, DV, EA, EC, EP, ER, ES, EW, FI, FN,
    FP, FR, FS, FT, GC, GM, IM, IN, IP, IR, IV, IW, KY, LA, LB, LM, LO, LT, MC, MG,
    MT, NP, NR, OA, OC, OD, OE, OF, OG, OH, OI, OK, OL, OO, OP, OS, OT, OW, PA, PB,
    PC, PD, PE, PG, PM, PP, PR, PS, PT, PU, PW, QL, RA, RF, RO, RP, RR, RT, SA, SB,
    SC, SD, SG, SI, SL, SM, SP, SR, SS, ST, SV, TD, TL, TR, UC, UL, VS, WD, WG, WU,
    XT, YT,
    kCount
};
// clang-format on

struct InstructionInfo {
    Instruction instruction;
    char name[3];
    Body body;
    Kind kind;
};

namespace Detail {
constexpr InstructionInfo D(Instruction i, const char (&n)[3], Body b = Body::Numbers) {
    return {i, {n[0], n[1], 0}, b, Kind::Draw};
}
constexpr InstructionInfo Q(Instruction i, const char (&n)[3]) {
    return {i, {n[0], n[1], 0}, Body::Numbers, Kind::Query};
}
constexpr InstructionInfo I(Instruction i, const char (&n)[3], Body b = Body::Numbers) {
    return {i, {n[0], n[1], 0}, b, Kind::Inert};
}
} // namespace Detail

// clang-format off
inline constexpr std::array<InstructionInfo, static_cast<std::size_t>(Instruction::kCount)>
    kInstructions = [] {
    using enum Instruction;
    using Detail::D, Detail::Q, Detail::I;
    return std::array<InstructionInfo, static_cast<std::size_t>(kCount)>{{
        D(AA, "AA"), I(AC, "AC"), I(AD, "AD"), D(AF, "AF"), D(AH, "AH"), I(AP, "AP"),
        D(AR, "AR"), I(AS, "AS"), D(AT, "AT"), D(BL, "BL", Body::Text), I(BP, "BP", Body::Quoted),
        D(BR, "BR"), D(BZ, "BZ"), D(CA, "CA"), I(CF, "CF"), D(CI, "CI"), I(CM, "CM"),
        I(CO, "CO", Body::Comment), D(CP, "CP"), D(CR, "CR"), D(CS, "CS"), I(CT, "CT"),
        I(CV, "CV"), I(DC, "DC"), D(DF, "DF"), D(DI, "DI"), I(DL, "DL"), I(DP, "DP"),
        D(DR, "DR"), I(DS, "DS"), D(DT, "DT", Body::Terminator), I(DV, "DV"), D(EA, "EA"),
        I(EC, "EC"), D(EP, "EP"), D(ER, "ER"), D(ES, "ES"), D(EW, "EW"), I(FI, "FI"),
        I(FN, "FN"), D(FP, "FP"), D(FR, "FR"), I(FS, "FS"), D(FT, "FT"), I(GC, "GC"),
        I(GM, "GM"), I(IM, "IM"), D(IN, "IN"), D(IP, "IP"), D(IR, "IR"), I(IV, "IV"),
        D(IW, "IW"), I(KY, "KY"), D(LA, "LA"), D(LB, "LB", Body::Text), I(LM, "LM"),
        D(LO, "LO"), D(LT, "LT"), I(MC, "MC"), I(MG, "MG"), I(MT, "MT"), D(NP, "NP"),
        D(NR, "NR"), Q(OA, "OA"), Q(OC, "OC"), Q(OD, "OD"), Q(OE, "OE"), Q(OF, "OF"),
        I(OG, "OG"), Q(OH, "OH"), Q(OI, "OI"), I(OK, "OK"), I(OL, "OL"), Q(OO, "OO"),
        Q(OP, "OP"), Q(OS, "OS"), I(OT, "OT"), Q(OW, "OW"), D(PA, "PA"), D(PB, "PB"),
        D(PC, "PC"), D(PD, "PD"), D(PE, "PE", Body::Encoded), D(PG, "PG"), D(PM, "PM"),
        I(PP, "PP"), D(PR, "PR"), D(PS, "PS"), D(PT, "PT"), D(PU, "PU"), D(PW, "PW"),
        I(QL, "QL"), D(RA, "RA"), D(RF, "RF"), D(RO, "RO"), I(RP, "RP"), D(RR, "RR"),
        D(RT, "RT"), D(SA, "SA"), I(SB, "SB"), D(SC, "SC"), I(SD, "SD"), I(SG, "SG"),
        D(SI, "SI"), D(SL, "SL"), D(SM, "SM", Body::Symbol), D(SP, "SP"), D(SR, "SR"),
        D(SS, "SS"), I(ST, "ST"), I(SV, "SV"), I(TD, "TD"), D(TL, "TL"), I(TR, "TR"),
        D(UC, "UC"), D(UL, "UL"), I(VS, "VS"), I(WD, "WD", Body::Text), D(WG, "WG"),
        D(WU, "WU"), D(XT, "XT"), D(YT, "YT"),
    }};
}();
// clang-format on

namespace Detail {
constexpr bool TableMatchesEnum() {
    for (std::size_t i = 0; i < kInstructions.size(); ++i) {
        const InstructionInfo& info = kInstructions[i];
        if (static_cast<std::size_t>(info.instruction) != i)
            return false;
        if (info.name[0] < 'A' || info.name[0] > 'Z' || info.name[1] < 'A' || info.name[1] > 'Z')
            return false;
        // In alphabetical order, so no name comes twice.
        if (i > 0) {
            const char* prev = kInstructions[i - 1].name;
            if (prev[0] > info.name[0] || (prev[0] == info.name[0] && prev[1] >= info.name[1]))
                return false;
        }
    }
    return true;
}
} // namespace Detail
static_assert(Detail::TableMatchesEnum(),
              "each row of kInstructions must stand at its instruction's place, in name order");

namespace Detail {
// 26 x 26 table from a pair of capitals to its instruction + 1, 0 when unknown.
inline constexpr std::array<uint8_t, 26 * 26> kLookup = [] {
    std::array<uint8_t, 26 * 26> table{};
    for (std::size_t i = 0; i < kInstructions.size(); ++i) {
        const char* name = kInstructions[i].name;
        table[static_cast<std::size_t>((name[0] - 'A') * 26 + (name[1] - 'A'))] =
            static_cast<uint8_t>(i + 1);
    }
    return table;
}();
} // namespace Detail

inline constexpr bool IsUpper(uint8_t b) {
    return b >= 'A' && b <= 'Z';
}
inline constexpr bool IsLetter(uint8_t b) {
    return IsUpper(b) || (b >= 'a' && b <= 'z');
}
inline constexpr bool IsDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}
inline constexpr bool IsLineEnd(uint8_t b) {
    return b == '\r' || b == '\n';
}
inline constexpr bool IsBlank(uint8_t b) {
    return b == ' ' || b == '\t' || IsLineEnd(b);
}
inline constexpr uint8_t ToUpper(uint8_t b) {
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// The known instruction named by two capitals, or nullopt.
inline constexpr std::optional<Instruction> CapitalInstruction(uint8_t a, uint8_t b) {
    if (!IsUpper(a) || !IsUpper(b))
        return std::nullopt;
    const uint8_t entry = Detail::kLookup[static_cast<std::size_t>((a - 'A') * 26 + (b - 'A'))];
    if (entry == 0)
        return std::nullopt;
    return static_cast<Instruction>(entry - 1);
}

// The known instruction named by two letters of either case, as a plotter
// reads its mnemonics, or nullopt.
inline constexpr std::optional<Instruction> AnyCaseInstruction(uint8_t a, uint8_t b) {
    return CapitalInstruction(ToUpper(a), ToUpper(b));
}

inline constexpr const InstructionInfo& Info(Instruction instruction) {
    return kInstructions[static_cast<std::size_t>(instruction)];
}

inline constexpr uint8_t kEtx = 0x03;

} // namespace Hpgl
