// libFuzzer target: the LPD receiver on arbitrary bytes from a peer, in
// runs of whatever size the network gives (the first byte picks it). Fed
// whole or in pieces it must give the same replies, the same data and the
// same job ends, never hand on more data than the limit allows for one
// job, never take bytes after it has finished, and its names for the status
// hold printable characters only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/lpd_receiver.h"

namespace {

constexpr std::size_t kLimit = 4096;

struct Outcome {
    std::string reply;
    std::string events; // data bytes, 'E' after a job's end, 'R' for a refusal
    bool finished = false;
};

bool Printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

Outcome Run(const uint8_t* data, std::size_t size, std::size_t run) {
    LpdReceiver receiver(kLimit);
    Outcome outcome;
    std::size_t jobBytes = 0;
    auto collect = [&] {
        outcome.reply += receiver.TakeReply();
        for (const LpdReceiver::Event& event : receiver.TakeEvents()) {
            switch (event.kind) {
            case LpdReceiver::Event::Kind::Data:
                if (event.bytes.empty())
                    std::abort();
                jobBytes += event.bytes.size();
                if (jobBytes > kLimit)
                    std::abort();
                outcome.events.append(event.bytes.begin(), event.bytes.end());
                break;
            case LpdReceiver::Event::Kind::JobEnd:
                jobBytes = 0;
                outcome.events += "\nE";
                break;
            case LpdReceiver::Event::Kind::Refused:
                jobBytes = 0;
                outcome.events += "\nR";
                break;
            }
        }
    };
    for (std::size_t at = 0; at < size; at += run) {
        receiver.Feed({data + at, std::min(run, size - at)});
        collect();
    }
    outcome.finished = receiver.Finished();
    receiver.PeerClosed();
    collect();
    if (!Printable(receiver.Queue()) || !Printable(receiver.JobName()) ||
        !Printable(receiver.Host()))
        std::abort();
    // Nothing is taken once the exchange is over.
    receiver.Feed({data, size});
    if (!receiver.TakeReply().empty() || !receiver.TakeEvents().empty())
        std::abort();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t run = std::size_t{data[0]} + 1;
    const Outcome whole = Run(data + 1, size - 1, size);
    const Outcome pieces = Run(data + 1, size - 1, run);
    if (whole.reply != pieces.reply || whole.events != pieces.events ||
        whole.finished != pieces.finished)
        std::abort();
    return 0;
}
