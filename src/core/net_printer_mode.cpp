// The network printer mode in the program: instruments on the LAN print to
// it over raw TCP or LPD, and each print is shown and saved as a dump is.
// The ports and the jobs are read on the poll timer, never waiting, so the
// window stays live while jobs arrive.
#include <chrono>
#include <string>

#include "base/exception.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"

namespace {

// Events speak of "the job from ...": the status and the warning pane
// begin with a capital.
std::string Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// "31 kB" (of 1000 bytes), or "620 bytes" below one.
std::string ReceivedText(std::size_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    return std::to_string((bytes + 500) / 1000) + " kB";
}

} // namespace

void CZorvikApp::OnNetPrinter() {
    if (m_mode == LinkMode::NetPrinter) {
        EndPolling();
        return;
    }
    EndPolling();
    NetPrinterOptions options;
    options.raw = m_settings.m_strNetPrinterRaw;
    options.lpd = m_settings.m_strNetPrinterLpd;
    options.timing = {std::chrono::milliseconds(m_settings.m_nEndSettleMs),
                      std::chrono::seconds(m_settings.m_nQuietSeconds)};
    auto jobs = NetPrinterJobs::Listen(options);
    if (!jobs)
        throw CMessageException(jobs.error());
    m_NetPrinter = std::move(*jobs);
    m_Capture.clear();
    m_nDecoded = 0;
    m_nTimer = m_pHost ? m_pHost->StartTimer(kFramedPollPeriodMs) : 0;
    m_mode = LinkMode::NetPrinter;
    m_tModeOn = std::chrono::steady_clock::now();
    m_bReceivedInMode = false;
}

std::vector<NetPrinterJobs::Port> CZorvikApp::NetPrinterPorts() const {
    return m_NetPrinter ? m_NetPrinter->Ports() : std::vector<NetPrinterJobs::Port>{};
}

void CZorvikApp::PollNetPrinter() {
    if (!m_NetPrinter)
        return;
    m_NetPrinter->Service(NetPrinterJobs::Clock::now());
    TakeNetPrinterEvents();
}

// What the jobs brought: each whole print is decoded, shown and saved as a
// dump, named by its sender; what went wrong with a job is said where it
// stays visible.
void CZorvikApp::TakeNetPrinterEvents() {
    for (NetPrinterJobs::Event& event : m_NetPrinter->TakeEvents()) {
        switch (event.kind) {
        case NetPrinterJobs::Event::Kind::Receiving:
            m_bReceivedInMode = true;
            if (m_pHost)
                m_pHost->SetStatusText("Receiving from " + event.peer + ": " +
                                       ReceivedText(event.inHand));
            break;
        case NetPrinterJobs::Event::Kind::Print:
            TakeWholePrint(std::move(event.bytes), event.peer);
            break;
        case NetPrinterJobs::Event::Kind::Refused:
        case NetPrinterJobs::Event::Kind::Failed:
            if (m_pHost)
                m_pHost->ReportWarning(Sentence(event.text));
            break;
        case NetPrinterJobs::Event::Kind::JobEnded:
            break;
        }
    }
}

// Ends every job under way, saving what each brought, and closes the
// ports.
void CZorvikApp::EndNetPrinter() {
    if (m_pHost)
        m_pHost->KillTimer(m_nTimer);
    m_nTimer = 0;
    if (m_NetPrinter) {
        m_NetPrinter->EndAll();
        TakeNetPrinterEvents();
        m_NetPrinter.reset();
    }
    ReportFinishedSaves(true);
    if (m_pHost)
        m_pHost->DumpArrivalEnded();
}
