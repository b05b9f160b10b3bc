#include "capture/stream_framer.h"

#include <algorithm>

#include "capture/pcx_reader.h"

namespace {

// A new try to recognise a dump comes when it has doubled, or grown by
// this much, since the last.
constexpr std::size_t kRetryGrowth = 512;

} // namespace

std::optional<std::size_t> StreamFramer::Update(std::span<const uint8_t> dump) {
    if (!m_language && !m_givenUp)
        TryRecognise(dump);
    if (!m_framer || dump.size() <= m_framerStart + m_seen)
        return std::nullopt;
    const std::span<const uint8_t> fresh = dump.subspan(m_framerStart + m_seen);
    m_seen += fresh.size();
    const std::optional<std::size_t> cut = m_framer->Feed(fresh);
    if (!cut)
        return std::nullopt;
    std::size_t length = m_framerStart + *cut;
    // Framers keep line feeds after a print's end, but a PCX file begins
    // with the byte of one: when the next print begins a PCX header, its
    // mark (and any version or encoding byte read as white space) is its.
    for (std::size_t back = 1; back <= 3 && length > back + m_framerStart; ++back) {
        if (dump[length - back] == 0x0A && length < dump.size() &&
            MayBeginPcx(dump.subspan(length - back, back + 1))) {
            length -= back;
            break;
        }
    }
    Reset();
    return length;
}

void StreamFramer::TryRecognise(std::span<const uint8_t> dump) {
    const std::size_t size = dump.size();
    if (size == 0 || (m_triedAt > 0 && size < std::min(2 * m_triedAt, m_triedAt + kRetryGrowth)))
        return;
    const std::span<const uint8_t> start = dump.first(std::min(size, kRecogniseLimit));
    m_triedAt = size;
    const std::optional<RecognisedLanguage> found = RecogniseLanguage(start);
    if (!found) {
        // The recognisers have seen all they will see.
        m_givenUp = size >= kRecogniseLimit;
        return;
    }
    m_language = found->language;
    if (m_language->frame) {
        m_framer = m_language->frame();
        m_framerStart = found->start;
        m_seen = 0;
    }
}

void StreamFramer::Reset() {
    m_language = nullptr;
    m_framer.reset();
    m_framerStart = 0;
    m_seen = 0;
    m_triedAt = 0;
    m_givenUp = false;
}
