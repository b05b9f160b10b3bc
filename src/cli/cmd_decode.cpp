#include <QCommandLineParser>
#include <cstdio>

#include "base/exception.h"
#include "cli/commands.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "present/image_export.h"

// zorvik-cli decode FILE... [-o OUT] [--classic] [--rotate DEG]: each file
// replaces the capture buffer and is decoded into the one screen raster, as
// opening them in turn would. The picture settings are the stored ones;
// --classic chooses the classic picture and --rotate the turn for this run.
int RunDecode(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Decodes dump files into the screen raster.");
    parser.addPositionalArgument("FILE", "Dump files, opened one after another.", "FILE...");
    const QCommandLineOption output(
        {"o", "output"},
        "Write the picture to OUT, in the format of its extension (.pdf: the printed page).",
        "OUT");
    const QCommandLineOption classic(
        "classic",
        "The classic 576-column picture for this run (the stored setting is not changed).");
    parser.addOptions({output, classic, RotateOption()});
    if (int status = 0; !ParseCommand(parser, args, status))
        return status;
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError("decode needs at least one FILE");

    AppSettings settings = StoredSettings();
    if (parser.isSet(classic))
        settings.m_bClassicPicture = true;
    if (!ReadRotateOption(parser, settings.m_nRotation))
        return UsageError(kRotateError);
    CZorvikApp app;
    app.UseSettings(settings);
    CZorvikDoc doc(app);
    try {
        for (const QString& file : files)
            doc.OnOpenDocument(file.toStdString());
    } catch (const CException& error) {
        return Fail(QString::fromStdString(error.ReportText()));
    }
    const std::optional<Plot>& plot = app.CapturedPlot();
    if (plot)
        std::printf("plot vectors=%zu labels=%zu\n", plot->Vectors(), plot->labels.size());
    else
        std::printf("rows=%u width=%d newpage=%d\n", app.m_nRows, app.m_nWidth,
                    app.m_bNewPage ? 1 : 0);
    std::fflush(stdout);

    if (parser.isSet(output)) {
        const std::string name = parser.value(output).toStdString();
        const std::string caption = doc.PictureCaption();
        const auto saved = plot ? SavePlotImage(*plot, name, app.PlotOptions(caption))
                                : SaveViewImage(app.Raster(), name, app.PrintedPage(caption));
        if (!saved)
            return Fail(QString::fromStdString(saved.error()));
    }
    return 0;
}
