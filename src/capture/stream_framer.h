#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "capture/languages.h"
#include "capture/print_framer.h"

// Follows the bytes of a live capture across prints: recognises the
// language of the print in hand from its first bytes and lets that
// language's framer say where the print ends. The bytes stay with the
// caller, who passes every byte of the print in hand on each call.
class StreamFramer {
public:
    // `dump` holds the bytes of the print in hand: those passed before and
    // those that have just arrived. Returns the print's length when `dump`
    // holds its end and the beginning of the next: the caller takes those
    // bytes as one print and passes the rest, the next print's, on the next
    // call (at once: they may hold more prints). nullopt while the print
    // goes on.
    std::optional<std::size_t> Update(std::span<const uint8_t> dump);

    // The print in hand has ended: it is complete when the settle time
    // passes with no new byte. False while its end has not been seen, and
    // for a language whose prints carry no end mark.
    bool Ended() const { return m_framer && m_framer->Ended(); }
    // The print in hand holds printer output, not only text.
    bool HoldsPrint() const { return m_framer && m_framer->HoldsPrint(); }
    // The language of the print in hand, or empty while none is known.
    std::string_view Language() const { return m_language ? m_language->name : ""; }

    // Starts over: the next bytes passed begin a new print.
    void Reset();

    // Recognisers see at most this many of a print's first bytes.
    static constexpr std::size_t kRecogniseLimit = 64 * 1024;

private:
    void TryRecognise(std::span<const uint8_t> dump);

    const PrinterLanguage* m_language = nullptr;
    std::unique_ptr<PrintFramer> m_framer;
    // The offset in the dump of the framer's first byte, and how many bytes
    // the framer has read.
    std::size_t m_framerStart = 0;
    std::size_t m_seen = 0;
    // The dump's size at the last try to recognise it; a new try waits for
    // it to grow, so that a stream that is in no language is not read
    // again and again.
    std::size_t m_triedAt = 0;
    bool m_givenUp = false;
};
