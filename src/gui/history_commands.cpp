// The shell's side of the capture history: the strip below the picture,
// Compare, files dropped on the window, and what follows a saved capture.
#include <QClipboard>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "base/exception.h"
#include "core/zorvik_app.h"
#include "gui/capture_history.h"
#include "gui/capture_notice.h"
#include "gui/compare_dialog.h"
#include "gui/dialogs.h"
#include "gui/file_dialogs.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/system_dialog.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"

void ZorvikShell::CreateHistory() {
    m_historyDock = new QDockWidget(tr("Capture History"), m_frame.get());
    m_historyDock->setObjectName(QStringLiteral("captureHistoryDock"));
    m_historyDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_history = new CaptureHistory(m_historyDock);
    m_historyDock->setWidget(m_history);
    m_frame->addDockWidget(Qt::BottomDockWidgetArea, m_historyDock);
    // Hidden until asked for (F9): the first window is sized to the picture,
    // and the window state of the last run brings the strip back.
    m_historyDock->hide();
    connect(m_historyDock, &QDockWidget::visibilityChanged, this, &ZorvikShell::UpdateCommandUi);
    connect(m_history, &CaptureHistory::showRequested, this, [this](const QString& path) {
        m_host->RunReportingErrors([&] { OpenDocumentFile(path); });
    });
    connect(m_history, &CaptureHistory::trashFailed, this,
            [this](const QString& text) { m_host->ReportWarning(text.toStdString()); });
    connect(m_host.get(), &GuiHost::dumpSaved, this, &ZorvikShell::OnDumpSaved);
    // The folder is listed on the strip's worker: start-up goes on at once.
    m_history->LoadFolder(NextDumpFolder(m_app));
}

bool ZorvikShell::IsHistoryShown() const {
    return m_historyDock && !m_historyDock->isHidden();
}

void ZorvikShell::ShowHistory(bool show) {
    if (m_historyDock)
        m_historyDock->setVisible(show);
}

void ZorvikShell::OnDumpSaved(const QString& path) {
    m_history->AddCapture(path);
    m_recentFiles.Add(path);
    m_frame->SetRecentFiles(m_recentFiles.Paths());
    if (m_app.Settings().m_bCopyEachCapture)
        View()->CopyToClipboard();
    if (m_app.Settings().m_bNotifyOnCapture && !m_frame->isActiveWindow())
        NotifyCaptureSaved(path);
}

void ZorvikShell::OnCompare() {
    QStringList files = m_history ? m_history->SelectedPaths() : QStringList();
    // The strip lists the newest first: the older capture is the "before".
    std::reverse(files.begin(), files.end());
    if (files.size() != 2) {
        SystemDialogScope scope;
        files = QFileDialog::getOpenFileNames(m_frame.get(), tr("Compare two pictures"),
                                              NextDumpFolder(m_app),
                                              PrintOutFileFilters().join(QStringLiteral(";;")));
        if (files.isEmpty())
            return;
        if (files.size() != 2)
            throw CMessageException("Compare takes two pictures: choose two files.");
    }
    ShowComparison(files[0], files[1], m_frame.get());
}

void ZorvikShell::OpenDroppedFiles(const QStringList& paths) {
    if (paths.size() == 1) {
        m_host->RunReportingErrors([&] { OpenDocumentFile(paths.front()); });
        return;
    }
    // The drop ends before the dialog runs, so the dragging program is
    // free again.
    QTimer::singleShot(0, this, [this, paths] { ShowConvertDialog(m_app, m_frame.get(), paths); });
}
