#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "capture/print_collector.h"
#include "link/print_listener.h"

// Where and how a network printer takes jobs.
struct NetPrinterOptions {
    std::string raw = "0.0.0.0:9100"; // empty: no raw port
    std::string lpd{};                // empty: no LPD port
    std::size_t maxJobBytes = std::size_t{64} << 20;
    std::chrono::milliseconds idleLimit{30000}; // without a byte, a job ends
    std::size_t maxJobs = 4;                    // at once; one more is refused
    CollectorTiming timing{};
};

// The network printer: the listening ports and the jobs arriving on them,
// at most maxJobs at once, each kept apart from the others. A job's bytes
// are framed into prints as a capture's are; when the sender closes, or
// sends nothing for the idle limit, the job ends and what it brought is
// complete. A job over the size limit is refused and dropped. Nothing from
// the network is run or written anywhere: the prints are handed on as
// bytes. No clock of its own and no waiting: the caller watches the
// descriptors, calls Service when one is ready or the next deadline has
// come, and takes what happened.
class NetPrinterJobs {
public:
    using Clock = PrintCollector::Clock;

    // Listens on the ports the options name (at least one); the error says
    // which port could not be listened on and why.
    static tl::expected<std::unique_ptr<NetPrinterJobs>, std::string>
    Listen(const NetPrinterOptions& options);

    // "listening raw 127.0.0.1:9100", then "listening lpd ...": the ports,
    // with the address as given.
    std::vector<std::string> ListeningLines() const;
    // The ports listened on, each with its address as given and the port it
    // got ("127.0.0.1:9100").
    struct Port {
        PrintProtocol protocol;
        std::string address;
    };
    std::vector<Port> Ports() const;
    // The descriptors to watch for reading: the ports and the jobs.
    std::vector<int> Descriptors() const;
    // When Service must run at the latest, for a job's settle or idle time.
    std::optional<Clock::time_point> NextDeadline() const;
    // The jobs under way.
    std::size_t JobsInHand() const { return m_jobs.size(); }

    // Takes the senders that wait, reads what arrived, and ends the jobs
    // whose time is up.
    void Service(Clock::time_point now);

    // What happened, in order.
    struct Event {
        enum class Kind : uint8_t {
            Receiving, // bytes arrived: the print in hand has `bytes` bytes so far
            Print,     // a whole print of a job
            Refused,   // a job or a connection was refused; text says why
            Failed,    // a job ended early; text says why (its bytes are kept)
            JobEnded,  // a job that brought bytes is over (its prints came before)
        };
        Kind kind;
        std::string peer{};
        std::vector<uint8_t> bytes{}; // Print
        std::string text{};           // Refused, Failed
        std::size_t inHand = 0;       // Receiving: the bytes of the print in hand
        bool ended = false;           // Receiving: its end was seen, it settles
    };
    std::vector<Event> TakeEvents();

    // Ends every job, handing on what each brought (the program is leaving
    // the mode).
    void EndAll();

private:
    struct Job {
        PrintJobConnection connection;
        PrintCollector collector;
        std::size_t received = 0;
        Clock::time_point lastByte;
    };

    explicit NetPrinterJobs(const NetPrinterOptions& options) : m_options(options) {}
    void AcceptFrom(PrintListener& listener, Clock::time_point now);
    // Reads what the job's line has; false when the job is over.
    bool Read(Job& job, Clock::time_point now);
    void TakePrints(Job& job);
    void NoteReceiving(const Job& job);
    void End(Job& job);
    void Note(Event::Kind kind, const std::string& peer, std::string text) {
        m_events.push_back({.kind = kind, .peer = peer, .text = std::move(text)});
    }

    NetPrinterOptions m_options;
    std::vector<std::unique_ptr<PrintListener>> m_listeners;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::vector<Event> m_events;
};
