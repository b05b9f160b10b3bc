// The File commands of the application and the document: New, Open, the
// recent-file list, Save, Save As, Print Setup, Open Dump Folder.
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPushButton>
#include <QUrl>

#include "base/exception.h"
#include "capture/dump_name.h"
#include "core/app_host.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/file_dialogs.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/system_dialog.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"

namespace {

// The document type names no extension: Save As offers all files and adds
// nothing to a typed name.
FileDialogSpec DocumentFileSpec(std::string initialName = {}) {
    return {"All Files (*.*)", {"*"}, std::move(initialName)};
}

} // namespace

void ZorvikShell::OnFileNew() {
    // The document holds no data of its own: the capture buffer and the
    // raster stay, only the name becomes "Untitled". It is never changed,
    // so nothing asks to save it.
    m_doc->OnNewDocument();
    DocumentChanged();
}

void ZorvikShell::OpenDocumentFile(const QString& path) {
    m_doc->OnOpenDocument(path.toStdString());
    m_recentFiles.Add(path);
    DocumentChanged();
    View()->ShowNewDocument();
}

void ZorvikShell::OnFileOpen() {
    if (const std::optional<QString> name = AskPrintOutFileName(m_frame.get()))
        OpenDocumentFile(*name);
}

void ZorvikShell::OnOpenRecentFile(int index) {
    const QStringList& paths = m_recentFiles.Paths();
    if (index < 0 || index >= paths.size())
        return;
    try {
        OpenDocumentFile(paths[index]);
    } catch (const CException&) {
        // A file that can no longer be opened leaves the list.
        m_recentFiles.Remove(index);
        DocumentChanged();
        throw;
    }
}

void ZorvikShell::SaveDocumentAs(const std::string& path) {
    m_doc->OnSaveDocument(path);
    m_recentFiles.Add(QString::fromStdString(path));
    DocumentChanged();
}

void ZorvikShell::OnFileSave() {
    if (m_doc->GetPathName().empty()) {
        OnFileSaveAs();
        return;
    }
    m_doc->OnSaveDocument(m_doc->GetPathName());
}

void ZorvikShell::OnFileSaveAs() {
    // Proposes the document's path, or "Untitled" for a new document or a
    // capture.
    const std::string path = m_doc->GetPathName();
    const std::string proposed = path.empty() ? std::string(kUntitledTitle) : path;
    const std::optional<std::string> name = m_host->AskSaveFileName(DocumentFileSpec(proposed));
    if (name)
        SaveDocumentAs(*name);
}

// Print Setup: the printer, its paper and options, kept on the
// application's printer for the next print. Qt's print dialog is the one
// that chooses a printer; here it only sets up, so it prints nothing and
// its confirming button says so.
void ZorvikShell::OnFilePrintSetup() {
    SystemDialogScope scope;
    QPrinter& printer = Printer();
    QPrintDialog dialog(&printer, m_frame.get());
    dialog.setWindowTitle(QObject::tr("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QObject::tr("OK"));
    dialog.exec();
}

void ZorvikShell::OnOpenDumpFolder() {
    const QString folder = NextDumpFolder(m_app);
    // The first save would make it; made now, the file manager has a
    // folder to show before the first dump.
    if (!QDir().mkpath(folder))
        throw CMessageException("Cannot create the dump folder " + folder.toStdString());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        throw CMessageException("No file manager could open " + folder.toStdString());
}
