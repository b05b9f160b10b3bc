/*
 * Runs the simulator as a single poll loop: bytes read from the client go to the recorder and then
 * to the adapter, and answers and prints come back through one output queue that the loop writes
 * to the line. Prints start from a signal, a timer or the adapter's callbacks, and Print decides
 * whether one may go out now. The callbacks run inside calls made from the loop and share the
 * queue and the print count with it. Construction opens the line and wires the callbacks, so Run
 * has only descriptors and deadlines to watch.
 */
#include "server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "base/signal_pipe.h"
#include "plot_screen.h"
#include "print_job.h"
#include "screen.h"
#include "screen_image.h"
#include "tcp_line.h"

namespace {

// Noise the line may carry between prints: any byte but an escape or a
// form feed, so it can never form a sequence or end a page.
std::vector<uint8_t> NoiseBytes(std::size_t count, uint32_t seed) {
    std::vector<uint8_t> out;
    // The generator's state depends on the seed alone, so a print number gives the same noise on
    // each run. A rejected byte is not replaced in place; the loop goes on until count bytes have
    // passed the filter.
    uint32_t state = seed * 747796405u + 2891336453u;
    while (out.size() < count) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const auto byte = static_cast<uint8_t>(state >> 24);
        if (byte != 0x1B && byte != 0x0C)
            out.push_back(byte);
    }
    return out;
}

// Noise on each side of a print, so 128 extra bytes a print in garbage mode.
constexpr std::size_t kNoiseBytes = 64;
// Prints are skipped while this much is still waiting for the client.
constexpr std::size_t kMaxPending = 256 * 1024;
constexpr int kDrainLimitMs = 5000;

} // namespace

// Only a reference to the options is kept, so they must outlive the server. The members are built
// in the order the header declares them, which puts the queue and the instrument before the
// adapter that uses both.
SimServer::SimServer(const SimOptions& options, StateBlock initialState)
    : m_options(options), m_recorder(options.recordFile),
      m_queue(Pacing{options.trickle, options.trickleMs, options.vanishAfter}),
      m_instrument(
          std::move(initialState), [this](const StateBlock& s) { SaveState(s); }, options.identity,
          [this](Instrument::Grab grab) { return Grab(grab); }),
      m_adapter(
          m_instrument,
          [this](std::vector<uint8_t> bytes) { m_queue.PushAnswer(std::move(bytes)); },
          [this] {
              // A talk-only instrument is left out here because its first print waits for the
              // OnListenOnly callback below.
              if (m_options.printOnConnect && !m_options.talkOnly)
                  Print();
          },
          options.verbose) {
    // The pty stays in a local pointer of its own type until the link is made, since SlavePath is
    // not part of the SimLine interface.
    if (options.tcp.empty()) {
        auto pty = std::make_unique<PtyPair>();
        if (!options.link.empty())
            m_link.emplace(options.link, pty->SlavePath());
        m_line = std::move(pty);
    } else {
        if (!options.link.empty())
            throw std::runtime_error("--link names a pty: it does not go with --tcp");
        m_line = std::make_unique<TcpLine>(options.tcp);
    }
    // Writes the starting state at once, so the output file exists before a client changes
    // anything; later changes arrive through the instrument's callback.
    SaveState(m_instrument.State());
    // As the controller, the instrument plots once a plotter appears on the
    // bus when it is to print on connecting.
    m_adapter.OnDeviceAddress([this](int address) {
        if (m_options.plotting == Plotting::Controller && m_options.printOnConnect &&
            address == kPlotterAddress)
            Print();
    });
    if (options.logSent)
        m_queue.OnPrintSent([this] {
            // Wall-clock time, so it can be compared with other programs' logs. The nanoseconds
            // are padded to nine digits: 5 s and 42 ns reads 5.000000042.
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            std::fprintf(stderr, "zorvik-sim: print %d sent at %lld.%09ld\n", ++m_printsSent,
                         static_cast<long long>(now.tv_sec), now.tv_nsec);
        });
    // A talk-only instrument prints once the adapter listens.
    m_adapter.OnListenOnly([this] {
        if (m_options.talkOnly && m_options.printOnConnect)
            Print();
    });
    // The first timed print comes one full period after construction. With a period of zero or
    // less m_nextPrint stays empty, which turns the timer off.
    if (options.printEvery > 0)
        m_nextPrint = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(options.printEvery));
}

void SimServer::SaveState(const StateBlock& state) const {
    if (!m_options.stateOutFile.empty())
        WriteSimFile(m_options.stateOutFile, state);
}

// Every check comes before the count goes up, so a skipped print uses up no number and the next
// one that passes follows on from the last.
void SimServer::Print() {
    if (m_queue.Pending() > kMaxPending) {
        std::fprintf(stderr, "zorvik-sim: print skipped, the client is not reading\n");
        return;
    }
    // A controller plot is still partway through its questions; starting another would mix two
    // chains of queries.
    if (m_instrument.AwaitingAnswer()) {
        std::fprintf(stderr, "zorvik-sim: plot skipped, the plotter has not answered\n");
        return;
    }
    if (m_options.talkOnly && !m_adapter.ListensOnly()) {
        std::fprintf(stderr, "zorvik-sim: print skipped, the adapter is not listening (it needs "
                             "++mode 0 and ++lon 1 for a talk-only instrument)\n");
        return;
    }
    if (m_options.plotting == Plotting::Controller && !m_adapter.ListensAt(kPlotterAddress)) {
        std::fprintf(stderr,
                     "zorvik-sim: plot skipped, no plotter listens at address %d (the adapter is "
                     "not in device mode there)\n",
                     kPlotterAddress);
        return;
    }
    ++m_printCount;
    if (m_options.plotting == Plotting::Controller) {
        AskPlotter(0);
        return;
    }
    QueuePrint(PrintOf(m_options, m_printCount));
}

// The two noise runs get different seeds from the same count: print 3 uses 6 and 7, print 4 uses 8
// and 9, so no two runs share a seed.
void SimServer::QueuePrint(std::vector<uint8_t> bytes) {
    if (m_options.garbage)
        m_queue.PushAnswer(NoiseBytes(kNoiseBytes, static_cast<uint32_t>(2 * m_printCount)));
    m_queue.PushPrint(std::move(bytes));
    if (m_options.garbage)
        m_queue.PushAnswer(NoiseBytes(kNoiseBytes, static_cast<uint32_t>(2 * m_printCount + 1)));
    if (m_options.verbose)
        std::fprintf(stderr, "zorvik-sim: print %d\n", m_printCount);
}

// A print or plot is put in the queue here and the returned answer is empty, while a screen image
// is not queued but returned as the answer itself. All three take their number from the same count
// as Print.
std::vector<uint8_t> SimServer::Grab(Instrument::Grab grab) {
    ++m_printCount;
    switch (grab) {
    case Instrument::Grab::Print:
        QueuePrint(
            PrintIn(m_options.language, m_printCount, {m_options.compress, m_options.planes}));
        return {};
    case Instrument::Grab::Plot:
        QueuePrint(PlotBytes(m_printCount));
        return {};
    case Instrument::Grab::ScreenImage:
        break;
    }
    if (m_options.verbose)
        std::fprintf(stderr, "zorvik-sim: screen image %d\n", m_printCount);
    return DefiniteBlock(BmpFile(DrawScreen(m_printCount)));
}

// Steps through the queries by calling itself from each answer's callback, without blocking the
// loop. With two queries it runs for 0, 1 and 2, and the last call finds no query left and plots.
// The plot goes straight to PushPrint, so garbage mode adds no noise to it.
void SimServer::AskPlotter(std::size_t query) {
    const std::vector<std::string>& queries = PlotterQueries();
    if (query == queries.size()) {
        m_queue.PushPrint(PrintOf(m_options, m_printCount));
        if (m_options.verbose)
            std::fprintf(stderr, "zorvik-sim: plot %d\n", m_printCount);
        return;
    }
    const std::string& text = queries[query];
    m_queue.PushAnswer({text.begin(), text.end()});
    // The callback runs after this call has returned, so it captures the index by value and looks
    // the text up again. The answer is only logged; its content does not change the plot.
    m_instrument.AwaitAnswer([this, query](const std::vector<uint8_t>& answer) {
        if (m_options.verbose)
            std::fprintf(stderr, "zorvik-sim: plotter answered %s with '%s'\n",
                         PlotterQueries()[query].c_str(),
                         std::string(answer.begin(), answer.end()).c_str());
        AskPlotter(query + 1);
    });
}

// Reads until the descriptor has nothing more, which needs it to be non-blocking. Each chunk is
// recorded before the adapter acts on it.
void SimServer::ReadClient() {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_line->Fd(), buffer, sizeof buffer);
        if (n > 0) {
            m_recorder.Append(buffer, static_cast<std::size_t>(n));
            m_adapter.Receive(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            m_line->ClientGone(); // a TCP client closed its connection
        return;                   // EAGAIN: all read
    }
}

void SimServer::Vanish() {
    // Wait (bounded) until the client has read everything sent so far, so
    // that the bytes before the cut are not lost with the hang-up.
    for (int waited = 0; waited < kDrainLimitMs; waited += 10) {
        // At most 500 rounds of 10 ms, about five seconds, in which the loop handles no signals or
        // input.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (m_line->Unread() == 0)
            break;
    }
    std::fprintf(stderr, "zorvik-sim: vanishing after %zu bytes of print %d\n",
                 *m_options.vanishAfter, m_printCount);
    m_line->Close();
}

int SimServer::Timeout(Clock::time_point now, bool lineFull) const {
    // A full line wakes the loop through POLLOUT, and a TCP line without a
    // client through its listener; otherwise the next chunk of a trickled
    // print is the other thing to wait for.
    int timeout = lineFull ? -1 : m_queue.MsUntilReady(now);
    if (m_nextPrint) {
        // Rounded up, so that 2.3 ms left waits 3 ms rather than waking early and spinning. An
        // overdue print gives 0, because a negative timeout would make poll wait without limit.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*m_nextPrint - now);
        const int ms = static_cast<int>(std::max<long long>(left.count(), 0));
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    return timeout;
}

int SimServer::Run(int signalFd) {
    for (;;) {
        const Clock::time_point now = Clock::now();
        // POLLOUT is asked for only when output is due now; an idle line is nearly always writable
        // and would wake the loop without pause.
        const int ready = m_queue.MsUntilReady(now);
        const int lineFd = m_line->Fd();
        // Until a TCP client comes, the listener is watched and the output
        // waits for it.
        pollfd fds[3] = {{lineFd, static_cast<short>(POLLIN | (ready == 0 ? POLLOUT : 0)), 0},
                         {signalFd, POLLIN, 0},
                         {m_line->WaitFd(), POLLIN, 0}};
        const int timeout = Timeout(now, ready == 0 || lineFd < 0);
        // An interrupted poll is no error: revents are still zero, so the pass goes on to the
        // timer and the queue.
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));

        if (fds[1].revents & POLLIN) {
            // Several signals may be waiting, so they are taken until none is left. A stop signal
            // returns at once, leaving queued output unsent.
            while (const int number = TakeSignal(signalFd)) {
                if (number == SIGUSR1)
                    Print();
                else
                    return 0;
            }
        }
        if (fds[2].revents & POLLIN)
            m_line->AcceptClient();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            ReadClient();
        if (m_nextPrint && Clock::now() >= *m_nextPrint) {
            Print();
            // Counting from the planned time keeps the timer from drifting: with a 1 s period, a
            // print due at 10.0 and made at 10.02 is followed by one at 11.0. After a stall until
            // 13.5 the next is due at 13.5, one late print instead of a burst.
            const auto period = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(m_options.printEvery));
            *m_nextPrint = std::max(*m_nextPrint + period, Clock::now());
        }
        // The descriptor is asked for again because accepting or reading may have changed it since
        // the poll.
        if (m_line->Fd() >= 0 &&
            m_queue.WriteTo(m_line->Fd(), Clock::now()) == OutputQueue::Status::Vanish) {
            Vanish();
            return 0;
        }
    }
}
