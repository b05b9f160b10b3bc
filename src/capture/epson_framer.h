#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "capture/epson_commands.h"
#include "capture/print_framer.h"

// Frames the prints of the Epson family, read a command at a time (graphics
// data is never read as commands). Each printer marks the end of a print
// its own way:
// - ESC/P (9-pin and 24-pin): a form feed after graphics ends the print.
//   An ESC @ after graphics ends it too, and begins the next one with it
//   (a reset opens an Epson print), unless nothing but paper moves follow.
//   Paper moved twice (line feeds, vertical tabs, ESC J) with nothing
//   printed since the last graphics is a possible end: the print is whole
//   if no byte comes in the settle time, and goes on if more comes, since a
//   blank band may be fed the same way.
// - ESC/P2: a form feed, or the ESC @ that closes a job, after graphics.
// - Seiko DPU thermal printers: the tear-off feed, that is paper moved
//   twice with nothing printed since the last band (a band is fed once).
// After the end, paper moves stay with the print: CR, LF, FF, VT, ESC J,
// ESC ( v, ESC 2 and on a DPU its line spacing; so does one ESC @ (the
// closing reset of ESC/P2, after a form feed elsewhere). The first other
// byte begins the next print, or the ESC @ that came before it after the
// print's paper moves.
class EpsonFramer : public PrintFramer {
public:
    explicit EpsonFramer(EpsonKind kind);

    std::optional<std::size_t> Feed(std::span<const uint8_t> bytes) override;
    bool Ended() const override { return m_stage == Stage::Ended || m_mayEnd; }
    bool HoldsPrint() const override { return m_stage != Stage::Before; }

private:
    enum class Stage : uint8_t { Before, Print, Ended, Done };

    // Reads the commands in bytes, whose first is at offset `base`; keeps a
    // command the bytes cut short for the next call.
    void Read(std::span<const uint8_t> bytes, std::size_t base);
    void Command(const EpsonCommand& c, std::size_t at);
    void InPrint(const EpsonCommand& c, std::size_t at);
    void AfterEnd(const EpsonCommand& c, std::size_t at);
    void EndMark();
    void Cut(std::size_t at);

    EpsonKind m_kind;
    EpsonDialect m_dialect;
    Stage m_stage = Stage::Before;
    // Paper moves since the last graphics or text.
    int m_feeds = 0;
    // The print may have ended (ESC/P, fed twice after graphics).
    bool m_mayEnd = false;
    // On a DPU-412 (which prints with ESC *) CR feeds the paper.
    bool m_carriageReturnFeeds = false;
    // The reset that stays with an ended print has come.
    bool m_resetTaken = false;
    // An ESC @ that begins the next print if anything but paper moves
    // follows.
    std::optional<std::size_t> m_pendingStart;
    std::optional<std::size_t> m_cut;

    std::size_t m_fed = 0;
    // Graphics data still to pass, of a command read before.
    std::size_t m_skip = 0;
    // The start of a command cut short, and where it lies.
    std::vector<uint8_t> m_carry;
    std::size_t m_carryAt = 0;
};
