/*
 * Turns a PostScript or EPS print into dots by running Ghostscript on a copy in a temporary folder
 * and reading back the PNG it leaves there. RenderPostScript writes the input, starts the process
 * under its limits, waits for it and hands the first page to DotsFromImage. A step that fails ends
 * the work with its own message, and the folder goes with its files when the function returns.
 */
#include "present/postscript.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/resource.h>

#include "capture/image_files.h"
#include "present/dot_image.h"

namespace {

// gs's first error line ("Error: /undefined in foo"), for the message.
std::string FirstErrorLine(const QByteArray& output) {
    // The first line that mentions an error wins, cut to 200 bytes.
    for (const QByteArray& line : output.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.contains("Error") || text.contains("error"))
            return text.left(200).toStdString();
    }
    // With no such line, the first line of the trimmed output has to serve.
    return output.trimmed().split('\n').value(0).left(200).toStdString();
}

} // namespace

std::string GhostscriptProgram() {
    return QStandardPaths::findExecutable("gs").toStdString();
}

tl::expected<DecodedPrint, std::string> RenderPostScript(std::span<const uint8_t> bytes,
                                                         const PostScriptLimits& limits) {
    const QString program = QString::fromStdString(GhostscriptProgram());
    if (program.isEmpty())
        return tl::make_unexpected(kNeedGhostscript);
    QTemporaryDir folder;
    if (!folder.isValid())
        return tl::make_unexpected("No temporary folder for Ghostscript: " +
                                   folder.errorString().toStdString());
    const QString input = folder.filePath("print.ps");
    {
        QFile file(input);
        const std::span<const uint8_t> postscript = PostScriptPart(bytes);
        // The file is buffered, so a full disk may show only at the flush. The end of the block
        // closes the file before gs opens it.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(postscript.data()),
                       static_cast<qint64>(postscript.size())) !=
                static_cast<qint64>(postscript.size()) ||
            !file.flush())
            return tl::make_unexpected("The PostScript print cannot be handed to Ghostscript: " +
                                       file.errorString().toStdString());
    }

    QProcess gs;
    gs.setProgram(program);
    gs.setArguments({"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop",
                     QString("-r%1").arg(limits.dpi), "-sDEVICE=png16m",
                     "-sOutputFile=" + folder.filePath("page-%d.png"), "-f", input});
    gs.setWorkingDirectory(folder.path());
    // gs is started by its absolute path, so it needs no PATH in its environment.
    gs.setProcessEnvironment(QProcessEnvironment());
    gs.setProcessChannelMode(QProcess::MergedChannels);
    gs.setStandardInputFile(QProcess::nullDevice());
    const rlim_t addressSpace = static_cast<rlim_t>(limits.addressSpace);
    // Runs in the child between fork and exec, so the limits bind gs and leave this process as it
    // was.
    gs.setChildProcessModifier([addressSpace] {
        const rlimit memory{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &memory);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    gs.start();
    if (!gs.waitForStarted())
        return tl::make_unexpected("Ghostscript cannot be started: " +
                                   gs.errorString().toStdString());
    if (!gs.waitForFinished(static_cast<int>(limits.time.count()))) {
        // The second wait lets the killed process end before its folder is removed.
        gs.kill();
        gs.waitForFinished();
        return tl::make_unexpected("Ghostscript gave no picture within " +
                                   std::to_string(limits.time.count() / 1000) +
                                   " s; the PostScript print was stopped");
    }
    const QByteArray output = gs.readAll();
    // By name, page-10.png sorts before page-2.png, so the list is only counted; the first page is
    // opened by its own name.
    const QStringList pages =
        QDir(folder.path()).entryList({"page-*.png"}, QDir::Files, QDir::Name);
    // An exit code of 0 without a page is a failure too.
    if (gs.exitStatus() != QProcess::NormalExit || gs.exitCode() != 0 || pages.isEmpty())
        return tl::make_unexpected(
            "Ghostscript could not render the PostScript print" +
            (output.trimmed().isEmpty() ? std::string() : ": " + FirstErrorLine(output)));
    const QImage page(folder.filePath("page-1.png"));
    if (page.isNull())
        return tl::make_unexpected("Ghostscript's picture cannot be read");
    DecodedPrint print;
    print.picture = DotsFromImage(page, {limits.dpi, limits.dpi});
    if (pages.size() > 1)
        print.warnings.push_back("The PostScript print has " + std::to_string(pages.size()) +
                                 " pages; the first is shown");
    return print;
}
