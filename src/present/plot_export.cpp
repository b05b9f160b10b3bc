/*
 * Picks an encoder by the path's extension and sends the plot down one of three routes: vectors
 * for SVG and PDF, a two-tone rendering for PBM, and a colour rendering for the rest. WritePlot
 * tests the special names first and leaves what remains to WriteColourImage, so a format with its
 * own writer has to be tested before that last call. Nothing here opens the path: it only selects
 * the format, and the bytes go to the device.
 */
#include "present/plot_export.h"

#include <QColor>
#include <QIODevice>
#include <QImageWriter>
#include <map>

#include "present/encoder_table.h"
#include "present/gif_writer.h"
#include "present/pbm_writer.h"
#include "present/plot_palette.h"
#include "present/png_writer.h"

namespace {

tl::expected<void, std::string> WriteColourImage(const Plot& plot, const ImageEncoder& encoder,
                                                 const PlotImageOptions& options,
                                                 QIODevice& device) {
    const QImage image = RenderPlotImage(plot, options.Style(), options.size);
    if (encoder.name == "PNG" || encoder.name == "GIF") {
        // The inks come from the plot, not from the image, so the palette holds the pens' full
        // colours even where thin lines leave only pale pixels.
        const PalettePicture picture = PlotPalettePicture(image, PlotInks(plot, options.colours));
        return WriteEncodedBytes(encoder.name == "PNG"
                                     ? EncodePalettePng(picture, options.page.info)
                                     : EncodePaletteGif(picture),
                                 device);
    }
    // The format is passed outright because a bare device has no file name to take it from.
    QImageWriter writer(&device, encoder.format);
    if (writer.write(image))
        return {};
    return tl::unexpected(writer.errorString().toStdString());
}

} // namespace

std::string PlotFormatName(const std::string& path) {
    const ImageEncoder* encoder = FindImageEncoder(path);
    return encoder ? encoder->name : std::string();
}

tl::expected<void, std::string> WritePlot(const Plot& plot, const std::string& path,
                                          const PlotImageOptions& options, QIODevice& device) {
    const ImageEncoder* encoder = FindImageEncoder(path);
    if (!encoder)
        return tl::unexpected("no image format has the extension \"" + ImageExtension(path) + "\"");
    if (encoder->name == "SVG")
        return WritePlotSvg(plot, options.Style(), options.size, device);
    if (encoder->name == "PDF")
        return WritePlotPdf(plot, options.Style(), options.page, device);
    if (encoder->name == "PBM")
        return WriteEncodedBytes(EncodeMonoPbm(RenderPlotMono(plot, options.Style(), options.size)),
                                 device);
    return WriteColourImage(plot, *encoder, options, device);
}
