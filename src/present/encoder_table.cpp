#include "present/encoder_table.h"

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <map>
#include <set>

#include "present/gif_writer.h"
#include "present/png_writer.h"

namespace {

bool WriteWithQt(const ImageEncoder& self, const QImage& image, QIODevice& device,
                 std::string& error) {
    QImageWriter writer(&device, self.format);
    if (writer.write(image))
        return true;
    error = writer.errorString().toStdString();
    return false;
}

// PNG: our own writer for the 1-bit picture of the screen (no image
// plugins loaded), Qt's for anything else.
bool WriteWithPng(const ImageEncoder& self, const QImage& image, QIODevice& device,
                  std::string& error) {
    if (image.format() == QImage::Format_Mono)
        return WriteMonoPng(image, device, error);
    return WriteWithQt(self, image, device, error);
}

bool WriteWithGiflib(const ImageEncoder&, const QImage& image, QIODevice& device,
                     std::string& error) {
    return WriteGif(image, device, error);
}

ImageEncoder QtEncoder(std::string name, const char* format, std::vector<std::string> exts) {
    return {std::move(name), format, std::move(exts), WriteWithQt};
}

// The head of the table: the formats the program's own texts name, in
// this order; only JPEG needs an image plugin.
const std::vector<ImageEncoder>& LeadingEncoders() {
    static const std::vector<ImageEncoder> table = {
        {"PNG", "png", {".png"}, WriteWithPng},
        QtEncoder("JPEG", "jpeg", {".jpeg", ".jpg", ".jpe", ".jfif"}),
        QtEncoder("BMP", "bmp", {".bmp"}),
        {"GIF", {}, {".gif"}, WriteWithGiflib},
    };
    return table;
}

// Formats built into QtGui that come later in the table; each declares
// only its own name, so no other entry can match it first.
const std::vector<ImageEncoder>& BuiltInLaterEncoders() {
    static const std::vector<ImageEncoder> table = {
        QtEncoder("PBM", "pbm", {".pbm"}), QtEncoder("PGM", "pgm", {".pgm"}),
        QtEncoder("PPM", "ppm", {".ppm"}), QtEncoder("XBM", "xbm", {".xbm"}),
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

std::vector<ImageEncoder> BuildTable() {
    std::vector<ImageEncoder> table = LeadingEncoders();
    const std::size_t leading = table.size();
    QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    std::sort(formats.begin(), formats.end());
    for (const QByteArray& raw : formats) {
        const QByteArray format = raw.toLower();
        const std::string ext = "." + format.toStdString();
        if (IsUnfit(format) || Declares(table, ext))
            continue;
        const QByteArray canonical = CanonicalFormat(format);
        const auto owner =
            std::find_if(table.begin() + leading, table.end(),
                         [&](const ImageEncoder& e) { return e.format == canonical; });
        if (owner != table.end())
            owner->extensions.push_back(ext);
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

const std::vector<ImageEncoder>& ImageEncoders() {
    static const std::vector<ImageEncoder> table = BuildTable();
    return table;
}

std::string ImageExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string::npos)
        return {};
    return QString::fromStdString(last.substr(dot)).toLower().toStdString();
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
