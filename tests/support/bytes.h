#pragma once

// Bytes as tests write them (QByteArray literals, hex) and as the program
// takes them (spans and vectors of uint8_t), converted without copies where
// the program only reads.

#include <QByteArray>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace TestSupport {

// Bytes written as hex pairs, spaces allowed: Hex("1B 2A 62").
inline QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Bytes given as numbers: Bytes({0x1B, '*', 0}).
inline QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray out;
    for (int b : bytes)
        out += static_cast<char>(b);
    return out;
}

// An escape sequence: ESC, then the rest.
inline QByteArray Esc(const QByteArray& rest) {
    return '\x1b' + rest;
}

// A view of the bytes, valid while they live.
inline std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// A copy of the bytes, for the functions that take a vector.
inline std::vector<uint8_t> ByteVector(const QByteArray& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The program's bytes as a QByteArray, to compare or show them.
inline QByteArray ByteArray(std::span<const uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace TestSupport
