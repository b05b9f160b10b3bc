#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// How prints are sent: in chunks with pauses, and cut off after some bytes.
struct Pacing {
    std::size_t chunk = 0;                  // bytes a chunk, 0 = a print goes at once
    int pauseMs = 0;                        // pause after each chunk
    std::optional<std::size_t> vanishAfter; // stop after this many bytes of a print
};

// The bytes waiting for the client, strictly in the order they were
// queued. An answer queued while a print is going out therefore waits until
// the whole print has been sent, as a real instrument answers a command
// only once its print has ended. Answers go as fast as the line takes
// them; prints follow the pacing.
class OutputQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit OutputQueue(Pacing pacing) : m_pacing(pacing) {}

    // Called each time the last byte of a print has been written.
    void OnPrintSent(std::function<void()> listener) { m_onPrintSent = std::move(listener); }

    void PushAnswer(std::vector<uint8_t> bytes) { Push(std::move(bytes), false); }
    void PushPrint(std::vector<uint8_t> bytes) { Push(std::move(bytes), true); }
    std::size_t Pending() const { return m_pending; }

    // -1 when nothing waits, 0 when bytes may be written now, else the
    // milliseconds until the next chunk of a print may go.
    int MsUntilReady(Clock::time_point now) const;

    enum class Status { Ok, Vanish };
    // Writes what may go now to the non-blocking fd. Vanish once a print has
    // reached the vanish count; nothing more is written then.
    Status WriteTo(int fd, Clock::time_point now);

private:
    struct Item {
        std::vector<uint8_t> bytes;
        std::size_t sent = 0;
        bool print = false;
    };

    void Push(std::vector<uint8_t> bytes, bool print);
    // How many bytes of the front item may go in one write now.
    std::size_t Allowance(const Item& item) const;

    Pacing m_pacing;
    std::deque<Item> m_items;
    std::size_t m_pending = 0;
    std::size_t m_chunkSent = 0;   // bytes of the current chunk written
    Clock::time_point m_nextChunk; // when the next chunk may start
    std::function<void()> m_onPrintSent;
};
