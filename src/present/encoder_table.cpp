#include "present/encoder_table.h"

#include <QIODevice>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

#include "base/file_io.h"
#include "present/bmp_writer.h"
#include "present/dot_image.h"
#include "present/gif_writer.h"
#include "present/mono_qimage.h"
#include "present/pbm_writer.h"
#include "present/png_writer.h"
#include "present/qt_writer.h"
#include "present/svg_writer.h"

namespace {

using WriteResult = tl::expected<void, std::string>;

using Encoded = tl::expected<std::vector<uint8_t>, std::string>;

// Formats of Qt's that hold only black and white.
bool TwoColoursOnly(const QByteArray& format) {
    return format == "xbm";
}

WriteResult WriteWithQt(const ImageEncoder& self, const MonoPicture& picture, const PageOptions&,
                        QIODevice& device) {
    return WriteWithQtWriter(picture, self.format, device);
}

WriteResult WriteColourWithQt(const ImageEncoder& self, const DotPicture& picture,
                              const PageOptions& options, QIODevice& device) {
    if (TwoColoursOnly(self.format))
        return WriteWithQt(self, MonoFromDots(picture), options, device);
    return WriteImageWithQtWriter(DotImage(picture), self.format, device);
}

WriteResult WritePdfPage(const ImageEncoder&, const MonoPicture& picture,
                         const PageOptions& options, QIODevice& device) {
    return WritePicturePdf(ToQImage(picture), options, device);
}

WriteResult WriteColourPdfPage(const ImageEncoder&, const DotPicture& picture,
                               const PageOptions& options, QIODevice& device) {
    return WritePicturePdf(DotImage(picture), options, device);
}

// Our own writers encode into memory; this puts their bytes onto the device.
template <class Picture, Encoded (*Encode)(const Picture&)>
WriteResult WriteWithOwn(const ImageEncoder&, const Picture& picture, const PageOptions&,
                         QIODevice& device) {
    return WriteEncodedBytes(Encode(picture), device);
}

// Our PNG, which carries the picture's info in its text chunks.
WriteResult WritePng(const ImageEncoder&, const MonoPicture& picture, const PageOptions& options,
                     QIODevice& device) {
    return WriteEncodedBytes(EncodeMonoPng(picture, options.info), device);
}
WriteResult WriteDotsPng(const ImageEncoder&, const DotPicture& picture, const PageOptions& options,
                         QIODevice& device) {
    return WriteEncodedBytes(EncodeDotsPng(picture, options.info), device);
}

// A colour picture in a format that holds only black and white: every ink
// black, as "Monochrome prints" shows it.
template <Encoded (*Encode)(const MonoPicture&)>
WriteResult WriteInkAsBlack(const ImageEncoder&, const DotPicture& picture, const PageOptions&,
                            QIODevice& device) {
    return WriteEncodedBytes(Encode(MonoFromDots(picture)), device);
}

// GIF holds at most 256 colours: more are reduced to Qt's palette first.
Encoded EncodeColourGif(const DotPicture& picture) {
    if (const std::optional<PalettePicture> palette = PaletteFromDots(picture))
        return EncodePaletteGif(*palette);
    const QImage reduced = DotImage(picture).convertToFormat(QImage::Format_Indexed8);
    const std::optional<PalettePicture> palette = PaletteFromDots(DotsFromImage(reduced, {}));
    if (!palette)
        return tl::unexpected<std::string>("the picture has too many colours for a GIF");
    return EncodePaletteGif(*palette);
}

// A colour BMP is Qt's: 8 bits a pixel with a palette, or 24.
WriteResult WriteColourBmp(const ImageEncoder&, const DotPicture& picture, const PageOptions&,
                           QIODevice& device) {
    return WriteImageWithQtWriter(DotImage(picture), "bmp", device);
}

ImageEncoder QtEncoder(std::string name, const char* format, std::vector<std::string> exts) {
    return {std::move(name), format, std::move(exts), WriteWithQt, WriteColourWithQt};
}

// The head of the table: the formats the program's own texts name, in
// this order; only JPEG is Qt's.
const std::vector<ImageEncoder>& LeadingEncoders() {
    static const std::vector<ImageEncoder> table = {
        {"PNG", "png", {".png"}, WritePng, WriteDotsPng},
        QtEncoder("JPEG", "jpeg", {".jpeg", ".jpg", ".jpe", ".jfif"}),
        {"BMP", "bmp", {".bmp"}, WriteWithOwn<MonoPicture, EncodeMonoBmp>, WriteColourBmp},
        {"GIF",
         "gif",
         {".gif"},
         WriteWithOwn<MonoPicture, EncodeGif>,
         WriteWithOwn<DotPicture, EncodeColourGif>},
    };
    return table;
}

// Our own writers that come later in the table, in its alphabetical
// order, whether or not Qt declares the same format.
const std::vector<ImageEncoder>& OwnLaterEncoders() {
    static const std::vector<ImageEncoder> table = {
        {"PBM",
         "pbm",
         {".pbm"},
         WriteWithOwn<MonoPicture, EncodeMonoPbm>,
         WriteInkAsBlack<EncodeMonoPbm>},
        {"PDF", "pdf", {".pdf"}, WritePdfPage, WriteColourPdfPage},
        {"SVG",
         "svg",
         {".svg"},
         WriteWithOwn<MonoPicture, EncodeRasterSvg>,
         WriteWithOwn<DotPicture, EncodeDotsSvg>},
    };
    return table;
}

// Formats that come later in the table and that every Qt has built in;
// each declares only its own name, so no other entry can match it first.
const std::vector<ImageEncoder>& BuiltInLaterEncoders() {
    static const std::vector<ImageEncoder> table = {
        OwnLaterEncoders()[0],
        OwnLaterEncoders()[1],
        QtEncoder("PGM", "pgm", {".pgm"}),
        QtEncoder("PPM", "ppm", {".ppm"}),
        OwnLaterEncoders()[2],
        QtEncoder("XBM", "xbm", {".xbm"}),
        QtEncoder("XPM", "xpm", {".xpm"}),
    };
    return table;
}

// Qt format names that are another name of the same writer.
QByteArray CanonicalFormat(const QByteArray& format) {
    static const std::map<QByteArray, QByteArray> aliases = {{"jpg", "jpeg"}, {"tif", "tiff"}};
    const auto it = aliases.find(format);
    return it == aliases.end() ? format : it->second;
}

// Writers Qt declares that cannot hold the picture as it is: the icon
// formats scale it down to an icon, and the WBMP writer garbles a width
// that is a multiple of 128 (640 pixels, the real instruments' rows).
bool IsUnfit(const QByteArray& format) {
    static const std::set<QByteArray> unfit = {"cur", "icns", "ico", "wbmp"};
    return unfit.count(format) != 0;
}

bool Declares(const std::vector<ImageEncoder>& table, const std::string& ext) {
    return std::any_of(table.begin(), table.end(), [&](const ImageEncoder& e) {
        return std::find(e.extensions.begin(), e.extensions.end(), ext) != e.extensions.end();
    });
}

// Qt's formats and our later ones, lower case, sorted, each once.
std::vector<QByteArray> LaterFormats() {
    std::vector<QByteArray> formats = QtWriterFormats();
    for (const ImageEncoder& own : OwnLaterEncoders())
        formats.push_back(own.format);
    for (QByteArray& format : formats)
        format = format.toLower();
    std::sort(formats.begin(), formats.end());
    formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
    return formats;
}

std::vector<ImageEncoder> BuildTable() {
    std::vector<ImageEncoder> table = LeadingEncoders();
    const auto leading = static_cast<std::ptrdiff_t>(table.size());
    for (const QByteArray& format : LaterFormats()) {
        const std::string ext = "." + format.toStdString();
        if (IsUnfit(format) || Declares(table, ext))
            continue;
        const QByteArray canonical = CanonicalFormat(format);
        const auto owner =
            std::find_if(table.begin() + leading, table.end(),
                         [&](const ImageEncoder& e) { return e.format == canonical; });
        const auto own = std::find_if(OwnLaterEncoders().begin(), OwnLaterEncoders().end(),
                                      [&](const ImageEncoder& e) { return e.format == canonical; });
        if (owner != table.end())
            owner->extensions.push_back(ext);
        else if (own != OwnLaterEncoders().end())
            table.push_back(*own);
        else
            table.push_back(QtEncoder(canonical.toUpper().toStdString(), canonical, {ext}));
    }
    return table;
}

const ImageEncoder* FindIn(const std::vector<ImageEncoder>& table, const std::string& ext) {
    for (const ImageEncoder& encoder : table)
        if (std::find(encoder.extensions.begin(), encoder.extensions.end(), ext) !=
            encoder.extensions.end())
            return &encoder;
    return nullptr;
}

} // namespace

tl::expected<void, std::string>
WriteEncodedBytes(const tl::expected<std::vector<uint8_t>, std::string>& encoded,
                  QIODevice& device) {
    if (!encoded)
        return tl::unexpected(encoded.error());
    const auto size = static_cast<qint64>(encoded->size());
    if (device.write(reinterpret_cast<const char*>(encoded->data()), size) != size)
        return tl::unexpected(device.errorString().toStdString());
    return {};
}

tl::expected<void, std::string> ImageEncoder::Write(const DotPicture& picture, QIODevice& device,
                                                    const PageOptions& options) const {
    if (!picture.IsColour())
        return write(*this, MonoFromDots(picture), options, device);
    return writeColour(*this, picture, options, device);
}

const std::vector<ImageEncoder>& ImageEncoders() {
    static const std::vector<ImageEncoder> table = BuildTable();
    return table;
}

std::string ImageExtension(const std::string& path) {
    return QString::fromStdString(PathExtension(path)).toLower().toStdString();
}

const ImageEncoder* FindImageEncoder(const std::string& path) {
    const std::string ext = ImageExtension(path);
    if (ext.empty())
        return nullptr;
    if (const ImageEncoder* encoder = FindIn(LeadingEncoders(), ext))
        return encoder;
    if (const ImageEncoder* encoder = FindIn(BuiltInLaterEncoders(), ext))
        return encoder;
    return FindIn(ImageEncoders(), ext);
}

std::string ImageExtensionList() {
    std::string list;
    for (const ImageEncoder& encoder : ImageEncoders())
        for (const std::string& ext : encoder.extensions)
            list += (list.empty() ? "" : ", ") + ext;
    return list;
}
