#include <QCommandLineParser>
#include <QThread>
#include <cstdio>
#include <malloc.h>
#include <tl/expected.hpp>
#include <unistd.h>

#include "cli/commands.h"
#include "core/app_settings.h"
#include "core/batch_convert.h"
#include "present/encoder_table.h"

namespace {

// "Converted 12 of 300" on a terminal's stderr, written over in place.
class ProgressLine {
public:
    explicit ProgressLine(std::size_t total) : m_total(total), m_shown(::isatty(2) == 1) {}
    ~ProgressLine() {
        if (m_shown && m_total > 0)
            std::fputs("\n", stderr);
    }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Clears the line, so that a message starts on a clean one.
    void Clear() const {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
    }
    void Show(std::size_t done) const {
        if (m_shown)
            std::fprintf(stderr, "\r\033[KConverted %zu of %zu", done, m_total);
    }

private:
    std::size_t m_total;
    bool m_shown;
};

// Reads the options over the stored settings in options and the default
// number of workers; gives the usage error of an option it cannot take.
tl::expected<void, std::string> ReadConvertOptions(const QCommandLineParser& parser,
                                                   ConvertOptions& options, int& workers) {
    if (parser.isSet("format")) {
        options.format = parser.value("format").toStdString();
        if (ConvertFormatExtension(options.format).empty())
            return tl::unexpected("-f " + options.format +
                                  " names no picture format; the formats are " +
                                  ImageExtensionList());
    }
    if (parser.isSet("d"))
        options.folder = NativeArgument(parser.value("d"));
    if (parser.isSet("classic"))
        options.picture.m_bClassicPicture = true;
    if (parser.isSet(PrintedAspectOption()))
        options.picture.m_bPrintedAspect = true;
    if (!ReadRotateOption(parser, options.picture.m_nRotation))
        return tl::unexpected(std::string(kRotateError));
    if (!ReadNumberOption(parser, "j", 1, workers))
        return tl::unexpected(std::string("-j takes a number of files at once, 1 or more"));
    return {};
}

} // namespace

// zorvik-cli convert FILE... [-d DIR] [-f FORMAT] [-j N] [--classic]
// [--rotate DEG]: each file decoded on its own into a fresh raster and
// written as DIR/<name>.<FORMAT>, N at a time; one line per file on stdout
// in the order given, failures on stderr, status 1 when any failed.
int RunConvert(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Converts dump files (raw print-outs or saved dumps) to pictures, each on its "
                "own.\n") +
        kEndOfOptionsHelp);
    parser.addPositionalArgument("FILE", "Dump files to convert.", "FILE...");
    parser.addOptions(
        {{"d", "Write the pictures into DIR (default: each file's own folder).", "DIR"},
         {{"f", "format"},
          "The pictures' format, as an extension: png (the default), pdf, jpg, gif, bmp, ...",
          "FORMAT"},
         {"j", "Convert N files at once (default: the number of processors).", "N"},
         {"classic", "The classic 576-column picture for this run (the stored setting is not "
                     "changed)."},
         RotateOption(),
         PrintedAspectOption()});
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    if (parser.positionalArguments().isEmpty())
        return UsageError("convert needs at least one FILE");

    ConvertOptions options;
    options.picture = StoredSettings();
    int workers = std::max(1, QThread::idealThreadCount());
    if (const auto read = ReadConvertOptions(parser, options, workers); !read)
        return UsageError(QString::fromStdString(read.error()));

    // Every file takes and gives back the same few hundred kilobytes (the
    // raster, the picture, the compressor's tables). Handing them back to
    // the system after each file and faulting them in again cost more than
    // the conversion itself, so freed memory stays with the process.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    const std::vector<std::string> inputs = NativeArguments(parser.positionalArguments());
    std::vector<ConvertItem> plan = PlanConversion(inputs, options);
    const ProgressLine progress(plan.size());
    std::size_t done = 0;
    bool failed = false;
    RunConversion(plan, options, workers, [&](const ConvertItem& item) {
        progress.Clear();
        if (item.Failed()) {
            failed = true;
            std::fprintf(stderr, "zorvik-cli: %s: %s\n", item.input.c_str(), item.error.c_str());
        } else {
            std::printf("%s -> %s %s\n", item.input.c_str(), item.output.c_str(),
                        item.summary.c_str());
            std::fflush(stdout);
        }
        progress.Show(++done);
    });
    return failed ? 1 : 0;
}
