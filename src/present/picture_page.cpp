/*
 * Lays out a picture with its caption on a page and writes such a page as a PDF. PaintPicturePage
 * asks CaptionSpace how much to keep free, lets PicturePlacement choose the rectangle, draws the
 * picture and hands its lower edge to PaintCaption. WritePicturePdf wraps that painting in a
 * callback for WritePdfPage, which sets up the writer, runs the callback and, when there is
 * picture info, amends the finished bytes before they reach the device.
 */
#include "present/picture_page.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "base/file_io.h"
#include "present/pdf_info.h"

namespace {

constexpr qreal kCaptionPoints = 8;
constexpr const char* kPaperSizeFile = "/etc/papersize";

QFont CaptionFont() {
    QFont font;
    font.setPointSizeF(kCaptionPoints);
    return font;
}

// The paper called `name` ("a4", "Letter", ...), or an invalid size.
QPageSize PaperNamed(QString name) {
    // An unset variable or unreadable file arrives here as an empty name and gives the invalid
    // size that lets DefaultPaperSize try the next source.
    name = name.trimmed();
    if (name.isEmpty())
        return {};
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const auto size = static_cast<QPageSize::PageSizeId>(id);
        if (size != QPageSize::Custom &&
            QPageSize::key(size).compare(name, Qt::CaseInsensitive) == 0)
            return QPageSize(size);
    }
    return {};
}

// The first line of /etc/papersize that is not a comment.
QString PaperSizeFileName() {
    const tl::expected<std::vector<uint8_t>, FileError> bytes = ReadWholeFile(kPaperSizeFile);
    if (!bytes)
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(bytes->data()),
                                           static_cast<qsizetype>(bytes->size()));
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
            return line;
    return {};
}

// The picture at the placement's size: as it is when scaled by a whole
// factor (the page device scales it without smoothing), else scaled down
// smoothly here in grey levels.
QImage PictureAtSize(const QImage& picture, QSize size) {
    // A 640x480 picture with a 1280x960 target gives 2 dots and is returned untouched. A shrunk
    // one is scaled in grey, because a one-bit image could not hold the levels in between. The
    // division relies on PicturePlacement having turned empty pictures away.
    const int dots = size.width() / picture.width();
    if (dots >= 1 && size == picture.size() * dots)
        return picture;
    return picture.convertToFormat(QImage::Format_Grayscale8)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QRect PicturePlacement(QSize picture, QSize area, int below, bool oneDotPerPixel) {
    if (picture.isEmpty() || area.isEmpty())
        return {};
    if (oneDotPerPixel)
        return QRect(QPoint(0, 0), picture);
    const int height = area.height() - std::max(below, 0);
    if (height <= 0)
        return {};
    const double fit =
        std::min(double(area.width()) / picture.width(), double(height) / picture.height());
    QSize size;
    // Rounding the factor down gives every pixel the same number of dots. A 640x480 picture on
    // 2000x1500 dots with 100 kept below has 1400 in height, so fit is about 2.92, the size
    // 1280x960 and the left margin 360.
    if (fit >= 1) {
        const int dots = static_cast<int>(std::floor(fit));
        size = picture * dots;
    } else {
        // A very flat picture would otherwise vanish: 4000x2 on a width of 1000 gives a height of
        // 0.5, cut to 0 and raised to 1.
        size = QSize(std::max(1, static_cast<int>(picture.width() * fit)),
                     std::max(1, static_cast<int>(picture.height() * fit)));
    }
    return QRect(QPoint((area.width() - size.width()) / 2, 0), size);
}

int CaptionSpace(QPainter& painter, const PageOptions& options) {
    if (options.caption.empty())
        return 0;
    // Measuring against the painter's device turns the point size into that device's dots. The sum
    // must match PaintCaption: half a line as gap and one line of text, so 30 dots for a line
    // height of 20.
    const QFontMetrics metrics(CaptionFont(), painter.device());
    return metrics.height() / 2 + metrics.height();
}

void PaintCaption(QPainter& painter, const PageOptions& options, int pictureBottom) {
    if (options.caption.empty())
        return;
    const QSize area(painter.device()->width(), painter.device()->height());
    const QFont font = CaptionFont();
    const QFontMetrics metrics(font, painter.device());
    const int top = pictureBottom < 0 ? 0 : pictureBottom + metrics.height() / 2;
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Under the picture: centred below the scaled one, from the left edge
    // below the one in the corner.
    const QRect line(0, top, area.width(), metrics.height());
    const Qt::Alignment across = options.oneDotPerPixel ? Qt::AlignLeft : Qt::AlignHCenter;
    // A caption too wide for the page loses its middle, so its beginning and end stay readable.
    painter.drawText(
        line, static_cast<int>(across | Qt::AlignTop),
        metrics.elidedText(QString::fromStdString(options.caption), Qt::ElideMiddle, area.width()));
    painter.restore();
}

void PaintPicturePage(QPainter& painter, const QImage& picture, const PageOptions& options) {
    const QSize area(painter.device()->width(), painter.device()->height());
    // Stays -1 when no picture is drawn, which sends the caption to the top of the page.
    int pictureBottom = -1;
    if (!picture.isNull()) {
        const QRect target = PicturePlacement(picture.size(), area, CaptionSpace(painter, options),
                                              options.oneDotPerPixel);
        if (!target.isEmpty()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(target, PictureAtSize(picture, target.size()));
            painter.restore();
            // QRect::bottom() is the last row inside the rectangle, so the first free row is one
            // further.
            pictureBottom = target.bottom() + 1;
        }
    }
    PaintCaption(painter, options, pictureBottom);
}

QPageSize DefaultPaperSize() {
    // Both names are fetched before the loop starts, so the file is read even if PAPERSIZE is
    // valid.
    for (const QString& name : {qEnvironmentVariable("PAPERSIZE"), PaperSizeFileName()}) {
        const QPageSize size = PaperNamed(name);
        if (size.isValid())
            return size;
    }
    return QPageSize(QLocale::system().measurementSystem() == QLocale::ImperialUSSystem
                         ? QPageSize::Letter
                         : QPageSize::A4);
}

namespace {

QByteArray XmlEscaped(const std::string& text) {
    // Escaping keeps a <, > or & in the text from being taken as markup.
    return QString::fromStdString(text).toHtmlEscaped().toUtf8();
}

// An XMP packet with the page's title and the picture's info: where
// readers of PDF metadata (pdfinfo -meta, exiftool, file managers) look.
QByteArray XmpMetadata(const std::string& title, const PictureInfo& info) {
    QByteArray xmp = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                     "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                     "<rdf:Description rdf:about=\"\" "
                     "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                     "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
    xmp += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(title) +
           "</rdf:li></rdf:Alt></dc:title>\n";
    xmp += "<xmp:CreatorTool>Zorvik</xmp:CreatorTool>\n";
    if (info.captured)
        xmp += "<xmp:CreateDate>" + XmlEscaped(IsoTime(*info.captured)) + "</xmp:CreateDate>\n";
    if (!info.source.empty())
        xmp += "<dc:source>" + XmlEscaped(info.source) + "</dc:source>\n";
    if (!info.description.empty())
        xmp += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
               XmlEscaped(info.description) + "</rdf:li></rdf:Alt></dc:description>\n";
    xmp += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return xmp;
}

} // namespace

tl::expected<void, std::string>
WritePdfPage(const std::string& title, const std::function<void(QPainter&)>& paint,
             QIODevice& device, QPageLayout::Orientation orientation, const PictureInfo& info) {
    // The caption's fonts come with the GUI application; without one Qt
    // would end the program at the first text.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return tl::unexpected<std::string>(
            "PDF pages can only be written by a program with Qt's fonts loaded");
    // A page that says something of its picture is written whole in memory
    // first: its document information follows the writer's last byte.
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    // Without info the writer streams straight to device, so a later failure can leave part of a
    // file there; with info, device gets nothing until the page is complete.
    QPdfWriter writer(info.IsEmpty() ? &device : static_cast<QIODevice*>(&page));
    writer.setCreator(QStringLiteral("Zorvik"));
    writer.setTitle(QString::fromStdString(title));
    if (!info.IsEmpty())
        writer.setDocumentXmpMetadata(XmpMetadata(title, info));
    // Size and orientation must be set before the painter begins, since that starts the first
    // page.
    if (!writer.setPageSize(DefaultPaperSize()))
        return tl::unexpected<std::string>("the PDF writer refused the paper size");
    writer.setPageOrientation(orientation);
    // Declared after writer and page, so on an early return it is destroyed before them.
    QPainter painter;
    if (!painter.begin(&writer))
        return tl::unexpected<std::string>("the PDF writer could not start the page");
    paint(painter);
    // Ending the painter makes the writer finish the file; until then page lacks the trailer that
    // WithPdfInfo looks for.
    if (!painter.end())
        return tl::unexpected<std::string>("the PDF writer could not finish the page");
    if (info.IsEmpty())
        return {};
    const QByteArray amended = WithPdfInfo(page.data(), PdfInfoOf(title, info));
    if (device.write(amended) != amended.size())
        return tl::unexpected<std::string>("the PDF page could not be written: " +
                                           device.errorString().toStdString());
    return {};
}

tl::expected<void, std::string> WritePicturePdf(const QImage& picture, const PageOptions& options,
                                                QIODevice& device) {
    // A square or null picture gives portrait.
    const bool landscape = picture.width() > picture.height();
    // The callback refers to the arguments by reference; WritePdfPage runs it before returning and
    // doesn't keep it.
    return WritePdfPage(
        options.caption, [&](QPainter& painter) { PaintPicturePage(painter, picture, options); },
        device, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, options.info);
}
