// PE, HP-GL/2's encoded polylines: flags and numbers written as digits of
// base 64 (bytes 63..126, the last digit 191..254) or, after the 7 flag,
// base 32 (63..94, the last 95..126), least significant first. A number's
// lowest bit is its sign. Pairs are relative moves with the pen down
// unless a flag says otherwise: '<' lifts the pen for the next pair, '='
// makes it absolute, ':' takes a pen number, '>' the number of fraction
// bits in the coordinates.

#include <algorithm>
#include <cmath>

#include "capture/hpgl_machine.h"

namespace Hpgl {

namespace {

enum class ByteClass { Ignored, Flag, Digit, LastDigit };

ByteClass Classify(uint8_t b, int base, uint8_t& digit, char& flag) {
    if (base == 32)
        b &= 0x7F;
    const uint8_t seven = b & 0x7F;
    if ((b < 63 || (b >= 161 && b < 191)) &&
        (seven == ':' || seven == '<' || seven == '>' || seven == '=' || seven == '7')) {
        flag = static_cast<char>(seven);
        return ByteClass::Flag;
    }
    if (base == 64) {
        if (b >= 63 && b <= 126) {
            digit = static_cast<uint8_t>(b - 63);
            return ByteClass::Digit;
        }
        if (b >= 191 && b <= 254) {
            digit = static_cast<uint8_t>(b - 191);
            return ByteClass::LastDigit;
        }
        return ByteClass::Ignored;
    }
    if (b >= 63 && b <= 94) {
        digit = static_cast<uint8_t>(b - 63);
        return ByteClass::Digit;
    }
    if (b >= 95 && b <= 126) {
        digit = static_cast<uint8_t>(b - 95);
        return ByteClass::LastDigit;
    }
    return ByteClass::Ignored;
}

} // namespace

void Machine::EncodedByte(uint8_t b) {
    Encoded& e = m_encoded;
    uint8_t digit = 0;
    char flag = 0;
    const ByteClass kind = Classify(b, e.base, digit, flag);
    if (kind == ByteClass::Ignored)
        return;
    if (kind == ByteClass::Flag) {
        switch (flag) {
        case ':':
            e.next = Encoded::Next::Pen;
            break;
        case '>':
            e.next = Encoded::Next::Fraction;
            break;
        case '<':
            e.penUp = true;
            break;
        case '=':
            e.absolute = true;
            break;
        default:
            e.base = 32;
            break;
        }
        return;
    }
    // Digits past what 48 bits hold are read and make the number the
    // largest there is.
    const int bits = e.base == 64 ? 6 : 5;
    if (e.shift <= 48 - bits)
        e.value |= static_cast<uint64_t>(digit) << e.shift;
    else if (digit != 0)
        e.overflow = true;
    e.shift = std::min(e.shift + bits, 60);
    if (kind == ByteClass::Digit)
        return;
    const uint64_t raw = e.overflow ? (uint64_t{1} << 48) - 1 : e.value;
    const int64_t magnitude = static_cast<int64_t>(raw >> 1);
    e.value = 0;
    e.shift = 0;
    e.overflow = false;
    EncodedValue((raw & 1) ? -magnitude : magnitude);
}

void Machine::EncodedValue(int64_t value) {
    Encoded& e = m_encoded;
    switch (e.next) {
    case Encoded::Next::Pen:
        e.next = Encoded::Next::Coordinate;
        SelectPen(static_cast<long>(std::clamp<int64_t>(value, -1'000'000, 1'000'000)));
        return;
    case Encoded::Next::Fraction:
        e.next = Encoded::Next::Coordinate;
        e.fractionBits = static_cast<int>(std::clamp<int64_t>(value, -26, 26));
        return;
    case Encoded::Next::Coordinate:
        break;
    }
    const double v = std::ldexp(static_cast<double>(value), -e.fractionBits);
    if (!e.haveX) {
        e.x = v;
        e.haveX = true;
        return;
    }
    e.haveX = false;
    const PlotPoint to = e.absolute ? ToPlotter(e.x, v) : Relative(e.x, v);
    m_penDown = !e.penUp;
    if (e.penUp)
        CloseStroke();
    Move(to, m_penDown);
    e.absolute = false;
    e.penUp = false;
}

} // namespace Hpgl
