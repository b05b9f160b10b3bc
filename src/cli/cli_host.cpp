/*
 * Carries out the application's requests for a command-line run: results go to stdout, flushed at
 * once for a reader on a pipe, and notices to stderr, while the counters record outcomes for the
 * capture command.
 */
#include "cli/cli_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

void CliHost::SetStatusText(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Only notes the period and a nonzero id; the capture loop does the waiting and calls OnTimer with
// that id.
uint32_t CliHost::StartTimer(unsigned periodMs) {
    m_periodMs = periodMs;
    m_timerId = m_timerId + 1;
    return m_timerId;
}

void CliHost::KillTimer(uint32_t id) {
    if (id == m_timerId)
        m_timerId = 0;
}

void CliHost::DumpSaved(const std::string& path) {
    ++m_dumpsSaved;
    std::fprintf(stdout, "%s\n", path.c_str());
    std::fflush(stdout);
}

void CliHost::DumpNotSaved(const std::string& text) {
    ++m_dumpsNotSaved;
    ReportWarning(text);
}

void CliHost::ReportWarning(const std::string& text) {
    std::fprintf(stderr, "zorvik-cli: %s\n", text.c_str());
}

void CliHost::ReportError(const std::string& text) {
    ++m_errors;
    std::fprintf(stderr, "zorvik-cli: %s\n", text.c_str());
}

void CliHost::ShowMessage(const std::string& text) {
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

void CliHost::Pause(unsigned ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
