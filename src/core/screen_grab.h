#pragma once

#include <cstdint>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "core/profiles.h"

class CSerialPort;

// Identify Instrument and Get Screen on an open port: the identity queries
// tried in turn, and a profile's commands sent with its reply collected.
// Port failures raise CSerialException.

// How long an identity query waits for its answer.
inline constexpr unsigned kIdentifyWaitMs = 1000;

struct Identity {
    std::string query;                          // the query that was answered, empty when none was
    std::string answer;                         // the answer, without its line end
    const InstrumentProfile* profile = nullptr; // the profile that matches it
};

// Why no identity came: the queries tried, and what to check.
std::string NoAnswerText(const ProfileSet& set);

// Sends the identity queries (IdentityQueries) one after another, each
// waiting kIdentifyWaitMs, until one is answered, and matches the answer.
Identity IdentifyOnPort(CSerialPort& port, const ProfileSet& set);

// A grab reply larger than this is refused: no screen comes near it.
inline constexpr std::size_t kMaxGrabBytes = 64u << 20;

// Why Get Screen cannot run a profile whose instrument prints or plots only
// as the bus controller.
std::string ControllerProfileText(const InstrumentProfile& profile);

struct GrabResult {
    std::vector<uint8_t> payload; // the print, or the image file of a block reply
    std::size_t received = 0;     // bytes read, a block's header included
};

// Runs a talker profile to its end on the open port (RunGrabSession): its
// "before" commands, its "grab" commands, whose reply is collected until it
// has ended (a block whole, a print quiet for the profile's quiet time) or
// nothing came within its first-byte time, and its "after" commands.
// "after" always follows "before": also when the grab failed, timed out or
// the port failed in it (that failure is raised once "after" has been
// tried). Gives the picture, or why the reply holds none (GrabPicture).
tl::expected<GrabResult, std::string> RunProfileGrab(CSerialPort& port,
                                                     const InstrumentProfile& profile);

// The picture's bytes in a reply (GrabPayload), or why it holds none:
// nothing came, too much came, or a block stopped short or was empty.
tl::expected<std::vector<uint8_t>, std::string> GrabPicture(const InstrumentProfile& profile,
                                                            const std::vector<uint8_t>& reply);
// The picture's bytes in a reply: a block's payload, a print as it is.
std::vector<uint8_t> GrabPayload(const InstrumentProfile& profile,
                                 const std::vector<uint8_t>& reply);
