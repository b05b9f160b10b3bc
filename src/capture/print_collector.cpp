/*
 * Bytes gather in one buffer and leave it as whole prints through a queue, cut either by the
 * framer during Arrived or by the deadline that Tick checks. Buffer, framer and time of the last
 * byte describe the same print, so Tick and TakeInHand clear them together.
 */
#include "capture/print_collector.h"

#include <utility>

void PrintCollector::Arrived(std::span<const uint8_t> bytes, Clock::time_point now) {
    if (bytes.empty())
        return;
    m_inHand.insert(m_inHand.end(), bytes.begin(), bytes.end());
    m_lastByte = now;
    // One batch can complete several prints, so the framer looks again at what each cut leaves.
    while (const std::optional<std::size_t> length = m_framer.Update(m_inHand))
        Complete(*length);
}

// The first `length` bytes in hand are a whole print; the rest begin the
// next.
void PrintCollector::Complete(std::size_t length) {
    // Copied out first, because the resize below discards these bytes.
    std::vector<uint8_t> rest(m_inHand.begin() + static_cast<std::ptrdiff_t>(length),
                              m_inHand.end());
    m_inHand.resize(length);
    m_completed.push_back(std::exchange(m_inHand, std::move(rest)));
}

std::optional<PrintCollector::Clock::time_point> PrintCollector::CompleteAt() const {
    if (m_inHand.empty() || !m_lastByte)
        return std::nullopt;
    return *m_lastByte + (m_framer.Ended() ? m_timing.settle : m_timing.quiet);
}

void PrintCollector::Tick(Clock::time_point now) {
    const std::optional<Clock::time_point> at = CompleteAt();
    if (!at || now < *at)
        return;
    m_completed.push_back(std::exchange(m_inHand, {}));
    m_framer.Reset();
    // With no last byte, CompleteAt gives nullopt until Arrived sets it again.
    m_lastByte.reset();
}

std::vector<uint8_t> PrintCollector::TakeCompleted() {
    if (m_completed.empty())
        return {};
    std::vector<uint8_t> print = std::move(m_completed.front());
    m_completed.pop_front();
    return print;
}

std::vector<uint8_t> PrintCollector::TakeInHand() {
    m_framer.Reset();
    m_lastByte.reset();
    return std::exchange(m_inHand, {});
}
