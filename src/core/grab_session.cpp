#include "core/grab_session.h"

#include <algorithm>
#include <array>
#include <exception>

#include "capture/scpi_block.h"
#include "core/screen_grab.h"
#include "link/adapter_lines.h"
#include "link/send_exchange.h"
#include "link/serial_port.h"

namespace {

using Ms = std::chrono::milliseconds;

// A command that is not answered: written, with no wait for a reply.
void SendCommand(CSerialPort& port, const std::string& command) {
    ExchangeTiming timing;
    timing.firstByteMs = 0;
    ExchangeLine(port, command, timing);
}

void SendCommands(CSerialPort& port, const std::vector<std::string>& commands) {
    for (const std::string& command : commands)
        SendCommand(port, command);
}

} // namespace

GrabSession::GrabSession(CSerialPort& port, const InstrumentProfile& profile)
    : m_port(port), m_profile(profile) {}

void GrabSession::Begin(Clock::time_point now) {
    SendAdapterLine(m_port, AdapterLine::EotDisable);
    SendAdapterLine(m_port, AdapterLine::AutoCrLf);
    // From the first command on, the instrument may be held: "after" is due.
    m_begun = true;
    SendCommands(m_port, m_profile.before);
    SendCommands(m_port, m_profile.grab);
    m_sent = std::max(now, Clock::now());
    m_lastByte = m_sent;
}

void GrabSession::Take(std::span<const uint8_t> bytes, Clock::time_point now) {
    if (bytes.empty())
        return;
    // One byte beyond the limit is kept, so that the reason can tell a
    // reply that was too large from one that just fitted.
    const std::size_t room = kMaxGrabBytes + 1 - std::min(m_reply.size(), kMaxGrabBytes + 1);
    const auto kept = bytes.first(std::min(room, bytes.size()));
    m_reply.insert(m_reply.end(), kept.begin(), kept.end());
    m_lastByte = now;
}

bool GrabSession::BlockWhole() const {
    return m_profile.reply == ProfileReply::Block &&
           FindScpiBlock(m_reply).state == BlockState::Complete;
}

GrabSession::Clock::time_point GrabSession::Deadline() const {
    const Clock::time_point quietEnd =
        m_reply.empty() ? m_sent + Ms(m_profile.firstByteMs) : m_lastByte + Ms(m_profile.quietMs);
    return std::min(quietEnd, m_sent + kTotalLimit);
}

bool GrabSession::Ended(Clock::time_point now) const {
    return m_reply.size() > kMaxGrabBytes || BlockWhole() || now >= Deadline();
}

void GrabSession::GiveBack() {
    if (!m_begun || m_givenBack)
        return;
    m_givenBack = true;
    SendCommands(m_port, m_profile.after);
    SendAdapterLine(m_port, AdapterLine::LocalCrLf);
}

void GrabSession::GiveBackQuietly() noexcept {
    try {
        GiveBack();
    } catch (...) {
    }
}

std::vector<uint8_t> RunGrabSession(CSerialPort& port, const InstrumentProfile& profile) {
    GrabSession session(port, profile);
    try {
        session.Begin();
        std::array<uint8_t, 4096> chunk;
        while (!session.Ended()) {
            const std::size_t got =
                port.ReadArriving(chunk.data(), chunk.size(), session.Deadline());
            session.Take({chunk.data(), got});
        }
    } catch (...) {
        // The instrument is never left held: "after" is tried still, and
        // the grab's own failure is the one reported.
        session.GiveBackQuietly();
        throw;
    }
    session.GiveBack();
    return session.Reply();
}
