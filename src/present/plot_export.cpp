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

bool WriteColourImage(const Plot& plot, const ImageEncoder& encoder,
                      const PlotImageOptions& options, QIODevice& device, std::string& error) {
    const QImage image = RenderPlotImage(plot, options.colours, options.size);
    const auto encode = encoder.name == "PNG"   ? EncodePalettePng
                        : encoder.name == "GIF" ? EncodePaletteGif
                                                : nullptr;
    if (encode) {
        std::vector<uint8_t> bytes;
        return encode(PlotPalettePicture(image, PlotInks(plot, options.colours)), bytes, error) &&
               WriteEncodedBytes(bytes, device, error);
    }
    QImageWriter writer(&device, encoder.format);
    if (writer.write(image))
        return true;
    error = writer.errorString().toStdString();
    return false;
}

} // namespace

std::string PlotFormatName(const std::string& path) {
    const ImageEncoder* encoder = FindImageEncoder(path);
    return encoder ? encoder->name : std::string();
}

bool WritePlot(const Plot& plot, const std::string& path, const PlotImageOptions& options,
               QIODevice& device, std::string& error) {
    const ImageEncoder* encoder = FindImageEncoder(path);
    if (!encoder) {
        error = "no image format has the extension \"" + ImageExtension(path) + "\"";
        return false;
    }
    if (encoder->name == "SVG")
        return WritePlotSvg(plot, options.colours, options.size, device, error);
    if (encoder->name == "PDF")
        return WritePlotPdf(plot, options.colours, options.page, device, error);
    if (encoder->name == "PBM") {
        std::vector<uint8_t> bytes;
        return EncodeMonoPbm(RenderPlotMono(plot, options.size), bytes, error) &&
               WriteEncodedBytes(bytes, device, error);
    }
    return WriteColourImage(plot, *encoder, options, device, error);
}
