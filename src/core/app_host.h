#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The outside world of the application object: the main window (repaint,
// status text, message boxes) and the poll timer. The Qt main window is one
// host, zorvik-cli another, tests use a recording host. Commands take
// their file names as arguments: asking for them is the desktop's job.
class IAppHost {
public:
    virtual ~IAppHost() = default;

    // The main window exists (a dump named on the command line is decoded
    // before it does; then there is nothing to repaint).
    virtual bool HasMainWindow() const { return true; }
    // Repaints the main window at once, so the view shows the raster.
    virtual void Repaint() = 0;
    // Puts text into the status bar's message pane at once.
    virtual void SetStatusText(const std::string& text) = 0;

    // Starts the repeating poll timer; returns its id (never 0).
    virtual uint32_t StartTimer(unsigned periodMs) = 0;
    virtual void KillTimer(uint32_t id) = 0;
    // Bytes readable on the line's descriptor fd wake the poll at once (a
    // poll tick as the timer's, OnTimer with the running timer's id); -1
    // stops watching. The timer still ticks, for the times a print waits.
    virtual void WatchLine(int fd) { (void)fd; }

    // Bytes are arriving: after a poll tick that read some, the capture
    // buffer holds `bytes` and the picture `rows` rows.
    virtual void DumpProgress(std::size_t bytes, uint32_t rows) {
        (void)bytes;
        (void)rows;
    }
    // The print in hand is complete and is saved in about `seconds` unless
    // a byte comes first (its end was seen and it settles, or its language
    // marks no end and the line has gone quiet).
    virtual void DumpSettling(unsigned seconds) { (void)seconds; }
    // The poll's counters, "Buffer size: N Idle: M": the bytes of the dump
    // in hand and the quiet poll periods since the last byte.
    virtual void ShowBufferCounters(const std::string& text) { SetStatusText(text); }
    // Bytes stopped arriving with no picture to save from them: the capture
    // buffer was emptied with no page in it, or the connection went off.
    virtual void DumpArrivalEnded() {}
    // A numbered dump image was written under path.
    virtual void DumpSaved(const std::string& path) { (void)path; }
    // A finished dump could not be saved; text says which and why. It must
    // stay visible: a status text alone is gone at the next tick.
    virtual void DumpNotSaved(const std::string& text) { ReportWarning(text); }
    // Something the user must learn of without a box in the middle of a
    // capture (the dump counter not stored, the capture buffer emptied).
    virtual void ReportWarning(const std::string& text) { SetStatusText(text); }

    // An error box (GUI) or a line on stderr (command line).
    virtual void ReportError(const std::string& text) = 0;
    // An information box with an OK button, or a line on stdout.
    virtual void ShowMessage(const std::string& text) = 0;

    // Blocks for ms milliseconds (the GUI shows a busy cursor meanwhile).
    virtual void Pause(unsigned ms) = 0;
};
