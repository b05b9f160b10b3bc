#pragma once

// Reads a plotter stream byte by byte into instructions and their
// parameters, as they arrive: each byte is looked at once, and a stream
// cut anywhere reads the same as whole. The parser and the plot detector
// both read through it, so they agree on where every instruction and
// every label begins and ends.

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/hpgl_instructions.h"

namespace Hpgl {

// What the lexer finds, in stream order.
class LexerSink {
public:
    // A known instruction begins: its first letter is at offset.
    virtual void Begin(Instruction instruction, std::size_t offset) = 0;
    // A numeric parameter (a sign, digits and a decimal part), held within
    // kMaxNumber.
    virtual void Number(double value) = 0;
    // A byte of a text (LB, BL, WD), a symbol (SM), or an encoded
    // parameter (PE). Comments and quoted texts are not passed on.
    virtual void Char(uint8_t byte) = 0;
    // The instruction ends: complete (at its ';', or a text at its
    // terminator), or cut short by what begins the next one, a line end or
    // the end of the stream.
    virtual void End(bool complete) = 0;
    // Two letters that name no known instruction, at offset; what follows
    // is skipped up to a ';', a line end or a known pair of capitals.
    virtual void Unknown(std::size_t offset) = 0;
    // A byte outside any instruction that is no separator (';' or blank).
    virtual void Stray(uint8_t, std::size_t) {}

protected:
    ~LexerSink() = default;
};

// Numbers are held within this magnitude while they are read, so that no
// digit string can overflow; the geometry clamps what it makes of them.
inline constexpr double kMaxNumber = 1e9;

class Lexer {
public:
    explicit Lexer(LexerSink& sink) : m_sink(sink) {}

    // The next bytes of the stream.
    void Feed(std::span<const uint8_t> bytes);
    // The stream has ended: a number or instruction in hand is complete.
    void Finish();

    // Bytes fed so far: the offset of the next byte.
    std::size_t Offset() const { return m_offset; }
    // Inside a text, a comment or an encoded parameter: bytes here are
    // data, not instructions.
    bool InText() const;
    // Between instructions, with nothing in hand.
    bool Idle() const { return m_state == State::Between; }
    // The byte that ends labels now (DT; ETX after IN and DF).
    uint8_t Terminator() const { return m_terminator; }

private:
    enum class State : uint8_t {
        Between,     // looking for an instruction's first letter
        Letter,      // one letter seen
        Numbers,     // numeric parameters
        Text,        // label text up to the terminator
        Terminator,  // DT's byte
        Symbol,      // SM's byte
        CommentOpen, // CO: before its text
        Quoted,      // inside "..."
        CommentText, // CO's unquoted text, up to ';'
        Encoded,     // PE's parameters up to ';'
        Unknown,     // skipping an unknown instruction
    };

    void Byte(uint8_t b);
    void Between(uint8_t b);
    void Letter(uint8_t b);
    void Numbers(uint8_t b);
    void Unknown(uint8_t b);
    void Start(Instruction instruction, std::size_t offset);
    void EndInstruction(bool complete);
    void FinishNumber();
    void StartNumber();

    LexerSink& m_sink;
    State m_state = State::Between;
    std::size_t m_offset = 0; // of the byte being read
    uint8_t m_first = 0;      // the first letter, in Letter
    uint8_t m_previous = 0;   // the last byte skipped, in Unknown
    uint8_t m_terminator = kEtx;
    bool m_quotedInNumbers = false; // BP: quotes allowed among the numbers

    // The number being read.
    bool m_inNumber = false;
    bool m_negative = false;
    bool m_digits = false;
    bool m_fraction = false;
    double m_number = 0;
    double m_scale = 0.1;
};

} // namespace Hpgl
