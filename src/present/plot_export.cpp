#include "present/plot_export.h"

#include <QColor>
#include <QIODevice>
#include <QImageWriter>
#include <map>

#include "present/encoder_table.h"
#include "present/gif_writer.h"
#include "present/pbm_writer.h"

namespace {

constexpr const char* kSvgExtension = ".svg";

bool PutBytes(const std::vector<uint8_t>& bytes, QIODevice& device, std::string& error) {
    const auto size = static_cast<qint64>(bytes.size());
    if (device.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        error = device.errorString().toStdString();
        return false;
    }
    return true;
}

// The colour picture reduced to a palette of at most 256 colours, the
// nearest kept without dithering so lines stay clean.
PalettePicture ToPalette(const QImage& image) {
    const QImage indexed = image.convertToFormat(
        QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither | Qt::ThresholdAlphaDither);
    PalettePicture picture;
    picture.width = indexed.width();
    picture.height = indexed.height();
    for (const QRgb colour : indexed.colorTable())
        picture.palette.push_back(colour & 0xFFFFFFu);
    const auto width = static_cast<std::size_t>(picture.width);
    picture.indices.resize(width * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        std::copy(indexed.constScanLine(y), indexed.constScanLine(y) + width,
                  picture.indices.begin() + static_cast<std::ptrdiff_t>(width * y));
    return picture;
}

bool WriteColourImage(const Plot& plot, const ImageEncoder& encoder,
                      const PlotImageOptions& options, QIODevice& device, std::string& error) {
    const QImage image = RenderPlotImage(plot, options.colours, options.size);
    std::vector<uint8_t> bytes;
    if (encoder.name == "GIF")
        return EncodePaletteGif(ToPalette(image), bytes, error) && PutBytes(bytes, device, error);
    QImageWriter writer(&device, encoder.format);
    if (writer.write(image))
        return true;
    error = writer.errorString().toStdString();
    return false;
}

} // namespace

std::string PlotFormatName(const std::string& path) {
    if (ImageExtension(path) == kSvgExtension)
        return "SVG";
    const ImageEncoder* encoder = FindImageEncoder(path);
    return encoder ? encoder->name : std::string();
}

bool WritePlot(const Plot& plot, const std::string& path, const PlotImageOptions& options,
               QIODevice& device, std::string& error) {
    if (ImageExtension(path) == kSvgExtension)
        return WritePlotSvg(plot, options.colours, options.size, device, error);
    const ImageEncoder* encoder = FindImageEncoder(path);
    if (!encoder) {
        error = "no image format has the extension \"" + ImageExtension(path) + "\"";
        return false;
    }
    if (encoder->name == "PDF")
        return WritePlotPdf(plot, options.colours, options.page, device, error);
    if (encoder->name == "PBM") {
        std::vector<uint8_t> bytes;
        return EncodeMonoPbm(RenderPlotMono(plot, options.size), bytes, error) &&
               PutBytes(bytes, device, error);
    }
    return WriteColourImage(plot, *encoder, options, device, error);
}
