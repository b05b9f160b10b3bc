/*
 * Turns connections on the listening ports into a queue of events that the caller drains. Listen
 * opens the ports; each Service pass then accepts senders first, reads every job in hand, and
 * drops the jobs that are over. Bytes go from a job's line into its own collector, and finished
 * prints move from there into m_events, which TakeEvents empties. The job list and the event queue
 * are shared by these steps without a lock, and time enters only as the `now` passed to Service.
 */
#include "core/net_printer_jobs.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "base/size_text.h"
#include "link/serial_exception.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Whole seconds are shown as seconds, anything else in milliseconds: 30000 gives "30 s", 1500
// gives "1500 ms".
std::string Seconds(std::chrono::milliseconds span) {
    const auto ms = span.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

} // namespace

tl::expected<std::unique_ptr<NetPrinterJobs>, std::string>
NetPrinterJobs::Listen(const NetPrinterOptions& options) {
    // The constructor is private, so std::make_unique could not call it. Returning early on a
    // failed port destroys this object together with the listeners already opened.
    std::unique_ptr<NetPrinterJobs> jobs(new NetPrinterJobs(options));
    const std::pair<const std::string*, PrintProtocol> ports[] = {
        {&options.raw, PrintProtocol::Raw}, {&options.lpd, PrintProtocol::Lpd}};
    for (const auto& [address, protocol] : ports) {
        if (address->empty())
            continue;
        auto listener = PrintListener::Listen(*address, protocol);
        if (!listener)
            return tl::unexpected(listener.error());
        jobs->m_listeners.push_back(std::move(*listener));
    }
    if (jobs->m_listeners.empty())
        return tl::unexpected(std::string("No port to listen on: give a raw or an LPD port."));
    return jobs;
}

std::vector<std::string> NetPrinterJobs::ListeningLines() const {
    std::vector<std::string> lines;
    for (const auto& listener : m_listeners)
        lines.push_back(std::string("listening ") + ProtocolName(listener->Protocol()) + " " +
                        listener->Address());
    return lines;
}

std::vector<NetPrinterJobs::Port> NetPrinterJobs::Ports() const {
    std::vector<Port> ports;
    for (const auto& listener : m_listeners)
        ports.push_back({listener->Protocol(), listener->Address()});
    return ports;
}

// Service adds and erases jobs, so a list fetched before a pass may be out of date after it.
std::vector<int> NetPrinterJobs::Descriptors() const {
    std::vector<int> fds;
    for (const auto& listener : m_listeners)
        fds.push_back(listener->Descriptor());
    for (const auto& job : m_jobs)
        fds.push_back(job->connection.line->Descriptor());
    return fds;
}

// The earliest of all jobs' idle ends and collector completion times. With the last byte at 10 s,
// a 30 s limit and a print due at 12 s, the answer is 12 s. Empty when no job is in hand.
std::optional<NetPrinterJobs::Clock::time_point> NetPrinterJobs::NextDeadline() const {
    std::optional<Clock::time_point> next;
    auto consider = [&](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    for (const auto& job : m_jobs) {
        consider(job->lastByte + m_options.idleLimit);
        if (const auto complete = job->collector.CompleteAt())
            consider(*complete);
    }
    return next;
}

void NetPrinterJobs::Service(Clock::time_point now) {
    for (const auto& listener : m_listeners)
        AcceptFrom(*listener, now);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        Job& job = **it;
        // Reading comes before the idle test, so bytes that waited while the caller was late renew
        // lastByte and keep the job alive.
        bool goesOn = Read(job, now);
        if (goesOn && now - job.lastByte >= m_options.idleLimit) {
            if (job.received > 0)
                Note(Event::Kind::Failed, job.connection.peer,
                     "the job from " + job.connection.peer + " sent nothing for " +
                         Seconds(m_options.idleLimit) + ": ended as it came");
            End(job);
            goesOn = false;
        }
        if (goesOn) {
            // A print can also become complete by time alone, without new bytes, so completed
            // prints are collected again after the tick.
            job.collector.Tick(now);
            TakePrints(job);
            ++it;
        } else {
            it = m_jobs.erase(it);
        }
    }
}

void NetPrinterJobs::AcceptFrom(PrintListener& listener, Clock::time_point now) {
    for (;;) {
        // Tested anew for each sender: with a limit of 4 and 3 jobs in hand, the first is accepted
        // and the next refused. Jobs that end later in the same pass still count here.
        if (m_jobs.size() >= m_options.maxJobs) {
            const std::optional<std::string> peer = listener.Refuse();
            if (!peer)
                return;
            Note(Event::Kind::Refused, *peer,
                 "a job from " + *peer + " was refused: " + std::to_string(m_options.maxJobs) +
                     " jobs are arriving already");
            continue;
        }
        std::optional<PrintJobConnection> connection = listener.Accept(m_options.maxJobBytes);
        if (!connection)
            return;
        // lastByte starts at the time of acceptance, so a sender that connects and stays silent
        // also runs into the idle limit.
        auto job = std::make_unique<Job>(
            Job{std::move(*connection), PrintCollector(m_options.timing), 0, now});
        m_jobs.push_back(std::move(job));
    }
}

bool NetPrinterJobs::Read(Job& job, Clock::time_point now) {
    std::array<uint8_t, kReadChunk> chunk;
    const std::string& peer = job.connection.peer;
    bool arrived = false;
    try {
        for (;;) {
            const std::size_t got = job.connection.line->ReadAvailable(chunk);
            if (got == 0)
                break;
            job.received += got;
            // Exactly maxJobBytes is still accepted. The chunk that crosses the limit never
            // reaches the collector, and returning without End means no Print or JobEnded event
            // follows; prints queued in earlier passes stay queued.
            if (job.received > m_options.maxJobBytes) {
                Note(Event::Kind::Refused, peer,
                     "the job from " + peer + " is over the limit of " +
                         SizeText(m_options.maxJobBytes) + ": refused");
                job.collector.TakeInHand();
                return false;
            }
            job.collector.Arrived({chunk.data(), got}, now);
            job.lastByte = now;
            arrived = true;
        }
    } catch (const CSerialException& error) {
        if (error.m_dwError == EFBIG) {
            Note(Event::Kind::Refused, peer,
                 "the job from " + peer + " was refused: " + error.ReportText());
            return false;
        }
        // The sender closed (or broke off): the job ends with what came.
        if (arrived)
            NoteReceiving(job);
        // EIO counts as the ordinary close and adds no Failed event; other errors do, provided the
        // job brought bytes. Both go through End, so what arrived is kept.
        if (error.m_dwError != EIO && job.received > 0)
            Note(Event::Kind::Failed, peer,
                 "the job from " + peer + " broke off: " + error.ReportText());
        End(job);
        return false;
    }
    // One Receiving event covers all reads of this pass, and it is queued before the prints those
    // reads completed.
    if (arrived)
        NoteReceiving(job);
    TakePrints(job);
    return true;
}

void NetPrinterJobs::NoteReceiving(const Job& job) {
    m_events.push_back({.kind = Event::Kind::Receiving,
                        .peer = job.connection.peer,
                        .inHand = job.collector.InHand().size(),
                        .ended = job.collector.Ended()});
}

void NetPrinterJobs::TakePrints(Job& job) {
    while (job.collector.HasCompleted())
        m_events.push_back({.kind = Event::Kind::Print,
                            .peer = job.connection.peer,
                            .bytes = job.collector.TakeCompleted()});
}

// Queues completed prints, then the unfinished rest as a last print, then JobEnded. The job stays
// in m_jobs; removing it is left to the caller, which lets EndAll loop over the list safely.
void NetPrinterJobs::End(Job& job) {
    TakePrints(job);
    std::vector<uint8_t> rest = job.collector.TakeInHand();
    if (!rest.empty())
        m_events.push_back(
            {.kind = Event::Kind::Print, .peer = job.connection.peer, .bytes = std::move(rest)});
    // A connection that brought no bytes is no job.
    if (job.received > 0)
        m_events.push_back({.kind = Event::Kind::JobEnded, .peer = job.connection.peer});
}

void NetPrinterJobs::EndAll() {
    for (const auto& job : m_jobs)
        End(*job);
    m_jobs.clear();
}

// The swap leaves the queue empty, so each event is handed out once.
std::vector<NetPrinterJobs::Event> NetPrinterJobs::TakeEvents() {
    std::vector<Event> events;
    events.swap(m_events);
    return events;
}
