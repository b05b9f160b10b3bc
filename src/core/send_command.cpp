#include <algorithm>

#include "capture/print_tracker.h"
#include "core/zorvik_app.h"

namespace {

// A line below the answer when a print came in during the exchange.
std::string PrintNote(std::size_t bytes, bool kept) {
    return "(a print came in meanwhile: " + std::to_string(bytes) + " bytes, " +
           (kept ? "kept for the capture)" : "not captured: Comm is off)");
}

} // namespace

std::string CZorvikApp::SendCommandLine(std::string_view text, const ExchangeTiming& timing) {
    const bool capturing = m_mode == LinkMode::Capture || m_mode == LinkMode::Plotter;
    // The tracker reads the stream from the start of the dump that may be
    // arriving, so that it knows where that dump stands.
    PrintTracker tracker;
    if (capturing)
        tracker.Feed(m_Capture);
    std::size_t printBytes = 0;
    const ExchangeReader reader = [&](std::span<const uint8_t> bytes) {
        const std::size_t runStart = tracker.Fed();
        tracker.Feed(bytes);
        if (capturing && !bytes.empty()) {
            AppendCapture(bytes);
            m_nIdle = 0; // bytes came: the dump has not ended
        }
        ExchangeRun run;
        run.printGoesOn = tracker.InPrint();
        run.answerFrom =
            run.printGoesOn ? bytes.size()
                            : std::clamp(tracker.ControlsEnd(), runStart, tracker.Fed()) - runStart;
        printBytes += run.answerFrom;
        return run;
    };
    std::string shown = RunSendExchange(m_Port, m_settings.m_strPort, text, timing, reader);
    if (printBytes == 0)
        return shown;
    if (!shown.ends_with('\n'))
        shown += '\n';
    return shown + PrintNote(printBytes, capturing);
}
