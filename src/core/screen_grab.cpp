/*
 * Identifies the instrument on an open port and fetches its screen, wording a grab that yields no
 * picture as a sentence for the user. IdentifyOnPort tries queries until one is answered and hands
 * the answer to MatchIdentity. RunProfileGrab collects a reply through RunGrabSession and passes
 * it to GrabPicture, which rules out empty, oversized and cut-short replies before GrabPayload
 * takes the picture's bytes.
 */
#include "core/screen_grab.h"

#include "capture/scpi_block.h"
#include "core/grab_session.h"
#include "link/adapter_lines.h"
#include "link/send_exchange.h"

namespace {

// Rounds to the nearest tenth and drops a zero tenth: 1000 gives "1 s", 1250 gives 13 tenths and
// so "1.3 s".
std::string Seconds(int ms) {
    const int tenths = (ms + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
           " s";
}

std::string Quoted(const std::vector<std::string>& commands) {
    std::string text;
    for (const std::string& command : commands)
        text += (text.empty() ? "\"" : " \"") + command + "\"";
    return text;
}

// Strips every trailing CR and LF, in either order, but keeps blanks.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

std::string NoAnswerText(const ProfileSet& set) {
    std::string queries;
    for (const std::string& query : IdentityQueries(set))
        queries += (queries.empty() ? "" : ", ") + query;
    return "The instrument answered none of " + queries + " within " +
           Seconds(static_cast<int>(kIdentifyWaitMs)) +
           " each: check that it is switched on and at the adapter's GPIB address.";
}

std::string ControllerProfileText(const InstrumentProfile& profile) {
    return "The " + profile.instrument + " (profile " + profile.name +
           ") prints or plots only as the bus controller, so it cannot be asked for its "
           "screen: switch the Plotter mode on and start the plot at the instrument.";
}

Identity IdentifyOnPort(CSerialPort& port, const ProfileSet& set) {
    SendAdapterLine(port, AdapterLine::AutoCrLf);
    ExchangeTiming timing;
    timing.firstByteMs = kIdentifyWaitMs;
    timing.quietMs = 200;
    timing.totalMs = 2 * kIdentifyWaitMs;
    Identity identity;
    for (const std::string& query : IdentityQueries(set)) {
        const std::string answer = WithoutLineEnd(ExchangeLine(port, query, timing));
        // An answer of nothing but line ends counts as none, so the next query is tried.
        if (answer.empty())
            continue;
        identity.query = query;
        identity.answer = answer;
        // The first answer ends the search even when no profile matches it; profile is then null
        // while query and answer are still reported. The pointer leads into set, which must
        // outlive the returned Identity.
        identity.profile = MatchIdentity(set, answer, query);
        break;
    }
    SendAdapterLine(port, AdapterLine::LocalCrLf);
    return identity;
}

tl::expected<GrabResult, std::string> RunProfileGrab(CSerialPort& port,
                                                     const InstrumentProfile& profile) {
    const std::vector<uint8_t> bytes = RunGrabSession(port, profile);
    // map runs only when there is a picture; a reason passes through unchanged.
    return GrabPicture(profile, bytes).map([&](std::vector<uint8_t> payload) {
        return GrabResult{std::move(payload), bytes.size()};
    });
}

tl::expected<std::vector<uint8_t>, std::string> GrabPicture(const InstrumentProfile& profile,
                                                            const std::vector<uint8_t>& reply) {
    if (reply.empty())
        return tl::unexpected("The instrument sent nothing within " + Seconds(profile.firstByteMs) +
                              " of " + Quoted(profile.grab) + " (profile " + profile.name + ").");
    if (reply.size() > kMaxGrabBytes)
        return tl::unexpected("The instrument sent more than " +
                              std::to_string(kMaxGrabBytes >> 20) +
                              " MiB, which no screen needs (profile " + profile.name + ").");
    if (profile.reply == ProfileReply::Block) {
        const ScpiBlock block = FindScpiBlock(reply);
        // A length still at zero means the header itself was cut off, so there are no byte counts
        // to report.
        if (block.state == BlockState::Incomplete && block.length == 0)
            return tl::unexpected(
                "The instrument's screen image stopped in its block header (profile " +
                profile.name + ").");
        // Bytes before block.offset are not counted: 5010 received with offset 10 and length 8000
        // reads "5000 of the 8000 bytes".
        if (block.state == BlockState::Incomplete)
            return tl::unexpected("The instrument's screen image stopped after " +
                                  std::to_string(reply.size() - block.offset) + " of the " +
                                  std::to_string(block.length) + " bytes it announced (profile " +
                                  profile.name + ").");
    }
    std::vector<uint8_t> payload = GrabPayload(profile, reply);
    // Only a block can end up here, since a print's payload is the reply already found non-empty.
    if (payload.empty())
        return tl::unexpected("The instrument's reply held no picture (profile " + profile.name +
                              ").");
    return payload;
}

std::vector<uint8_t> GrabPayload(const InstrumentProfile& profile,
                                 const std::vector<uint8_t>& reply) {
    if (profile.reply == ProfileReply::Print)
        return reply;
    const std::span<const uint8_t> payload = UnwrapScpiBlock(reply);
    // Copies the viewed bytes, so the result does not depend on reply staying alive.
    return {payload.begin(), payload.end()};
}
