#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The printer's side of one LPD connection (the line printer daemon
// protocol of RFC 1179), as a state machine over the bytes the peer sends:
// no sockets and no clock, so the caller owns the connection and its time
// limits. It accepts a print job for any queue name ("receive a printer
// job"): acknowledges the command and each file as the protocol asks, and
// hands on the bytes of each data file, which are the print. The control
// file is read for the job's name and host only; nothing in it is obeyed,
// and no name the peer sends is used as a path.
//
// The other daemon commands are answered as a printer with an empty queue
// answers them: a queue state is "no entries", printing and removing jobs
// do nothing.
class LpdReceiver {
public:
    // What the connection brought, in order.
    struct Event {
        enum class Kind : uint8_t {
            Data,    // bytes of a data file
            JobEnd,  // a data file is complete: the bytes before are one job
            Refused, // a data file was refused (too large); text says why
        };
        Kind kind;
        std::vector<uint8_t> bytes; // Data
        std::string text;           // Refused
    };

    // Data files larger than maxJobBytes are refused before their first byte.
    explicit LpdReceiver(std::size_t maxJobBytes);

    // Reads the next bytes from the peer.
    void Feed(std::span<const uint8_t> bytes);
    // The peer closed its side. A data file it cut off ends its job with
    // the bytes that came.
    void PeerClosed();

    // What to send the peer now (acknowledgements, a queue state), taken.
    std::string TakeReply();
    // What happened since the last call, taken.
    std::vector<Event> TakeEvents();
    // The exchange is over: the connection is to be closed once the reply
    // has gone. Error() says why when it failed.
    bool Finished() const { return m_state == State::Finished; }
    const std::string& Error() const { return m_error; }

    // The queue the peer named, and the job's name and host from its
    // control file (printable characters only, cut short), for the status.
    const std::string& Queue() const { return m_queue; }
    const std::string& JobName() const { return m_jobName; }
    const std::string& Host() const { return m_host; }

    // Command lines and control files longer than these end the exchange.
    static constexpr std::size_t kMaxLine = 1024;
    static constexpr std::size_t kMaxControlFile = 64 * 1024;

private:
    enum class State : uint8_t {
        Command,    // the daemon command line
        Subcommand, // a receive-job subcommand line
        File,       // a control or data file's bytes
        FileEnd,    // the zero byte after a file
        OpenData,   // a data file of unknown length, until the peer closes
        Finished,
    };

    void Line(std::string_view line);
    void DaemonCommand(uint8_t code, std::string_view operands);
    void Subcommand(uint8_t code, std::string_view operands);
    void StartFile(bool data, std::string_view operands);
    void FileBytes(std::span<const uint8_t> bytes);
    void EndFile();
    void ReadControlFile();
    void Data(std::span<const uint8_t> bytes);
    void Fail(std::string why);

    const std::size_t m_maxJobBytes;
    State m_state = State::Command;
    std::string m_line;
    std::string m_reply;
    std::vector<Event> m_events;
    std::string m_error;
    // The file being received: a data file (or the control file), and the
    // bytes still to come.
    bool m_dataFile = false;
    std::size_t m_fileLeft = 0;
    std::size_t m_fileSize = 0;
    std::string m_control;
    std::string m_queue;
    std::string m_jobName;
    std::string m_host;
};
