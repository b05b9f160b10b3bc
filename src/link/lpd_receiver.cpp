/*
 * Runs the receiving side of an LPD exchange as a state machine over bytes that may be split
 * anywhere. Feed moves from Command to Subcommand, then through File or OpenData and FileEnd back
 * to Subcommand, until Finished. Partial lines stay in m_line and the open file's progress in
 * m_fileLeft between calls. Answers and results collect in m_reply and m_events, which the caller
 * fetches after feeding; PeerClosed must be called when the connection ends, since that can
 * complete a job.
 */
#include "link/lpd_receiver.h"

#include <algorithm>
#include <charconv>

#include "base/size_text.h"

namespace {

// Daemon commands (the first byte of the connection's first line).
constexpr uint8_t kPrintWaiting = 0x01;
constexpr uint8_t kReceiveJob = 0x02;
constexpr uint8_t kQueueStateShort = 0x03;
constexpr uint8_t kQueueStateLong = 0x04;
constexpr uint8_t kRemoveJobs = 0x05;
// Receive-job subcommands.
constexpr uint8_t kAbortJob = 0x01;
// The numbers overlap the daemon commands: 0x02 opens a job in State::Command but announces a
// control file afterwards, so Line chooses the handler by state.
constexpr uint8_t kControlFile = 0x02;
constexpr uint8_t kDataFile = 0x03;

// Built by count, because a "\0" literal would convert to an empty string and send nothing.
const std::string kAccept(1, '\0');
const std::string kRefuse(1, '\x01');

// Names from the peer are shown in the status only: printable characters,
// cut short.
constexpr std::size_t kMaxName = 64;
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Counts kept characters, so dropped ones do not use up the 64.
        if (out.size() == kMaxName)
            break;
        if (c >= 0x20 && c <= 0x7E)
            out += c;
    }
    return out;
}

std::string_view FirstWord(std::string_view text) {
    return text.substr(0, text.find_first_of(" \t"));
}

} // namespace

LpdReceiver::LpdReceiver(std::size_t maxJobBytes) : m_maxJobBytes(maxJobBytes) {}

void LpdReceiver::Feed(std::span<const uint8_t> bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && m_state != State::Finished) {
        const std::span<const uint8_t> rest = bytes.subspan(i);
        switch (m_state) {
        case State::File: {
            // Bytes past the file's end belong to the protocol. With 5 bytes due, "abc" leaves 2;
            // a following "de" plus a zero byte gives up 2 here, and the zero is left for FileEnd.
            const std::size_t take = std::min(m_fileLeft, rest.size());
            FileBytes(rest.first(take));
            m_fileLeft -= take;
            i += take;
            if (m_fileLeft == 0)
                EndFile();
            break;
        }
        case State::OpenData:
            Data(rest);
            // With no announced size there is no end to look for: everything up to the close is
            // data.
            i = bytes.size();
            break;
        case State::FileEnd:
            // The zero byte a sender puts after each file; a sender that
            // leaves it out goes on with its next line.
            m_state = State::Subcommand;
            if (rest[0] == 0)
                ++i;
            break;
        case State::Command:
        case State::Subcommand: {
            const uint8_t byte = rest[0];
            ++i;
            if (byte != '\n') {
                // Keeps a peer that never sends a newline from growing m_line without bound.
                if (m_line.size() == kMaxLine)
                    return Fail("an LPD command line longer than " + std::to_string(kMaxLine) +
                                " bytes");
                m_line += static_cast<char>(byte);
                break;
            }
            std::string line;
            // Empties m_line before the line is handled, so the next one starts clean whatever
            // state follows.
            line.swap(m_line);
            Line(line);
            break;
        }
        case State::Finished:
            break;
        }
    }
}

void LpdReceiver::Line(std::string_view line) {
    // Also guards line[0] below. The code is a raw byte, not a digit: "\x02lp" is code 2 with
    // operands "lp".
    if (line.empty())
        return Fail("an empty LPD command line");
    const auto code = static_cast<uint8_t>(line[0]);
    if (m_state == State::Command)
        DaemonCommand(code, line.substr(1));
    else
        Subcommand(code, line.substr(1));
}

void LpdReceiver::DaemonCommand(uint8_t code, std::string_view operands) {
    switch (code) {
    case kReceiveJob:
        // The queue name is kept for display but not checked, so a job for any queue is accepted.
        m_queue = Printable(FirstWord(operands));
        m_reply += kAccept;
        m_state = State::Subcommand;
        return;
    case kQueueStateShort:
    case kQueueStateLong:
        m_reply += "no entries\n";
        m_state = State::Finished;
        return;
    case kPrintWaiting:
    case kRemoveJobs:
        m_state = State::Finished;
        return;
    default:
        return Fail("not an LPD command");
    }
}

void LpdReceiver::Subcommand(uint8_t code, std::string_view operands) {
    switch (code) {
    case kAbortJob:
        // The job sent so far is withdrawn.
        m_events.push_back({Event::Kind::Refused, {}, "the sender withdrew the job"});
        return;
    case kControlFile:
    case kDataFile:
        return StartFile(code == kDataFile, operands);
    default:
        m_reply += kRefuse;
        return Fail("not an LPD job subcommand");
    }
}

void LpdReceiver::StartFile(bool data, std::string_view operands) {
    // Of "125 dfA001host" only "125" is used; the file name is ignored.
    const std::string_view count = FirstWord(operands);
    std::size_t size = 0;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), size);
    // On overflow from_chars leaves size at 0, so the error code has to be tested as well as the
    // value.
    const bool tooLarge = ec == std::errc::result_out_of_range ||
                          (ec == std::errc() && size > (data ? m_maxJobBytes : kMaxControlFile));
    // An oversized data file is refused before its bytes are sent, with an event that carries the
    // reason to the reader; an oversized control file falls through to Fail.
    if (tooLarge && data) {
        m_reply += kRefuse;
        m_events.push_back({Event::Kind::Refused,
                            {},
                            "a job of " + std::string(count) + " bytes is over the limit of " +
                                SizeText(m_maxJobBytes)});
        m_state = State::Finished;
        return;
    }
    // The empty test is needed because from_chars then returns a pointer equal to the end; the
    // pointer test catches "12x".
    if (count.empty() || end != count.data() + count.size() || tooLarge) {
        m_reply += kRefuse;
        return Fail("an LPD file size that is not a number or too large");
    }
    m_reply += kAccept;
    m_dataFile = data;
    // For a sized file m_fileSize stays the total while m_fileLeft counts down. For an open-ended
    // one both start at 0 and m_fileSize counts up in Data.
    m_fileSize = m_fileLeft = size;
    m_control.clear();
    if (size > 0)
        m_state = State::File;
    else if (data) // a sender that does not know the size sends until it closes
        m_state = State::OpenData;
    else
        EndFile();
}

void LpdReceiver::FileBytes(std::span<const uint8_t> bytes) {
    if (m_dataFile)
        Data(bytes);
    else
        m_control.append(bytes.begin(), bytes.end());
}

void LpdReceiver::Data(std::span<const uint8_t> bytes) {
    if (bytes.empty())
        return;
    // Sized files were checked against the limit in StartFile, so only open-ended data is counted
    // here. m_fileSize never exceeds m_maxJobBytes, which keeps the subtraction from wrapping.
    if (m_state == State::OpenData) {
        // What fits within the limit goes on; past it the job is refused.
        const std::size_t room = m_maxJobBytes - m_fileSize;
        if (bytes.size() > room) {
            // With a limit of 10 and 8 received, 5 more bytes leave room for 2. The inner call
            // gets exactly those 2, so it cannot recurse again.
            Data(bytes.first(room));
            m_events.push_back(
                {Event::Kind::Refused, {}, "a job over the limit of " + SizeText(m_maxJobBytes)});
            m_state = State::Finished;
            return;
        }
        m_fileSize += bytes.size();
    }
    // Extends the newest event rather than adding one per piece. Only the last is looked at, so
    // data never moves across a JobEnd.
    if (!m_events.empty() && m_events.back().kind == Event::Kind::Data) {
        auto& pending = m_events.back().bytes;
        pending.insert(pending.end(), bytes.begin(), bytes.end());
        return;
    }
    m_events.push_back({Event::Kind::Data, {bytes.begin(), bytes.end()}, {}});
}

void LpdReceiver::EndFile() {
    m_reply += kAccept;
    m_state = State::FileEnd;
    if (m_dataFile)
        m_events.push_back({Event::Kind::JobEnd, {}, {}});
    else
        ReadControlFile();
}

// Only the job's name and host are read, for the status; every other line
// (what to print, whom to mail, which files to remove) is ignored.
void LpdReceiver::ReadControlFile() {
    std::string_view rest = m_control;
    while (!rest.empty()) {
        // A last line without a newline is read too: npos is cut to the size, and the prefix
        // removal below is capped the same way.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty())
            continue;
        if (line[0] == 'J')
            m_jobName = Printable(line.substr(1));
        else if (line[0] == 'H')
            m_host = Printable(line.substr(1));
    }
    // The views in the loop point into m_control, so it may be emptied only now.
    m_control.clear();
}

void LpdReceiver::PeerClosed() {
    // Closing is the normal end of open-ended data, so no error is set. A sized data file with 400
    // of 1000 bytes due reports 600 of 1000 and still ends its job; an unfinished control file is
    // dropped.
    if (m_state == State::OpenData) {
        m_events.push_back({Event::Kind::JobEnd, {}, {}});
    } else if (m_state == State::File && m_dataFile) {
        // Saved as far as it came.
        m_error = "the sender closed the connection after " +
                  std::to_string(m_fileSize - m_fileLeft) + " of " + std::to_string(m_fileSize) +
                  " bytes";
        m_events.push_back({Event::Kind::JobEnd, {}, {}});
    }
    m_state = State::Finished;
}

// Queues neither reply nor event; callers that owe the sender a refusal add kRefuse first.
// Finished also makes Feed drop the rest of its input.
void LpdReceiver::Fail(std::string why) {
    m_error = std::move(why);
    m_state = State::Finished;
}

std::string LpdReceiver::TakeReply() {
    std::string reply;
    // The swap leaves m_reply empty, so no answer is handed out twice.
    reply.swap(m_reply);
    return reply;
}

std::vector<LpdReceiver::Event> LpdReceiver::TakeEvents() {
    std::vector<Event> events;
    // Data fed after this starts a new event, since the list is empty again.
    events.swap(m_events);
    return events;
}
