/*
 * Saves rasters, dot pictures and plots as image files, choosing the format from the file name's
 * extension. Each save settles the name, finds the format, checks the target folder and only then
 * lets WriteEncodedFile encode into a temporary file that replaces the target on success. The dump
 * variants first make a missing folder and then take the same path, so they must do it before the
 * target check. A result is either the path written or a clause that says what went wrong.
 */
#include "present/image_export.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "base/file_io.h"
#include "present/encoder_table.h"
#include "present/mono_picture.h"
#include "present/plot_export.h"

namespace {

std::string DefaultImageName() {
    // The single quotes keep letters such as the "s" of the extension-free prefix from being read
    // as time fields. The ".jpg" end makes the default name choose a format like any other.
    return QDateTime::currentDateTime().toString("'Screen_'yyyyMMddhhmmss'.jpg'").toStdString();
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Why path names no format, and the extensions that do.
std::string NoFormatText(const std::string& path) {
    const std::string ext = ImageExtension(path);
    const std::string why =
        ext.empty()
            ? Quoted(path) + " has no extension, so it names no image format"
            : "no image format has the extension " + Quoted(ext) + " (" + Quoted(path) + ")";
    return why +
           "; add one of these extensions at the end of the file name: " + ImageExtensionList();
}

using SaveResult = tl::expected<std::string, std::string>;

// Encodes the picture with encode straight into the new file (a QFile on
// the temporary file's descriptor), which is committed only when every
// byte is written: a short write (disk full) shows as the file's error at
// the flush, and the old file stays as it was. Gives the path written.
SaveResult
WriteEncodedFile(const std::string& writerName,
                 const std::function<tl::expected<void, std::string>(QIODevice&)>& encode,
                 const std::string& path, CommitSync sync) {
    const std::string name = Quoted(path);
    // Both kinds of failure come back through the same error of CommitFileFrom; this flag tells
    // them apart when the message is made.
    bool encoderFailed = false;
    const auto written = CommitFileFrom(
        path,
        [&](int fd) -> tl::expected<void, std::string> {
            QFile file;
            // The descriptor belongs to the caller of this lambda, so QFile must leave it open
            // when it goes out of scope.
            if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return tl::unexpected(file.errorString().toStdString());
            if (const auto done = encode(file); !done) {
                encoderFailed = true;
                return tl::unexpected("the " + writerName + " writer failed on " + name +
                                      (done.error().empty() ? std::string() : ": " + done.error()));
            }
            // QFile buffers its writes, so the encoder can report success while bytes are still
            // waiting; they have to reach the descriptor before the lambda reports success.
            if (!file.flush() || file.error() != QFileDevice::NoError)
                return tl::unexpected(file.errorString().toStdString());
            return {};
        },
        sync);
    // An encoder's message already names the writer and the file, so it passes unchanged. Failures
    // to open, flush or commit get the "cannot write" prefix.
    if (!written)
        return tl::unexpected(encoderFailed ? written.error().text
                                            : "cannot write " + name + ": " + written.error().text);
    return path;
}

// What is wrong with writing path, or an empty text.
std::string TargetProblem(const std::string& path) {
    // A bare file name has the current folder as its dir(), so it passes the first test.
    const QFileInfo target(QString::fromStdString(path));
    if (!target.dir().exists())
        return "the folder " + Quoted(target.path().toStdString()) + " does not exist";
    if (target.isDir())
        return Quoted(path) + " is a folder";
    return {};
}

// The name's missing folder made when the extension names a format.
std::string MakeFolderFor(const std::string& name, bool namesFormat) {
    // An empty name will become a default name in the current folder, so there is nothing to make.
    // With an unknown extension no folder is left behind, and the save that follows reports the
    // extension.
    if (name.empty() || !namesFormat)
        return {};
    const QString folder = QFileInfo(QString::fromStdString(name)).absolutePath();
    // mkpath also succeeds when the folder is already there, and it makes missing parents too.
    return QDir().mkpath(folder) ? std::string()
                                 : "cannot make the folder " + Quoted(folder.toStdString());
}

} // namespace

namespace {

// Writes a picture (a MonoPicture or a DotPicture) with the encoder the
// name's extension chooses.
template <class Picture>
SaveResult SaveWithEncoder(const Picture& picture, const std::string& requested,
                           const PageOptions& page, CommitSync sync = CommitSync::Always) {
    // The default name holds the current time, so it is taken once: the check, the write and the
    // result must all speak of the same path.
    const std::string path = requested.empty() ? DefaultImageName() : requested;
    // The format comes before the folder, so a name with both faults is reported for its
    // extension.
    const ImageEncoder* encoder = FindImageEncoder(path);
    if (!encoder)
        return tl::unexpected(NoFormatText(path));
    if (std::string problem = TargetProblem(path); !problem.empty())
        return tl::unexpected(std::move(problem));
    // The type of picture selects the Write overload, 1-bit or dots. The lambda may hold
    // references because it is run before this call returns.
    return WriteEncodedFile(
        encoder->name, [&](QIODevice& device) { return encoder->Write(picture, device, page); },
        path, sync);
}

std::string MakeImageFolderFor(const std::string& name) {
    return MakeFolderFor(name, FindImageEncoder(name) != nullptr);
}

} // namespace

SaveResult SaveViewImage(const RasterView& raster, const std::string& requested,
                         const PageOptions& page) {
    // The rendered picture is at least 1 x 1, even for an empty raster, so the encoder is never
    // given a zero size.
    return SaveWithEncoder(RenderPictureBits(raster), requested, page);
}

SaveResult SaveDumpImage(const RasterView& raster, const std::string& name,
                         const PageOptions& page) {
    if (std::string problem = MakeImageFolderFor(name); !problem.empty())
        return tl::unexpected(std::move(problem));
    return SaveViewImage(raster, name, page);
}

SaveResult SavePictureImage(const DotPicture& shown, const std::string& requested,
                            const PageOptions& page, CommitSync sync) {
    // Encoders can refuse a zero size, as the GIF one does, so an empty print becomes a single dot
    // that keeps the print's dpi.
    if (shown.IsNull())
        return SaveWithEncoder(MakeMonoDots(1, 1, shown.dpi), requested, page, sync);
    return SaveWithEncoder(shown, requested, page, sync);
}

SaveResult SaveDumpPicture(const DotPicture& shown, const std::string& name,
                           const PageOptions& page) {
    if (std::string problem = MakeImageFolderFor(name); !problem.empty())
        return tl::unexpected(std::move(problem));
    // Passes no sync, so the header's default, CommitSync::Always, applies.
    return SavePictureImage(shown, name, page);
}

SaveResult SavePlotImage(const Plot& plot, const std::string& requested,
                         const PlotImageOptions& options, CommitSync sync) {
    const std::string path = requested.empty() ? DefaultImageName() : requested;
    // Plots have their own set of formats, so the extension is looked up with PlotFormatName and
    // not in the encoder table. The name it gives also serves as the writer's name in messages.
    const std::string format = PlotFormatName(path);
    if (format.empty())
        return tl::unexpected(NoFormatText(path));
    if (std::string problem = TargetProblem(path); !problem.empty())
        return tl::unexpected(std::move(problem));
    return WriteEncodedFile(
        format, [&](QIODevice& device) { return WritePlot(plot, path, options, device); }, path,
        sync);
}

SaveResult SaveDumpPlot(const Plot& plot, const std::string& name,
                        const PlotImageOptions& options) {
    // The folder depends on the plot formats, the same test that SavePlotImage makes next.
    if (std::string problem = MakeFolderFor(name, !PlotFormatName(name).empty()); !problem.empty())
        return tl::unexpected(std::move(problem));
    return SavePlotImage(plot, name, options);
}
