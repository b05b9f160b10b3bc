#include "link/command_translator.h"

#include <algorithm>

#include "base/leading_integer.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

constexpr bool IsLineEnd(char c) {
    return c == kCr || c == kLf;
}

constexpr bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The talk packet's fixed bytes and the offset added to the address.
constexpr uint8_t kTalkLength = 3;
constexpr uint8_t kTalkUnlisten = 0x3F;
constexpr uint8_t kTalkListen = 0x55;
constexpr uint8_t kTalkAddressOffset = 0x6C;

} // namespace

const std::array<CommandTranslator::Keyword, 8> CommandTranslator::AdapterKeywords = {{
    {"addr", &CommandTranslator::SetAddr},
    {"auto", &CommandTranslator::SetAuto},
    {"clr", &CommandTranslator::AcceptKeyword},
    {"eoi", &CommandTranslator::SetEoi},
    {"eos", &CommandTranslator::SetEos},
    {"ifc", &CommandTranslator::AcceptKeyword},
    {"ver", &CommandTranslator::AcceptKeyword},
    {"end", nullptr},
}};

int CommandTranslator::TranslateCommands(const char* text, int length) {
    if (length <= 0)
        return 0;
    const auto total = static_cast<std::size_t>(length);
    std::size_t linePos = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const char c = text[i];
        switch (TranslateMode) {
        case Mode::Plain:
            if (c == kEsc) {
                TranslateMode = Mode::Escaped;
            } else if (c == '+') {
                TranslateMode = Mode::Plus;
            } else if (IsLineEnd(c)) {
                EndLine(linePos);
                linePos = 0;
            } else {
                StoreByte(linePos, static_cast<uint8_t>(c));
            }
            break;
        case Mode::Escaped:
            StoreByte(linePos, static_cast<uint8_t>(c));
            TranslateMode = Mode::Plain;
            break;
        case Mode::Plus:
            if (c != '+')
                break; // dropped; the mode stays plus
            TranslateMode = Mode::Plain;
            if (const std::size_t used = ReadAdapterKeyword(text, total, i + 1, linePos)) {
                // The keyword takes the place of the line gathered so far.
                i += used;
                linePos = 0;
            } else {
                StoreByte(linePos, '+');
                StoreByte(linePos, '+');
            }
            break;
        }
    }
    return 0;
}

std::size_t CommandTranslator::ReadAdapterKeyword(const char* text, std::size_t textLength,
                                                  std::size_t keyword, std::size_t /*linePos*/) {
    if (textLength > kKeywordTextLimit)
        return 0;
    // The keyword runs up to the first blank or line end, which is consumed.
    std::size_t pos = keyword;
    while (pos < textLength && text[pos] != ' ' && !IsLineEnd(text[pos]))
        ++pos;
    const bool keywordEndsLine = pos < textLength && IsLineEnd(text[pos]);
    if (pos < textLength)
        ++pos;
    // The argument is the first letter or digit on the keyword's own line;
    // a line end stops the search, so a keyword at the end of its line never
    // takes the next line's first word as its argument.
    std::size_t argument = pos;
    if (!keywordEndsLine) {
        while (argument < textLength && !IsLetterOrDigit(text[argument]) &&
               !IsLineEnd(text[argument]))
            ++argument;
    }
    const bool hasArgument =
        !keywordEndsLine && argument < textLength && IsLetterOrDigit(text[argument]);
    // The extent runs to the line end (included) that closes the keyword's
    // line, or to the end of the text.
    std::size_t extent = textLength;
    if (keywordEndsLine) {
        extent = pos;
    } else if (!hasArgument) {
        if (argument < textLength)
            extent = argument + 1; // the search stopped at the line end
    } else {
        std::size_t end = argument;
        while (end < textLength && !IsLineEnd(text[end]) && text[end] != '\0')
            ++end;
        if (end < textLength)
            extent = end + 1;
    }

    for (const Keyword& row : AdapterKeywords) {
        if (!row.handler)
            break; // the "end" row closes the table
        if (row.name.size() > textLength - keyword)
            continue;
        if (std::string_view(text + keyword, row.name.size()) != row.name)
            continue;
        std::optional<std::string_view> value;
        if (hasArgument)
            value = std::string_view(text + argument, textLength - argument);
        (this->*row.handler)(value);
        return extent - keyword;
    }
    return 0;
}

int CommandTranslator::SetAddr(std::optional<std::string_view> argument) {
    if (argument)
        AdapterAddr = static_cast<uint8_t>(LeadingInteger(*argument));
    return 1;
}

int CommandTranslator::SetAuto(std::optional<std::string_view> argument) {
    if (argument) {
        if (LeadingInteger(*argument) == 1)
            AdapterFlags |= kFlagAuto;
        else
            AdapterFlags &= static_cast<uint8_t>(~kFlagAuto);
    }
    return 1;
}

int CommandTranslator::SetEoi(std::optional<std::string_view> argument) {
    if (argument) {
        if (LeadingInteger(*argument) == 1)
            AdapterFlags |= kFlagEoi;
        else
            AdapterFlags &= static_cast<uint8_t>(~kFlagEoi);
    }
    return 1;
}

int CommandTranslator::SetEos(std::optional<std::string_view> argument) {
    if (argument)
        AdapterEos = static_cast<uint8_t>(LeadingInteger(*argument));
    return 1;
}

int CommandTranslator::AcceptKeyword(std::optional<std::string_view> /*argument*/) {
    return 1;
}

// A line longer than LineBuffer keeps its first bytes; the rest is dropped.
void CommandTranslator::StoreByte(std::size_t& linePos, uint8_t byte) {
    if (linePos >= LineBuffer.size())
        return;
    LineBuffer[linePos++] = byte;
}

void CommandTranslator::EndLine(std::size_t linePos) {
    AdapterPacket.fill(0);
    // A data packet carries at most the 98 bytes that fit behind its header.
    const std::size_t count = std::min(linePos, kPacketDataMax);
    AdapterPacket[0] = kDataPacket;
    AdapterPacket[1] = static_cast<uint8_t>(count);
    std::copy_n(LineBuffer.begin(), count, AdapterPacket.begin() + 2);
    if (AdapterFlags & kFlagAuto) {
        AdapterPacket[0] = kTalkPacket;
        AdapterPacket[1] = kTalkLength;
        AdapterPacket[2] = kTalkUnlisten;
        AdapterPacket[3] = kTalkListen;
        // The header overwrites the data packet in place: its length byte
        // says 3, so the line's later bytes behind it are not part of it.
        AdapterPacket[4] = static_cast<uint8_t>(AdapterAddr + kTalkAddressOffset);
    }
}

CommandTranslator& TheCommandTranslator() {
    static CommandTranslator translator;
    return translator;
}
