#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One line as the adapter sees it: its data bytes (escapes removed, line
// end not included) and whether it is a command for the adapter itself,
// that is whether it begins with two "+" that were not escaped.
struct FramedLine {
    std::vector<uint8_t> bytes;
    bool command = false;
};

// The adapter's line framing: a carriage return or a line feed ends a line;
// an escape byte (0x1B) makes the next byte data, whatever it is. Empty
// lines are dropped.
class LineFramer {
public:
    using LineHandler = std::function<void(const FramedLine&)>;

    void Feed(const uint8_t* data, std::size_t count, const LineHandler& onLine);

private:
    FramedLine m_line;
    bool m_escape = false;
    std::size_t m_plainPlus = 0; // leading "+" bytes that were not escaped
    bool m_prefixOpen = true;    // no other byte has come yet
};
