#pragma once

#include <QMessageBox>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exception.h"
#include "core/app_host.h"

// What a file dialog offers: one filter entry (label and patterns), whether
// saving asks before overwriting. No default extension is ever added.
struct FileDialogSpec {
    std::string label;                 // e.g. "Filename for save (*.dat)"
    std::vector<std::string> patterns; // e.g. {"*.dat"}
    std::string initialName{};         // file name proposed, empty for none
    std::string defaultSuffix{};       // added to a name typed without one ("dat")
};

class QSocketNotifier;
class CZorvikApp;
class CMainFrame;

// The desktop program's host of the application object: repaints go to the
// view, status text to the message pane, the poll timer is a Qt timer, and
// errors, messages and file names come from boxes and dialogs over the
// main window.
//
// Poll ticks run while the program's own dialogs are open; a tick that
// falls while a message box or a file dialog is open is dropped (see
// SystemDialogScope), so a tick never runs in the middle of a command's
// own steps.
class GuiHost : public QObject, public IAppHost {
    Q_OBJECT
public:
    GuiHost(CZorvikApp& app, CMainFrame& frame);
    ~GuiHost() override;

    void Repaint() override;
    void SetStatusText(const std::string& text) override;
    void DumpProgress(std::size_t bytes, uint32_t rows) override;
    void DumpSettling(unsigned seconds) override;
    void ShowBufferCounters(const std::string& text) override;
    void DumpArrivalEnded() override;
    void DumpSaved(const std::string& path) override;
    void DumpNotSaved(const std::string& text) override;
    void ReportWarning(const std::string& text) override;
    uint32_t StartTimer(unsigned periodMs) override;
    void KillTimer(uint32_t id) override;
    void WatchLine(int fd) override;
    void ReportError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void Pause(unsigned ms) override;

    // File dialogs over the main window; nullopt when cancelled.
    std::optional<std::string> AskOpenFileName(const FileDialogSpec& dialog);
    std::optional<std::string> AskSaveFileName(const FileDialogSpec& dialog);

    // Shows one message box; tests replace it to count boxes without
    // showing them.
    using BoxFunction = std::function<void(QMessageBox::Icon icon, const QString& text)>;
    void SetBoxFunction(BoxFunction function) { m_showBox = std::move(function); }

    // Runs one command: a CException that leaves it is shown in one error
    // box with its text, or "Command failed.". Returns whether it ended
    // without an error.
    template <class Command> bool RunReportingErrors(Command&& command) {
        try {
            command();
            return true;
        } catch (const CException& error) {
            ReportError(error.ReportText());
            return false;
        }
    }

signals:
    // A poll tick has run (check marks may have changed).
    void ticked();
    // A dump is arriving or was saved: the window's title follows it.
    void captureChanged();
    // A dump image was written under path.
    void dumpSaved(const QString& path);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowBox(QMessageBox::Icon icon, const QString& text);
    // Outside the classic behaviour the message pane follows the dump in
    // hand; the classic one keeps the poll's counters there.
    bool Classic() const;
    std::optional<std::string> AskFileName(const FileDialogSpec& dialog, bool saving);

    void LineReadable();

    CZorvikApp& m_app;
    CMainFrame& m_frame;
    // Wakes the poll when the line has bytes; null while none is watched.
    std::unique_ptr<QSocketNotifier> m_lineNotifier;
    BoxFunction m_showBox;
};
