/*
 * Builds filter strings from the encoder table and runs Qt's file dialogs with them. A proposed
 * image path takes its folder from the next dump's name, its base from the picture's title and its
 * extension from the dump pattern. The save dialog picks its filter by that extension and reads
 * the default suffix back out of the filter's text, so the form of these strings matters beyond
 * display. Both dialogs hold a SystemDialogScope while open, during which GuiHost drops poll
 * ticks.
 */
#include "gui/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "core/zorvik_app.h"
#include "gui/system_dialog.h"
#include "present/encoder_table.h"

namespace {

// The extensions of the print-outs and plots instruments send, of the dumps
// Zorvik saves, and of the files instruments send as they are.
constexpr const char* kPrintOutPatterns =
    "*.pcl *.prn *.dmp *.bin *.hpgl *.hpg *.hgl *.plt *.esc *.esc_p *.esc_p_rast *.escp "
    "*.prtcap *.dpu *.bmp *.gif *.png *.tif *.tiff *.pcx *.eps *.ps";

QString FormatLabel(const std::string& name) {
    if (name == "PDF")
        return QStringLiteral("PDF page");
    if (name == "SVG")
        return QStringLiteral("SVG drawing");
    return QString::fromStdString(name) + QStringLiteral(" image");
}

// The extensions carry their own dot, so only the star is added: ".jpg" becomes "*.jpg".
// FirstSuffix relies on the first pattern standing directly after the bracket.
QString Filter(const ImageEncoder& encoder) {
    QStringList patterns;
    for (const std::string& extension : encoder.extensions)
        patterns << QLatin1Char('*') + QString::fromStdString(extension);
    return FormatLabel(encoder.name) + QStringLiteral(" (") + patterns.join(' ') + QLatin1Char(')');
}

// The first extension a filter names, without its dot: "png" of
// "PNG image (*.png)".
QString FirstSuffix(const QString& filter) {
    // In "PNG image (*.png)" the match is at 10, so the suffix runs from 13 up to the bracket at
    // 16. A bare "(*)" has no match and gives an empty suffix.
    const qsizetype star = filter.indexOf(QStringLiteral("(*."));
    if (star < 0)
        return {};
    const qsizetype from = star + 3;
    qsizetype to = from;
    while (to < filter.size() && filter[to] != QLatin1Char(' ') && filter[to] != QLatin1Char(')'))
        ++to;
    return filter.mid(from, to - from);
}

std::optional<QString> FirstSelected(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

QStringList ImageFileFilters() {
    QStringList filters;
    for (const ImageEncoder& encoder : ImageEncoders())
        filters << Filter(encoder);
    return filters;
}

QString NextDumpFolder(const CZorvikApp& app) {
    // Uses the number after the last dump's, since the folder may depend on the filled-in name. A
    // relative result is taken from the current directory.
    const std::string next = app.DumpFileName(NextDumpNumber(app.Settings().m_nLastDump));
    return QFileInfo(QString::fromStdString(next)).absolutePath();
}

QString ProposedImageName(const CZorvikApp& app, const std::string& title) {
    // "Captured 2026-12-15 14:03:09" names no file yet: no colons in a name
    // that other systems may have to read.
    QString base = QFileInfo(QString::fromStdString(title)).completeBaseName();
    base.replace(QLatin1Char(':'), QLatin1Char('-'));
    // A title with nothing before its last dot would otherwise leave a name made of the extension
    // alone.
    if (base.isEmpty())
        base = QStringLiteral("Screen");
    const ImageEncoder* encoder = FindImageEncoder(app.Settings().m_strDumpFile);
    const std::string extension = encoder ? encoder->extensions.front() : ".png";
    return NextDumpFolder(app) + QLatin1Char('/') + base + QString::fromStdString(extension);
}

std::optional<QString> AskImageFileName(QWidget* parent, const QString& proposed) {
    SystemDialogScope scope;
    QFileDialog dialog(parent, QObject::tr("Save Image As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ImageFileFilters();
    dialog.setNameFilters(filters);
    const ImageEncoder* encoder = FindImageEncoder(proposed.toStdString());
    // The dialog selects a filter by its exact text, so the same function that filled the list
    // builds it here. An extension without an encoder falls back to the first entry.
    const QString chosen = encoder ? Filter(*encoder) : filters.value(0);
    dialog.selectNameFilter(chosen);
    dialog.setDefaultSuffix(FirstSuffix(chosen));
    // Keeps the suffix in step when the user changes the filter while the dialog is open.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstSuffix(filter)); });
    const QFileInfo file(proposed);
    // The first dump would make the dump folder; made now, the dialog can
    // start in it before the first dump.
    QDir().mkpath(file.absolutePath());
    dialog.setDirectory(file.absolutePath());
    dialog.selectFile(file.fileName());
    return FirstSelected(dialog);
}

QStringList PrintOutFileFilters() {
    return {QStringLiteral("Print-outs and plots (") + QLatin1String(kPrintOutPatterns) +
                QLatin1Char(')'),
            QStringLiteral("All Files (*)")};
}

std::optional<QString> AskPrintOutFileName(QWidget* parent) {
    SystemDialogScope scope;
    QFileDialog dialog(parent, QObject::tr("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(PrintOutFileFilters());
    return FirstSelected(dialog);
}
