#include "capture/character_sets.h"

#include <array>

#include "capture/plot.h"

namespace {

// ASCII's places that national sets fill with their own characters.
constexpr std::array<uint8_t, 12> kNationalPlaces = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D,
                                                     0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// Bit i set: the set holds another character at kNationalPlaces[i].
constexpr uint16_t Places(std::initializer_list<uint8_t> places) {
    uint16_t mask = 0;
    for (const uint8_t place : places)
        for (std::size_t i = 0; i < kNationalPlaces.size(); ++i)
            if (kNationalPlaces[i] == place)
                mask = static_cast<uint16_t>(mask | (1u << i));
    return mask;
}

struct CharacterSet {
    int number;
    uint16_t replaced; // national places holding other characters
    bool allReplaced;  // every graphic character is another (7, 8)
    uint8_t ownPlace;  // a place holding another ASCII character, and that character
    char ownCharacter;
};

constexpr uint16_t kLetters = Places({0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D});

constexpr std::array<CharacterSet, 19> kSets = {{
    {0, 0, false, 0, 0},                                                              // ANSI ASCII
    {1, Places({0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x7B, 0x7C, 0x7D, 0x7E}), false, 0, 0}, // 9825
    {2, kLetters | Places({0x40, 0x7E}), false, 0, 0},                    // French/German
    {3, kLetters | Places({0x7E}), false, 0, 0},                          // Scandinavian
    {4, kLetters | Places({0x23, 0x40}), false, 0, 0},                    // Spanish/Latin American
    {6, Places({0x5C, 0x7E}), false, 0, 0},                               // JIS ASCII
    {7, 0, true, 0, 0},                                                   // Roman extensions
    {8, 0, true, 0, 0},                                                   // Katakana
    {9, Places({0x24, 0x7E}), false, 0, 0},                               // ISO IRV
    {30, kLetters | Places({0x24, 0x7E}), false, 0, 0},                   // ISO Swedish
    {31, kLetters | Places({0x24, 0x40, 0x5E, 0x60, 0x7E}), false, 0, 0}, // Swedish for names
    {32, kLetters | Places({0x7E}), false, 0, 0},                         // ISO Norway 1
    {33, kLetters | Places({0x40, 0x7E}), false, 0, 0},                   // ISO German
    {34, kLetters | Places({0x23, 0x40, 0x7E}), false, 0, 0},             // ISO French
    {35, Places({0x23, 0x7E}), false, 0, 0},                              // ISO UK
    {36, kLetters | Places({0x23, 0x40, 0x60, 0x7E}), false, 0, 0},       // ISO Italian
    {37, kLetters | Places({0x23, 0x40}), false, 0, 0},                   // ISO Spanish
    {38, kLetters | Places({0x40, 0x7E}), false, 0, 0},                   // ISO Portuguese
    {39, kLetters | Places({0x23, 0x7E}), false, 0x7E, '|'},              // ISO Norway 2
}};

const CharacterSet* FindSet(int set) {
    for (const CharacterSet& entry : kSets)
        if (entry.number == set)
            return &entry;
    return nullptr;
}

} // namespace

bool IsCharacterSet(int set) {
    return FindSet(set) != nullptr;
}

char SetGlyph(int set, uint8_t byte) {
    if (byte == ' ')
        return ' ';
    if (byte < 0x20 || byte > 0x7E)
        return kBoxGlyph;
    const CharacterSet* entry = FindSet(set);
    if (!entry)
        return static_cast<char>(byte);
    if (entry->allReplaced)
        return kBoxGlyph;
    if (entry->ownPlace == byte)
        return entry->ownCharacter;
    for (std::size_t i = 0; i < kNationalPlaces.size(); ++i)
        if (kNationalPlaces[i] == byte && (entry->replaced & (1u << i)))
            return kBoxGlyph;
    return static_cast<char>(byte);
}
