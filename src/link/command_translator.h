#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Reads text in the GPIB adapter's input framing and keeps the adapter
// settings its "++" commands set. An ESC makes the next byte data, "++"
// starts an adapter command, CR or LF ends a line; each finished line turns
// into a packet in AdapterPacket: a data packet with the line's bytes or,
// while auto is on, a talk packet addressed with the GPIB address.
//
// The state lives as long as the object: the desktop program has one
// process-wide instance (TheCommandTranslator) shared by every Send.
class CommandTranslator {
public:
    enum class Mode : uint8_t { Plain, Escaped, Plus };

    static constexpr std::size_t kLineBufferSize = 500;
    static constexpr std::size_t kPacketSize = 100;
    static constexpr std::size_t kPacketDataMax = kPacketSize - 2;

    static constexpr uint8_t kDataPacket = 0x20;
    static constexpr uint8_t kTalkPacket = 0x32;
    static constexpr uint8_t kFlagAuto = 0x01;
    static constexpr uint8_t kFlagEoi = 0x02;
    // Texts longer than this have no keyword recognised in them.
    static constexpr std::size_t kKeywordTextLimit = 100;

    // Runs length characters of text through the translator; returns 0.
    // A length of 0 or less does nothing.
    int TranslateCommands(const char* text, int length);
    int TranslateCommands(std::string_view text) {
        return TranslateCommands(text.data(), static_cast<int>(text.size()));
    }

    // Reads the keyword right after a "++" at position keyword of a text of
    // textLength characters. Returns the characters consumed from the
    // keyword's first character on, or 0 when no keyword is recognised.
    std::size_t ReadAdapterKeyword(const char* text, std::size_t textLength, std::size_t keyword,
                                   std::size_t linePos);

    // Empties LineBuffer (each Send starts with a clean line).
    void ClearLineBuffer() { LineBuffer.fill(0); }

    // A keyword handler: the argument's text (up to the text's end), or
    // nullopt when there is none. Always returns 1.
    using Handler = int (CommandTranslator::*)(std::optional<std::string_view> argument);
    int SetAddr(std::optional<std::string_view> argument);
    int SetAuto(std::optional<std::string_view> argument);
    int SetEoi(std::optional<std::string_view> argument);
    int SetEos(std::optional<std::string_view> argument);
    int AcceptKeyword(std::optional<std::string_view> argument);

    struct Keyword {
        std::string_view name;
        Handler handler; // nullptr on the "end" row, which stops the search
    };
    static const std::array<Keyword, 8> AdapterKeywords;

    // --- state, all zero at start ---
    std::array<uint8_t, kLineBufferSize> LineBuffer{};
    std::array<uint8_t, kPacketSize> AdapterPacket{};
    Mode TranslateMode = Mode::Plain;
    uint8_t AdapterAddr = 0;
    uint8_t AdapterEos = 0;
    uint8_t AdapterFlags = 0;

private:
    void StoreByte(std::size_t& linePos, uint8_t byte);
    void EndLine(std::size_t linePos);
};

// The translator that every Send of the desktop program uses; it keeps its
// settings for the whole run.
CommandTranslator& TheCommandTranslator();
