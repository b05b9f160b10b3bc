/*
 * Wraps a PNG in an SVG document as base64 text. The two public functions differ only in the PNG
 * encoder they call; SvgHolding takes that encoder's result, error included, and builds the
 * document around it.
 */
#include "present/svg_writer.h"

#include <QByteArray>

#include "present/png_writer.h"

namespace {

tl::expected<std::vector<uint8_t>, std::string>
SvgHolding(const tl::expected<std::vector<uint8_t>, std::string>& png, int pictureWidth,
           int pictureHeight) {
    // The encoder's error goes to the caller unchanged, so the public functions need no check of
    // their own.
    if (!png)
        return tl::unexpected(png.error());
    // fromRawData does not copy, so png must stay alive until toBase64 has made its own buffer.
    // Base64 turns every 3 bytes into 4 characters: a PNG of 3000 bytes takes 4000.
    const QByteArray base64 = QByteArray::fromRawData(reinterpret_cast<const char*>(png->data()),
                                                      static_cast<qsizetype>(png->size()))
                                  .toBase64();
    const std::string width = std::to_string(pictureWidth);
    const std::string height = std::to_string(pictureHeight);
    // Pixelated and crisp-edges: browsers and renderers that scale the
    // picture keep its pixels square rather than smoothing them.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "version=\"1.1\" width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
        "\">\n<title>Screen dump</title>\n<image x=\"0\" y=\"0\" width=\"" + width +
        "\" height=\"" + height +
        "\" preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\" "
        "style=\"image-rendering:pixelated;image-rendering:crisp-edges\" "
        "xlink:href=\"data:image/png;base64,";
    // Starts with the quote that closes the href left open at the end of head; the base64 text
    // must go between the two.
    const std::string tail = "\"/>\n</svg>\n";
    std::vector<uint8_t> out;
    out.reserve(head.size() + static_cast<std::size_t>(base64.size()) + tail.size());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), base64.begin(), base64.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

} // namespace

tl::expected<std::vector<uint8_t>, std::string> EncodeRasterSvg(const MonoPicture& picture) {
    return SvgHolding(EncodeMonoPng(picture), picture.width, picture.height);
}

tl::expected<std::vector<uint8_t>, std::string> EncodeDotsSvg(const DotPicture& picture) {
    return SvgHolding(EncodeDotsPng(picture), picture.width, picture.height);
}
