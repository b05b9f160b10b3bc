#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "link/line.h"
#include "link/lpd_receiver.h"

// An LPD connection as a line of print bytes: what reads give is the data
// file of the job, while the exchange around it (the command, the control
// file, the acknowledgements) is answered on the way by an LpdReceiver. A
// job refused for its size raises with the reason; once the exchange is
// over and its bytes are read, the line reads as hung up, as a raw
// connection does when the sender closes.
class LpdJobLine final : public Line {
public:
    // How long an acknowledgement may take to go out.
    static constexpr std::chrono::milliseconds kReplyLimit{5000};

    LpdJobLine(std::unique_ptr<Line> connection, std::size_t maxJobBytes);

    int Descriptor() const override { return m_connection->Descriptor(); }
    std::size_t ReadAvailable(std::span<uint8_t> into) override;
    std::size_t ReadArriving(std::span<uint8_t> into, Deadline until,
                             std::chrono::milliseconds gap) override;
    // The sender is not written to but to answer it: writes go to the
    // connection as they are.
    void Write(std::span<const uint8_t> bytes, const WriteLimit& limit) override {
        m_connection->Write(bytes, limit);
    }
    void Drain(const WriteLimit& limit) override { m_connection->Drain(limit); }
    void WatchStop(int fd) override { m_connection->WatchStop(fd); }

private:
    // Reads from the connection once, answers, and keeps the job's bytes.
    void Receive();
    void TakeEvents();
    std::size_t Give(std::span<uint8_t> into);

    std::unique_ptr<Line> m_connection;
    LpdReceiver m_receiver;
    std::vector<uint8_t> m_job; // received; read up to m_given
    std::size_t m_given = 0;
    std::string m_refused; // why the job was refused, once it was
    bool m_over = false;
};
