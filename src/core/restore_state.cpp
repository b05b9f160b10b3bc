#include <algorithm>
#include <chrono>
#include <span>
#include <thread>
#include <vector>

#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "link/adapter_lines.h"
#include "state/state_file.h"

namespace {

// Before the pause: the adapter's end-of-message setting, a device clear,
// and the instrument's announcement that a state follows.
constexpr AdapterLine kResetLines[] = {AdapterLine::EoiOff, AdapterLine::Clear, AdapterLine::Reset};
// After the pause: the adapter's settings for passing the data on.
constexpr AdapterLine kDataSetupLines[] = {AdapterLine::EoiOff, AdapterLine::Eos3,
                                           AdapterLine::AutoOn};
// The instrument needs this long after "RST;" before it takes the data.
constexpr unsigned kResetPauseMs = 3000;

void Send(CSerialPort& port, const std::vector<uint8_t>& bytes) {
    port.Write(bytes.data(), bytes.size());
}

} // namespace

// Restore State: nothing is read from the port.
std::size_t CZorvikApp::RestoreState(const std::string& path, const RestoreProgress& progress) {
    // A file that cannot be opened or read ends the command before anything
    // is sent, so the instrument is never left waiting for a state.
    const std::vector<uint8_t> bytes = ReadStateFile(path);
    std::span<const uint8_t> data(bytes);
    if (IsBinStateFile(path))
        data = data.subspan(std::min(kBinHeaderBytes, data.size()));

    // The state goes to the instrument as the bus controller: the adapter
    // leaves the Plotter mode's device mode first.
    if (m_mode == LinkMode::Plotter)
        EndPolling();
    m_Port.Open(m_settings.m_strPort);
    for (AdapterLine line : kResetLines)
        SendAdapterLine(m_Port, line);
    Pause(kResetPauseMs);
    for (AdapterLine line : kDataSetupLines)
        SendAdapterLine(m_Port, line);

    const std::vector<std::vector<uint8_t>> lines = MakeDataLines(data);
    std::size_t total = 0;
    for (const std::vector<uint8_t>& line : lines)
        total += line.size();
    std::size_t sent = 0;
    for (const std::vector<uint8_t>& line : lines) {
        Send(m_Port, line);
        sent += line.size();
        if (progress)
            progress(sent, total);
    }
    m_Port.Write(kTrailer.data(), kTrailer.size());
    SendAdapterLine(m_Port, AdapterLine::LocalCrLf);
    return total;
}

// Blocks for ms milliseconds; the desktop shows a busy cursor meanwhile.
void CZorvikApp::Pause(unsigned ms) {
    if (m_pHost)
        m_pHost->Pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
