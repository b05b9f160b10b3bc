/*
 * Presents the data files inside an LPD exchange as a plain byte stream. When no job bytes are
 * left over, a read takes one chunk from the connection, feeds it to the receiver, sends the reply
 * and sorts the events into m_job, m_refused and m_over. Give then hands out m_job piece by piece.
 */
#include "link/lpd_job_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>

#include "link/serial_exception.h"

LpdJobLine::LpdJobLine(std::unique_ptr<Line> connection, std::size_t maxJobBytes)
    : m_connection(std::move(connection)), m_receiver(maxJobBytes) {}

std::size_t LpdJobLine::ReadAvailable(std::span<uint8_t> into) {
    if (m_job.empty() && !m_over)
        Receive();
    if (!m_job.empty())
        return Give(into);
    // A refusal sets m_over too, so it is tested first; otherwise the reason would be lost behind
    // EIO.
    if (!m_refused.empty())
        throw CSerialException(EFBIG, m_refused);
    if (m_over)
        ThrowSerialException(EIO); // the exchange is over: as a hung-up line
    // Nothing arrived, or only protocol lines and control file bytes did.
    return 0;
}

std::size_t LpdJobLine::ReadArriving(std::span<uint8_t> into, Deadline until,
                                     std::chrono::milliseconds gap) {
    std::size_t got = 0;
    for (;;) {
        got += ReadAvailable(into.subspan(got));
        if (got == into.size() || (got > 0 && gap.count() == 0))
            return got;
        const Deadline now = LineClock::now();
        const Deadline end = got > 0 ? std::min(until, now + gap) : until;
        if (now >= end)
            return got;
        pollfd pfd{Descriptor(), POLLIN, 0};
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        // The cap of 1000 ms lets a far deadline, even kNoDeadline, fit poll's int.
        if (::poll(&pfd, 1, static_cast<int>(std::min<long long>(ms, 1000))) < 0 && errno != EINTR)
            ThrowSerialException();
    }
}

void LpdJobLine::Receive() {
    std::array<uint8_t, 65536> chunk;
    std::size_t got = 0;
    try {
        got = m_connection->ReadAvailable(chunk);
    } catch (const CSerialException&) {
        // The sender closed: a data file it cut short is kept as it came.
        m_receiver.PeerClosed();
        TakeEvents();
        m_over = true;
        return;
    }
    m_receiver.Feed({chunk.data(), got});
    const std::string reply = m_receiver.TakeReply();
    // The limit serves as stall time and as deadline, so a sender taking the reply byte by byte
    // cannot stretch the write.
    if (!reply.empty())
        m_connection->Write({reinterpret_cast<const uint8_t*>(reply.data()), reply.size()},
                            {kReplyLimit, LineClock::now() + kReplyLimit});
    TakeEvents();
    // A withdrawn job sets m_over in TakeEvents while the receiver is not finished, so the flag
    // must not be overwritten.
    m_over = m_over || m_receiver.Finished();
}

void LpdJobLine::TakeEvents() {
    for (LpdReceiver::Event& event : m_receiver.TakeEvents()) {
        switch (event.kind) {
        case LpdReceiver::Event::Kind::Data:
            m_job.insert(m_job.end(), event.bytes.begin(), event.bytes.end());
            break;
        case LpdReceiver::Event::Kind::JobEnd:
            break;
        case LpdReceiver::Event::Kind::Refused:
            // Nothing more of a refused job is handed on.
            m_job.clear();
            // Goes with the clear: a position beyond the size would make the subtraction in Give
            // wrap.
            m_given = 0;
            m_refused = event.text;
            m_over = true;
            break;
        }
    }
}

std::size_t LpdJobLine::Give(std::span<uint8_t> into) {
    const std::size_t n = std::min(into.size(), m_job.size() - m_given);
    std::copy_n(m_job.begin() + static_cast<std::ptrdiff_t>(m_given), n, into.begin());
    m_given += n;
    // With 10 bytes held and room for 4, calls give 4, 4 and 2; the last empties m_job, which lets
    // ReadAvailable receive again.
    if (m_given == m_job.size()) {
        m_job.clear();
        m_given = 0;
    }
    return n;
}
