#pragma once

#include <QMainWindow>
#include <QMap>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class CZorvikView;
class DumpPane;
class IdleHint;
class ViewPanes;
class WarningPane;

// The one top-level window: menu bar, a movable and floatable toolbar, the
// status bar (message pane, CAP, NUM, SCRL) and the view. Its menus, toolbar
// and keys are made from the command table; a command reaches its handler
// through the run function that the application's GUI side gives.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // Takes the view as its central widget.
    explicit CMainFrame(CZorvikView* view);
    ~CMainFrame() override;

    CZorvikView& View() const { return *m_view; }

    // Builds the menu bar, the toolbar and the keys. Every action runs
    // run(command number); updateCommands is called before a menu opens and
    // after each repaint (the check marks and the commands' enabled states
    // are brought up to date there).
    void BuildCommands(std::function<void(int)> run, std::function<void()> updateCommands);
    QAction* Action(int id) const { return m_actions.value(id, nullptr); }
    QToolBar* ToolBar() const { return m_toolBar; }

    // The recent-file entries in place of the "Recent File" item (that
    // item disabled while the list is empty).
    void SetRecentFiles(const QStringList& paths);

    // "<name> - Zorvik".
    void SetDocumentTitle(const QString& name);

    // Puts text into the message pane and repaints it at once (also while
    // the status bar is hidden; it shows the latest text when shown).
    void SetStatusText(const QString& text);
    QString StatusText() const;
    // The text of the CAP, NUM and SCRL panes, in that order.
    QStringList IndicatorTexts() const;
    void UpdateIndicators();

    // Repaints the view, widening the window first when the picture has
    // grown wider than the view. While it shows a plot, the zoom and turn
    // commands are disabled and the plot pane tells of instructions the
    // plot skipped.
    void RepaintView();
    // "Plot: 3 unknown instructions skipped" for the plot shown; empty
    // (and the pane hidden) when it skipped none or no plot is shown.
    QString PlotPaneText() const;

    // The pane of the dump in hand ("Receiving: ...", "Saved: ...") and the
    // lasting warning pane, beside the message pane.
    DumpPane& DumpFeedback() const { return *m_dumpPane; }
    WarningPane& Warnings() const { return *m_warnings; }
    // The zoom, turn and demo panes.
    ViewPanes& ViewState() const { return *m_viewPanes; }
    // The mode pane: what the program is connected to and waits for
    // ("Comm on: /dev/ttyUSB0, waiting for a print"; "Off").
    void ShowMode(const QString& text);
    QString ModeText() const;
    // The message pane's tooltip (the poll's counters outside the classic
    // behaviour).
    void SetStatusTip(const QString& text);
    QString StatusTip() const;
    // The hint above the picture for a silent bench.
    IdleHint& Hint() const { return *m_hint; }

    // Print-out files dropped on the window go to open (local files only,
    // in the order dropped).
    void SetDropHandler(std::function<void(const QStringList&)> open) {
        m_openDropped = std::move(open);
    }

    void ShowToolbar(bool show);
    void ShowStatusBar(bool show);
    bool IsToolbarShown() const;
    bool IsStatusBarShown() const;

    // Size, position and bars of the last run, or the first-run size that
    // shows the picture's width (the view's size hint) by 500 rows with the
    // bars; either way no larger than the screen's available area.
    void RestoreWindowPlacement();
    // Stores the window's size and position and whether the toolbar and
    // the status bar are shown, for the next start.
    void SaveWindowPlacement() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void MakeActions();
    void MakeMenus();
    void MakeToolBar();
    void MakeStatusBar();
    void KeepOnScreen();
    void FollowPictureKind();

    CZorvikView* m_view;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_messagePane = nullptr;
    QLabel* m_modePane = nullptr;
    IdleHint* m_hint = nullptr;
    QLabel* m_indicators[3] = {};
    DumpPane* m_dumpPane = nullptr;
    WarningPane* m_warnings = nullptr;
    ViewPanes* m_viewPanes = nullptr;
    QLabel* m_plotPane = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_recentAnchor = nullptr; // the separator after the recent files
    QList<QAction*> m_recentEntries;
    QMap<int, QAction*> m_actions;
    std::function<void(int)> m_run;
    std::function<void()> m_updateCommands;
    std::function<void(const QStringList&)> m_openDropped;
    int m_openMenus = 0;
    bool m_shownBefore = false;
};
