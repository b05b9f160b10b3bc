#include "gui/gui_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QSocketNotifier>
#include <QThread>
#include <QTimerEvent>

#include "core/zorvik_app.h"
#include "gui/dump_pane.h"
#include "gui/main_frame.h"
#include "gui/system_dialog.h"
#include "gui/warning_pane.h"

namespace {

// Caption of message boxes: the application title.
constexpr const char* kBoxCaption = "Zorvik";

// "label (pattern pattern ...)", the form QFileDialog reads a filter in.
QString FilterText(const FileDialogSpec& request) {
    QStringList patterns;
    for (const std::string& pattern : request.patterns)
        patterns << QString::fromStdString(pattern);
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    return QString::fromStdString(request.label) + QStringLiteral(" (") + patterns.join(' ') +
           QLatin1Char(')');
}

} // namespace

GuiHost::GuiHost(CZorvikApp& app, CMainFrame& frame) : m_app(app), m_frame(frame) {
    m_showBox = [this](QMessageBox::Icon icon, const QString& text) {
        QMessageBox box(icon, QString::fromUtf8(kBoxCaption), text, QMessageBox::Ok, &m_frame);
        box.exec();
    };
}

GuiHost::~GuiHost() = default;

void GuiHost::Repaint() {
    m_frame.RepaintView();
}

void GuiHost::SetStatusText(const std::string& text) {
    m_frame.SetStatusText(QString::fromStdString(text));
}

bool GuiHost::Classic() const {
    return m_app.Settings().m_bClassicPicture;
}

void GuiHost::DumpProgress(std::size_t bytes, uint32_t rows) {
    // A plot has no rows: what it has drawn so far is counted instead.
    if (const std::optional<Plot>& plot = m_app.CapturedPlot())
        m_frame.DumpFeedback().ShowReceiving(bytes, plot->Vectors(), DumpParts::Vectors);
    else
        m_frame.DumpFeedback().ShowReceiving(bytes, rows);
    if (!Classic())
        m_frame.SetStatusText(m_frame.DumpFeedback().text());
    emit captureChanged();
}

void GuiHost::DumpSettling(unsigned seconds) {
    if (!Classic())
        m_frame.SetStatusText(QStringLiteral("Saving in %1 s…").arg(seconds));
}

void GuiHost::ShowBufferCounters(const std::string& text) {
    if (Classic())
        SetStatusText(text);
    else
        m_frame.SetStatusTip(QString::fromStdString(text));
}

void GuiHost::DumpArrivalEnded() {
    m_frame.DumpFeedback().ArrivalEnded();
}

void GuiHost::DumpSaved(const std::string& path) {
    m_frame.Warnings().Clear();
    m_frame.DumpFeedback().ShowSaved(QString::fromStdString(path));
    if (!Classic()) {
        // A network printer's job names its sender.
        QString text = m_frame.DumpFeedback().text();
        const std::string& source = m_app.CaptureInfo().source;
        if (source.starts_with("a network printer job"))
            text += QStringLiteral(", ") + QString::fromStdString(source);
        m_frame.SetStatusText(text);
    }
    emit captureChanged();
    emit dumpSaved(QString::fromStdString(path));
}

void GuiHost::DumpNotSaved(const std::string& text) {
    m_frame.DumpFeedback().ArrivalEnded();
    ReportWarning(text);
}

void GuiHost::ReportWarning(const std::string& text) {
    m_frame.Warnings().Add(QString::fromStdString(text));
    SetStatusText(text);
}

uint32_t GuiHost::StartTimer(unsigned periodMs) {
    const int id = startTimer(static_cast<int>(periodMs), Qt::CoarseTimer);
    return id > 0 ? static_cast<uint32_t>(id) : 0;
}

void GuiHost::KillTimer(uint32_t id) {
    if (id != 0)
        killTimer(static_cast<int>(id));
}

void GuiHost::WatchLine(int fd) {
    // The old notifier may be the one whose signal is being handled.
    if (m_lineNotifier) {
        m_lineNotifier->setEnabled(false);
        m_lineNotifier.release()->deleteLater();
    }
    if (fd < 0)
        return;
    m_lineNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_lineNotifier.get(), &QSocketNotifier::activated, this, &GuiHost::LineReadable);
}

// The line has bytes: the poll runs now rather than at its next tick. While
// a message box or file dialog is open the notifier rests (it would fire
// for as long as the bytes wait), and the next tick that runs wakes it.
void GuiHost::LineReadable() {
    if (SystemDialogScope::AnyOpen()) {
        m_lineNotifier->setEnabled(false);
        return;
    }
    m_app.OnTimer(m_app.TimerId());
    emit ticked();
}

void GuiHost::timerEvent(QTimerEvent* event) {
    if (SystemDialogScope::AnyOpen())
        return; // dropped: a message box or file dialog is open
    if (m_lineNotifier)
        m_lineNotifier->setEnabled(true);
    m_app.OnTimer(static_cast<uint32_t>(event->timerId()));
    emit ticked();
}

void GuiHost::ShowBox(QMessageBox::Icon icon, const QString& text) {
    SystemDialogScope scope;
    m_showBox(icon, text);
}

void GuiHost::ReportError(const std::string& text) {
    ShowBox(QMessageBox::Critical, QString::fromStdString(text));
}

void GuiHost::ShowMessage(const std::string& text) {
    ShowBox(QMessageBox::Information, QString::fromStdString(text));
}

std::optional<std::string> GuiHost::AskFileName(const FileDialogSpec& request, bool saving) {
    SystemDialogScope scope;
    QFileDialog dialog(&m_frame, saving ? tr("Save As") : tr("Open"), QString(),
                       FilterText(request));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The label carries its own pattern text. A default extension is added
    // only where the request names one.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> GuiHost::AskOpenFileName(const FileDialogSpec& request) {
    return AskFileName(request, false);
}

std::optional<std::string> GuiHost::AskSaveFileName(const FileDialogSpec& request) {
    return AskFileName(request, true);
}

void GuiHost::Pause(unsigned ms) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QThread::msleep(ms);
    QApplication::restoreOverrideCursor();
}
