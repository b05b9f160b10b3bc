#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Tells where one print ends in a printer stream that arrives a piece at a
// time, from what the stream itself says: each printer language that marks
// the end of a print has one. A framer follows one print: bytes fed after
// the print it follows has ended are looked at only to find where the next
// print begins.
class PrintFramer {
public:
    virtual ~PrintFramer() = default;

    // Reads the next bytes of the print's stream. When they hold the first
    // byte of the next print, returns its offset counted from the first
    // byte this framer was fed: the bytes before it are the print, the
    // rest belong to the next one (and may begin before the bytes of this
    // call). Once it has returned an offset the framer is done.
    virtual std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) = 0;

    // The print's end has been seen and nothing since belongs to another:
    // the print is complete when the settle time passes with no new byte.
    virtual bool Ended() const = 0;

    // The bytes fed hold printer output (a raster, a drawing instruction),
    // not only text such as an instrument's answer.
    virtual bool HoldsPrint() const = 0;
};
