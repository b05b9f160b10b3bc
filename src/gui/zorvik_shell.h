#pragma once

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

#include "gui/recent_files.h"

class CaptureHistory;
class CZorvikApp;
class CZorvikDoc;
class CZorvikView;
class CMainFrame;
class GuiHost;
class DemoSimulator;
class QDockWidget;
class QPrinter;
struct ShellCommandLine;

// The desktop program's side of the application object: start-up and
// shutdown, the document template (the document, the main frame and the
// view), the recent-file list, the application's printer, the File
// commands, and the one dispatch of every menu, toolbar and key command.
// The application object itself keeps all program state; this object is
// its host in the GUI and holds no capture state of its own.
class ZorvikShell : public QObject {
    Q_OBJECT
public:
    explicit ZorvikShell(CZorvikApp& app);
    ~ZorvikShell() override;

    // Start-up, once the QApplication exists: the settings store's names,
    // the recent-file list, the document template, the four settings, the
    // command line, then the window. Returns nullopt when the event loop
    // is to run, or the exit code to end with at once (a document on the
    // command line that cannot be read, a finished --print, bad arguments).
    std::optional<int> InitInstance(const QStringList& arguments);
    // Shutdown: an open connection is switched off (the port is closed even
    // when the adapter has gone), the demo's simulator stopped.
    int ExitInstance();

    // Runs command id through the command wrapper: an error that leaves
    // the handler is shown once in an error box. Commands without a
    // handler do nothing.
    void RunCommand(int id);
    // Brings the check marks ("Comm", "Save State", toolbar, status bar)
    // up to date.
    void UpdateCommandUi();

    CZorvikApp& App() const { return m_app; }
    CMainFrame* Frame() const { return m_frame.get(); }
    CZorvikView* View() const;
    CZorvikDoc* Document() const { return m_doc.get(); }
    GuiHost* Host() const { return m_host.get(); }
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }
    // The application's printer: Print Setup's choice, kept for the next
    // print.
    QPrinter& Printer();

    // --- File commands of the application and the document ---
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFilePrintSetup();
    // Shows the folder the dump images go to (that of the next dump's
    // name) in the file manager, making it first when it is missing.
    // Throws CMessageException when it cannot be made or opened.
    void OnOpenDumpFolder();
    void OnOpenRecentFile(int index);
    // Opens path as the document and enters it in the recent-file list.
    // Throws CMessageException with the standard message when it cannot be
    // read; the capture buffer and the document's name then stay.
    void OpenDocumentFile(const QString& path);

    // --- the capture history and what follows a saved capture ---
    CaptureHistory* History() const { return m_history; }
    // View > Capture History: the strip below the picture.
    bool IsHistoryShown() const;
    void ShowHistory(bool show);
    // Tools > Compare…: the two captures selected in the strip (the older
    // first), else two files asked for. Throws CMessageException when one cannot be read.
    void OnCompare();
    // Files dropped on the window: one print-out is opened, several are
    // converted (Convert Dumps… with them).
    void OpenDroppedFiles(const QStringList& paths);

private:
    void CreateHistory();
    // A dump image was saved: it joins the history and the recent files,
    // goes on the clipboard when CopyEachCapture asks, and a notification
    // tells of it while the window is not active (NotifyOnCapture).
    void OnDumpSaved(const QString& path);
    void CreateDocumentWindow();
    std::optional<int> ProcessShellCommand(const ShellCommandLine& command);
    // --print and --print-to: opens the file, prints it and returns the
    // exit code. Errors are shown in a box, or on stderr when there is no
    // display to show one on.
    int PrintAndQuit(const ShellCommandLine& command);
    // Chooses the named printer; throws CMessageException("Could not start
    // print job.") when no printer has that name.
    void SelectPrinter(const QString& name);
    void StartDemo();
    void SaveDocumentAs(const std::string& path);
    void DocumentChanged();
    // "<title> - Zorvik": the document's file, or the capture on screen.
    void ShowTitle();
    // The status bar's zoom, turn and demo panes.
    void ShowViewState();

    CZorvikApp& m_app;
    CRecentFileList m_recentFiles;
    std::unique_ptr<CZorvikDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<GuiHost> m_host;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<DemoSimulator> m_demo;
    QDockWidget* m_historyDock = nullptr; // owned by the frame
    CaptureHistory* m_history = nullptr;
};
