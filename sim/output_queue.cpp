/*
 * Sends queued byte blocks to a descriptor in the order they came, holding prints back to the
 * pacing. MsUntilReady tells the caller how long to wait, then WriteTo writes the front item as
 * far as Allowance permits and takes it off once it is all sent. The chunk count and the next
 * chunk's time outlast a call, so a print can stop halfway and go on later.
 */
#include "output_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unistd.h>

void OutputQueue::Push(std::vector<uint8_t> bytes, bool print) {
    // An empty print is dropped here, so the listener never hears of it.
    if (bytes.empty())
        return;
    m_pending += bytes.size();
    m_items.push_back({std::move(bytes), 0, print});
}

int OutputQueue::MsUntilReady(Clock::time_point now) const {
    if (m_items.empty())
        return -1;
    if (!m_items.front().print || m_pacing.chunk == 0 || now >= m_nextChunk)
        return 0;
    // Rounded up, 2.3 ms giving 3, so a caller that sleeps this long doesn't wake before the chunk
    // is due.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_nextChunk - now);
    return static_cast<int>(std::max<long long>(left.count(), 1));
}

std::size_t OutputQueue::Allowance(const Item& item) const {
    std::size_t allowed = item.bytes.size() - item.sent;
    if (!item.print)
        return allowed;
    if (m_pacing.chunk > 0)
        allowed = std::min(allowed, m_pacing.chunk - m_chunkSent);
    // With 230 of 1000 bytes sent, chunks of 100 and vanishAfter 250, the chunk leaves 70 and the
    // cut 20, so 20 may go. The inner min keeps the unsigned subtraction from wrapping.
    if (m_pacing.vanishAfter)
        allowed =
            std::min(allowed, *m_pacing.vanishAfter - std::min(item.sent, *m_pacing.vanishAfter));
    return allowed;
}

OutputQueue::Status OutputQueue::WriteTo(int fd, Clock::time_point now) {
    while (!m_items.empty() && MsUntilReady(now) == 0) {
        Item& item = m_items.front();
        // The cut print stays at the front and holds back what is queued behind it. A vanishAfter
        // of 0 ends here before the first byte.
        if (item.print && m_pacing.vanishAfter && item.sent >= *m_pacing.vanishAfter)
            return Status::Vanish;
        const std::size_t allowed = Allowance(item);
        const ssize_t n = ::write(fd, item.bytes.data() + item.sent, allowed);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return Status::Ok;
            throw std::runtime_error(std::string("write to pty: ") + std::strerror(errno));
        }
        const auto written = static_cast<std::size_t>(n);
        item.sent += written;
        m_pending -= written;
        if (item.print && m_pacing.chunk > 0) {
            m_chunkSent += written;
            if (m_chunkSent >= m_pacing.chunk) {
                m_chunkSent = 0;
                m_nextChunk = now + std::chrono::milliseconds(m_pacing.pauseMs);
            }
        }
        if (item.print && m_pacing.vanishAfter && item.sent >= *m_pacing.vanishAfter)
            return Status::Vanish;
        if (item.sent == item.bytes.size()) {
            // Copied first, since pop_front destroys the item that the reference names.
            const bool print = item.print;
            m_items.pop_front();
            m_chunkSent = 0; // the next print starts a fresh chunk
            if (print && m_onPrintSent)
                m_onPrintSent();
        }
        if (written < allowed)
            return Status::Ok; // the line is full
    }
    return Status::Ok;
}
