#include <QCommandLineParser>
#include <cstdio>

#include "base/exception.h"
#include "cli/commands.h"
#include "core/decode_summary.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "present/image_export.h"
#include "present/plot_frame.h"

// zorvik-cli decode FILE... [-o OUT] [--classic] [--rotate DEG]
// [--printed-aspect]: each file replaces the capture buffer and is decoded,
// as opening them in turn would, in the printer language it is in. The
// picture settings are the stored ones; the options choose the classic
// picture, the turn (plots included: a quarter turn draws the plot on a
// turned picture) and the paper's aspect for this run. What the decoders
// warn of, and how a plot is drawn, goes to stderr; the decode line of the
// last file is the last line on stdout.
int RunDecode(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString("Decodes dump files into the screen picture.\n") +
                                     kEndOfOptionsHelp);
    parser.addPositionalArgument("FILE", "Dump files, opened one after another.", "FILE...");
    const QCommandLineOption output(
        {"o", "output"},
        "Write the picture to OUT, in the format of its extension (.pdf: the printed page).",
        "OUT");
    const QCommandLineOption classic(
        "classic",
        "The classic 576-column picture for this run (the stored setting is not changed).");
    parser.addOptions({output, classic, RotateOption(), PrintedAspectOption()});
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError("decode needs at least one FILE");

    AppSettings settings = StoredSettings();
    if (parser.isSet(classic))
        settings.m_bClassicPicture = true;
    if (parser.isSet(PrintedAspectOption()))
        settings.m_bPrintedAspect = true;
    if (!ReadRotateOption(parser, settings.m_nRotation))
        return UsageError(kRotateError);
    CZorvikApp app;
    app.UseSettings(settings);
    CZorvikDoc doc(app);
    for (const std::string& file : NativeArguments(files)) {
        try {
            doc.OnOpenDocument(file);
        } catch (const CNoPrintOutException& refused) {
            std::fprintf(stderr, "%s\n", refused.ReportText().c_str());
            return 1;
        } catch (const CException& error) {
            return Fail(error.ReportText());
        }
        for (const std::string& warning : app.PictureWarnings())
            std::fprintf(stderr, "zorvik-cli: %s: %s\n", file.c_str(), warning.c_str());
        if (!app.PictureError().empty())
            return Fail(file + ": " + app.PictureError());
        // How a plot is drawn, beside the decode line, which keeps its form.
        if (const std::optional<Plot>& plot = app.CapturedPlot())
            for (const std::string& notice : PlotNotices(*plot))
                std::fprintf(stderr, "%s\n", notice.c_str());
    }
    std::printf("%s\n", DecodeLine(app.Picture(), true).c_str());
    std::fflush(stdout);

    if (parser.isSet(output)) {
        const std::string name = NativeArgument(parser.value(output));
        const std::string caption = doc.PictureCaption();
        const std::optional<Plot>& plot = app.CapturedPlot();
        const auto saved = plot ? SavePlotImage(*plot, name, app.PlotOptions(caption))
                                : SavePictureImage(app.ShownDots(), name, app.PrintedPage(caption));
        if (!saved)
            return Fail(saved.error());
    }
    return 0;
}
