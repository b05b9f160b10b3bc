#include <string>

#include "capture/hpgl_parser.h"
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

// Answers the questions in the bytes that came since the last answer, in
// order, each its own line. The whole dump is read again, since an answer
// (OP, OS) depends on everything before it; it is short when instruments
// ask, at the start of a plot.
void CZorvikApp::AnswerPlotterQueries() {
    std::string answers;
    ParseHpgl(m_Capture, [&](const PlotterQueryEvent& event) {
        if (event.end <= m_nPlotterAnswered)
            return;
        answers += PlotterAnswer(event.query, event.state) + "\r\n";
        m_nPlotterAnswered = event.end;
    });
    if (!answers.empty())
        m_Port.Write(answers.data(), answers.size());
}
