#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "capture/stream_framer.h"

// How long a print in hand waits for more bytes before it is complete: the
// settle time once its end has been seen, the quiet time for a print whose
// language marks no end (or whose end has not come).
struct CollectorTiming {
    std::chrono::milliseconds settle{1000};
    std::chrono::milliseconds quiet{14000};
};

// Collects the bytes of a live capture into whole prints: the stream
// framer cuts them where one print ends and the next begins, and time ends
// the last one, after the settle time when its end was seen and after the
// quiet time otherwise. No clock of its own: the caller says when bytes
// came and what time it is, so it runs the same under a test as at the
// bench.
class PrintCollector {
public:
    using Clock = std::chrono::steady_clock;

    explicit PrintCollector(CollectorTiming timing = {}) : m_timing(timing) {}

    // Bytes arrived at `now`. Prints they complete wait in Completed().
    void Arrived(std::span<const uint8_t> bytes, Clock::time_point now);
    // Time has passed: the print in hand is complete when its time is up.
    void Tick(Clock::time_point now);

    // The bytes of the print in hand so far.
    std::span<const uint8_t> InHand() const { return m_inHand; }
    // When the print in hand will be complete if no byte comes before;
    // nullopt when there is none.
    std::optional<Clock::time_point> CompleteAt() const;
    // The print in hand has shown its end (it waits the settle time only).
    bool Ended() const { return m_framer.Ended(); }
    // The print in hand holds printer output, not only text.
    bool HoldsPrint() const { return m_framer.HoldsPrint(); }
    // The language of the print in hand, once known ("pcl", "hpgl").
    std::string_view Language() const { return m_framer.Language(); }

    // Whole prints, oldest first, taken.
    bool HasCompleted() const { return !m_completed.empty(); }
    std::vector<uint8_t> TakeCompleted();
    // Takes the print in hand as it is, when the connection ends.
    std::vector<uint8_t> TakeInHand();

private:
    void Complete(std::size_t length);

    CollectorTiming m_timing;
    StreamFramer m_framer;
    std::vector<uint8_t> m_inHand;
    std::optional<Clock::time_point> m_lastByte;
    std::deque<std::vector<uint8_t>> m_completed;
};
