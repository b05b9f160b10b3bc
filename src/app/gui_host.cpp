/*
 * Gives the application its window services through Qt: repainting, status text, timers, message
 * boxes and file dialogs. Boxes and file dialogs run their own nested event loop, in which timers
 * go on firing, so each holds a SystemDialogScope and timerEvent drops ticks while one exists.
 * Text crosses this boundary as UTF-8 std::string and is converted here.
 */
#include "app/gui_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QThread>
#include <QTimerEvent>

#include "app/main_frame.h"
#include "app/system_dialog.h"
#include "app/zorvik_app.h"

namespace {

// Caption of message boxes: the application title.
constexpr const char* kBoxCaption = "Zorvik";

// "label (pattern pattern ...)", the form QFileDialog reads a filter in.
QString FilterText(const FileDialogSpec& request) {
    // A label "Plots" with patterns "*.plt" and "*.hpgl" becomes "Plots (*.plt *.hpgl)"; without
    // patterns, "*" lets every file through.
    QStringList patterns;
    for (const std::string& pattern : request.patterns)
        patterns << QString::fromStdString(pattern);
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return QString::fromStdString(request.label) + QStringLiteral(" (") + patterns.join(' ') +
           QLatin1Char(')');
}

} // namespace

CGuiHost::CGuiHost(CZorvikApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {
    // Kept as a callable member, so ShowBox does not depend on how the box is shown. This one
    // blocks until the user closes it.
    m_showBox = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QString::fromUtf8(kBoxCaption), text, QMessageBox::Ok, &m_frame);
        box.exec();
    };
}

CGuiHost::~CGuiHost() = default;

void CGuiHost::Repaint() {
    m_frame.RepaintView();
}

void CGuiHost::SetStatusText(const std::string& text) {
    m_frame.SetStatusText(QString::fromStdString(text));
}

// Returns 0 when no timer could be started, the same value KillTimer ignores, so a caller can pass
// the result back unchecked.
uint32_t CGuiHost::StartTimer(unsigned periodMs) {
    const int id = startTimer(static_cast<int>(periodMs), Qt::CoarseTimer);
    return id > 0 ? static_cast<uint32_t>(id) : 0;
}

void CGuiHost::KillTimer(uint32_t id) {
    if (id != 0)
        killTimer(static_cast<int>(id));
}

void CGuiHost::timerEvent(QTimerEvent* event) {
    if (SystemDialogScope::AnyOpen())
        return; // dropped: a message box or file dialog is open
    // The application handles the tick first, so receivers of ticked see its effects.
    m_app.OnTimer(static_cast<uint32_t>(event->timerId()));
    emit ticked();
}

void CGuiHost::ShowBox(QMessageBox::Icon icon, const QString& text) {
    SystemDialogScope scope;
    m_showBox(icon, text);
}

void CGuiHost::ReportError(const std::string& text) {
    ShowBox(QMessageBox::Critical, QString::fromStdString(text));
}

void CGuiHost::ShowMessage(const std::string& text) {
    ShowBox(QMessageBox::Information, QString::fromStdString(text));
}

// The open and save dialogs differ only in title and modes: opening demands an existing file,
// saving also takes a new name. Cancelling gives nullopt, not an empty path.
std::optional<std::string> CGuiHost::AskFileName(const FileDialogSpec& request, bool saving) {
    SystemDialogScope scope;
    QFileDialog dialog(&m_frame, saving ? tr("Save As") : tr("Open"), QString(),
                       FilterText(request));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The label carries its own pattern text; no default extension is added.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> CGuiHost::AskOpenFileName(const FileDialogSpec& request) {
    return AskFileName(request, false);
}

std::optional<std::string> CGuiHost::AskSaveFileName(const FileDialogSpec& request) {
    return AskFileName(request, true);
}

// Sleeps on the calling thread without running the event loop, so when called from the GUI thread,
// repaints, input and timers wait until it returns.
void CGuiHost::Pause(unsigned ms) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QThread::msleep(ms);
    QApplication::restoreOverrideCursor();
}
