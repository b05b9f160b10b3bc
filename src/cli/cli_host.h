#pragma once

#include <cstdint>
#include <string>

#include "core/app_host.h"

// The command line's host: status text to stderr, saved image paths to
// stdout, errors to stderr.
class CliHost : public IAppHost {
public:
    bool HasMainWindow() const override { return false; }
    void Repaint() override {}
    void SetStatusText(const std::string& text) override;
    uint32_t StartTimer(unsigned periodMs) override;
    void KillTimer(uint32_t id) override;
    void WatchLine(int fd) override { m_lineFd = fd; }
    void DumpSaved(const std::string& path) override;
    void DumpNotSaved(const std::string& text) override;
    void ReportWarning(const std::string& text) override;
    void ReportError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void Pause(unsigned ms) override;

    uint32_t m_timerId = 0;  // the running timer, 0 when none
    unsigned m_periodMs = 0; // its period as asked
    int m_lineFd = -1;       // the line whose bytes wake the poll, -1 when none
    int m_dumpsSaved = 0;
    int m_dumpsNotSaved = 0;
    int m_errors = 0;
};
