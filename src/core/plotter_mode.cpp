#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "capture/languages.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "link/adapter_address.h"
#include "link/adapter_lines.h"

// The Plotter mode: the adapter leaves the bus controller's seat and
// listens as a plotter at the plotter address, for instruments that are
// the controller when they plot. They ask the plotter questions first (OI,
// OP, OS, ...) and wait for the answers, so the port is polled often and
// every question is answered as a 7470A answers it; what they draw is
// collected, decoded and saved as in the capture.

// Device mode at the plotter address; answers go out ending in CR LF with
// EOI, as a 7470A ends them, whatever an earlier state transfer left set.
void CZorvikApp::OnPlotter() {
    if (m_mode == LinkMode::Plotter) {
        EndPolling();
        return;
    }
    StartPolling(PlotterSeatLines(), kPlotterPollPeriodMs, LinkMode::Plotter);
}

// The device-mode lines of the Plotter mode: the adapter listens at the
// plotter address and ends answers in CR LF with EOI, as a 7470A does.
std::vector<std::string> CZorvikApp::PlotterSeatLines() const {
    std::vector<std::string> lines =
        AdapterLineTexts({AdapterLine::DeviceMode, AdapterLine::EoiOn, AdapterLine::EosCrLf});
    lines.insert(lines.begin() + 1, AddressCommand(m_settings.m_nPlotterAddress) + "\r\n");
    return lines;
}

// Back in the plotter's seat after Get Screen or Identify Instrument took
// the controller's for a while.
void CZorvikApp::SendPlotterSeat() {
    for (const std::string& line : PlotterSeatLines())
        m_Port.Write(line.data(), line.size());
}

// Bytes heard in the Plotter mode: read by the plotter (each byte once,
// as it arrives) and kept in the capture buffer. A dump that begins is a
// new plot, unless it is the next piece of one cut at the capture limit.
void CZorvikApp::TakePlotterBytes(std::span<const uint8_t> bytes) {
    if (m_Capture.empty()) {
        if (!m_bPlotGoesOn)
            m_Plotter.Reset();
        m_nPlotterFed = 0;
        m_bToldUnanswered = false;
    }
    m_Plotter.Feed(bytes);
    m_nPlotterFed += bytes.size();
    AppendCapture(bytes);
}

// Sends the answers to the questions read since the last ones, in order,
// each its own line. An instrument that asks faster than it reads is told
// once per dump that some went unanswered.
void CZorvikApp::AnswerPlotterQueries() {
    const PlotterStream::Answers answers = m_Plotter.TakeAnswers();
    if (answers.unanswered > 0 && !std::exchange(m_bToldUnanswered, true) && m_pHost)
        m_pHost->ReportWarning(
            "The instrument asks the plotter questions faster than it reads the answers: "
            "questions beyond " +
            std::to_string(PlotterStream::kMaxPendingAnswers) +
            " waiting for their answers are not answered");
    if (!answers.text.empty())
        m_Port.Write(answers.text.data(), answers.text.size());
}

// The language of the plot the Plotter mode has read into the capture
// buffer, when it holds one; null for a buffer that holds something else
// or bytes the plotter did not read (a Get Screen's reply), which are
// decoded as any capture is. The classic picture reads plots as it always
// has.
const PrinterLanguage* CZorvikApp::LivePlotLanguage() {
    if (m_mode != LinkMode::Plotter || m_settings.m_bClassicPicture || m_Capture.empty() ||
        m_nPlotterFed != m_Capture.size())
        return nullptr;
    if (!m_bPlotGoesOn) {
        const std::span<const uint8_t> start(
            m_Capture.data(), std::min(m_Capture.size(), StreamFramer::kRecogniseLimit));
        const std::optional<RecognisedLanguage> found = RecogniseLanguage(start);
        m_pPlotLanguage = found && found->language->picture == PrinterLanguage::Picture::Plot
                              ? found->language
                              : nullptr;
    }
    return m_pPlotLanguage;
}
