#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "core/profiles.h"

class CSerialPort;

// One Get Screen on an open port, in steps, so that whoever drives it can
// go on with other work while the instrument sends: Begin sends the
// adapter's set-up, the profile's "before" commands and its "grab"
// commands; the driver reads the port and hands every run of bytes to
// Take; Ended says when the reply is whole (a block that has all its
// bytes, a print quiet for the profile's quiet time) or when nothing came
// within the profile's first-byte time; GiveBack sends the "after"
// commands and gives the instrument back to its front panel. Port failures
// raise CSerialException; a driver that meets one after Begin still calls
// GiveBack, so the instrument is never left held.
class GrabSession {
public:
    using Clock = std::chrono::steady_clock;

    // The whole grab is cut off here, however the instrument goes on.
    static constexpr std::chrono::minutes kTotalLimit{30};

    GrabSession(CSerialPort& port, const InstrumentProfile& profile);

    // "++eot_enable 0" and "++auto 1" (the adapter reads the instrument's
    // replies), the "before" commands, then the "grab" commands; the reply
    // to the last one is what Take collects.
    void Begin(Clock::time_point now = Clock::now());
    // Bytes read from the port since the last call, at `now`.
    void Take(std::span<const uint8_t> bytes, Clock::time_point now = Clock::now());
    // Whether the reply has ended (or never began) by `now`.
    bool Ended(Clock::time_point now = Clock::now()) const;
    // When Ended turns true if no byte comes before then.
    Clock::time_point Deadline() const;
    // The "after" commands and "++loc". Nothing when Begin sent nothing to
    // the instrument; once only.
    void GiveBack();
    // GiveBack for a grab that has failed already: a second failure on the
    // way is not raised (the first is the one to report).
    void GiveBackQuietly() noexcept;

    const InstrumentProfile& Profile() const { return m_profile; }
    const std::vector<uint8_t>& Reply() const { return m_reply; }
    // The reply is a print that is shown as it comes (a block is whole
    // only at its end).
    bool ShowsAsItComes() const { return m_profile.reply == ProfileReply::Print; }

private:
    bool BlockWhole() const;

    CSerialPort& m_port;
    InstrumentProfile m_profile;
    std::vector<uint8_t> m_reply;
    Clock::time_point m_sent{};
    Clock::time_point m_lastByte{};
    bool m_begun = false;
    bool m_givenBack = false;
};

// Runs a grab to its end on the open port, waiting for the reply: Begin,
// the reply read until Ended, GiveBack (also when the grab failed on the
// way). Returns the reply.
std::vector<uint8_t> RunGrabSession(CSerialPort& port, const InstrumentProfile& profile);
