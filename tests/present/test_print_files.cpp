// Prints that are files: BMP, GIF, PNG and TIFF read by Qt's readers into
// dot pictures in their colours and at their stated dpi, the real TDS420A
// files dot for dot against what the test reads from them itself;
// PostScript rendered by Ghostscript at 150 dpi (the EPS samples checked
// against their own image data and vectors), without Ghostscript, and a
// print that never ends; the dump decoder's routes through the language
// table; and dot pictures as QImages, palettes and 1-bit pictures.

#include <QBuffer>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <span>

#include "present/dot_image.h"
#include "present/gif_writer.h"
#include "present/image_file_reader.h"
#include "present/postscript.h"
#include "present/print_decoder.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;

using TestSupport::Span;

uint32_t Be(const QByteArray& b, qsizetype at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

uint32_t Le(const QByteArray& b, qsizetype at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// A picture with a few colours, in format, written by Qt (GIF by our own
// writer), with its dpi.
QByteArray ColourFile(const char* format, int dpi = 0) {
    QImage image(41, 13, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb colours[] = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 160, 0)};
    for (int x = 0; x < 41; ++x)
        image.setPixel(x, x % 13, colours[x % 4]);
    if (dpi > 0) {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    if (QByteArray(format) == "gif") {
        PalettePicture picture{41, 13, {0xFFFFFF, 0, 0xFF0000, 0x0000FF, 0x00A000}, {}, {}};
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 41; ++x) {
                const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                picture.indices.push_back(
                    uint8_t(std::find(picture.palette.begin(), picture.palette.end(), c) -
                            picture.palette.begin()));
            }
        const auto out = EncodePaletteGif(picture);
        return out ? ByteArray(*out) : QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return QImageWriter(&buffer, format).write(image) ? bytes : QByteArray();
}

// Runs op with PATH holding no gs (an empty folder).
template <class Op> auto WithoutGhostscript(Op op) {
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    auto result = op();
    qputenv("PATH", path);
    return result;
}

// The TDS420A EPS image's own data: after "PI", hex bytes, run-length coded
// as its GL procedure reads them (a byte with both top bits set repeats the
// next one as often as its low six bits say), 80 bytes a row, 1 white.
QList<QByteArray> EpsImageRows(const QByteArray& file) {
    const qsizetype start = file.indexOf("\rPI\r") + 4;
    const QByteArray hex = file.mid(start, file.indexOf("end", start) - start);
    const QByteArray data =
        QByteArray::fromHex(QByteArray(hex).replace('\r', "").replace('\n', ""));
    QByteArray plain;
    for (qsizetype at = 0; at < data.size();) {
        const uint8_t b = uint8_t(data[at++]);
        if ((b & 0xC0) == 0xC0 && at < data.size())
            plain += QByteArray(b & 0x3F, data[at++]);
        else
            plain += char(b);
    }
    QList<QByteArray> rows;
    for (int y = 0; y < 480; ++y)
        rows << plain.mid(y * 80, 80);
    return rows;
}

} // namespace

class TestPrintFiles : public QObject {
    Q_OBJECT

private slots:
    void bmpSample();
    void tiffSample();
    void colourFiles_data();
    void colourFiles();
    void unreadableImage();
    void epsSamples_data();
    void epsSamples();
    void withoutGhostscript();
    void endlessPostScriptIsStopped();
    void decodeDumpRoutes();
    void dotImages();
};

// The TDS420A's BMP: rows bottom up, 80 bytes each, palette 0 black.
void TestPrintFiles::bmpSample() {
    const QByteArray file = TestSupport::ReadSample("tek_tds420a_screen.bmp");
    if (file.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const auto read = ReadImageFile(Span(file));
    QVERIFY2(read, read ? "" : read.error().c_str());
    const DotPicture& p = read->picture;
    QCOMPARE(QSize(p.width, p.height), QSize(640, 480));
    QVERIFY(!p.IsColour());
    QCOMPARE(p.dpi, Dpi{}); // the file gives 0 pixels a metre
    const qsizetype pixels = Le(file, 10, 4);
    const bool zeroIsBlack = Le(file, 54, 4) == 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool bit = (uint8_t(file[pixels + (479 - y) * 80 + x / 8]) >> (7 - x % 8)) & 1;
            if (p.Inked(x, y) != (bit != zeroIsBlack))
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
}

// The TDS420A's TIFF: big-endian, uncompressed strips, white is zero, 125
// dpi.
void TestPrintFiles::tiffSample() {
    const QByteArray file = TestSupport::ReadSample("tek_tds420a_screen.tiff");
    if (file.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const auto read = ReadImageFile(Span(file));
    if (!read && read.error().find("nsupported") != std::string::npos)
        QSKIP("Qt's TIFF reader (qt6-image-formats-plugins) is not installed");
    QVERIFY2(read, read ? "" : read.error().c_str());
    const DotPicture& p = read->picture;
    QCOMPARE(QSize(p.width, p.height), QSize(640, 480));
    QVERIFY(!p.IsColour());
    QCOMPARE(p.dpi, (Dpi{125, 125}));
    // Strip offsets and counts from the first directory.
    const qsizetype ifd = Be(file, 4, 4);
    QList<qsizetype> strips;
    int rowsPerStrip = 0;
    for (uint32_t i = 0; i < Be(file, ifd, 2); ++i) {
        const qsizetype at = ifd + 2 + 12 * i;
        const uint32_t tag = Be(file, at, 2);
        if (tag == 273)
            for (uint32_t k = 0; k < Be(file, at + 4, 4); ++k)
                strips << Be(file, Be(file, at + 8, 4) + 4 * k, 4);
        if (tag == 278)
            rowsPerStrip = int(Be(file, at + 8, 4));
    }
    QCOMPARE(strips.size() * rowsPerStrip, 500); // 20 strips of 25 rows cover the 480
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const qsizetype row = strips[y / rowsPerStrip] + (y % rowsPerStrip) * 80;
            const bool black = (uint8_t(file[row + x / 8]) >> (7 - x % 8)) & 1;
            if (p.Inked(x, y) != black)
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
}

void TestPrintFiles::colourFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("dpi");
    QTest::newRow("png, Qt's own 96 dpi") << ColourFile("png") << QSize(96, 96);
    QTest::newRow("png with pHYs") << ColourFile("png", 300) << QSize(300, 300);
    QTest::newRow("gif") << ColourFile("gif") << QSize(0, 0);
    QTest::newRow("bmp") << ColourFile("bmp", 200) << QSize(200, 200);
    QTest::newRow("tiff") << ColourFile("tiff", 150) << QSize(150, 150);
}

void TestPrintFiles::colourFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QSize, dpi);
    if (file.isEmpty())
        QSKIP("no writer for the format");
    const auto read = ReadImageFile(Span(file));
    QVERIFY2(read, read ? "" : read.error().c_str());
    const DotPicture& p = read->picture;
    QCOMPARE(QSize(p.width, p.height), QSize(41, 13));
    QVERIFY(p.IsColour());
    QCOMPARE(QSize(p.dpi.horizontal, p.dpi.vertical), dpi);
    const uint32_t colours[] = {0x000000, 0xFF0000, 0x0000FF, 0x00A000};
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 41; ++x)
            QCOMPARE(p.Colour(x, y), y == x % 13 ? colours[x % 4] : 0xFFFFFFu);
}

void TestPrintFiles::unreadableImage() {
    const QByteArray cut = ColourFile("png").left(60);
    const auto read = ReadImageFile(Span(cut));
    QVERIFY(!read);
    QVERIFY2(read.error().starts_with("The image file cannot be read"), read.error().c_str());
}

namespace {

// "EPS Mono Img": the 640 x 480 image laid on the page as the file's own
// transform says; a dot agrees with the image's pixel under its centre, but
// where the image's pixel edges pass within a tenth of a dot, where either
// may be drawn.
void CheckEpsImage(const QByteArray& file, const DotPicture& p) {
    const QList<QByteArray> rows = EpsImageRows(file);
    // The image: 72 72 scale, 1.91 6.50 translate, 4.66 3.50 scale, its top
    // at 10 inches; the page's left edge at 138 points and its top at 720.
    const double pxPerDot = 640 / (4.66 * 150), pyPerDot = 480 / (3.5 * 150);
    const double left = (138 - 1.91 * 72) / 72 * 150;
    int checked = 0;
    for (int y = 0; y < 525; ++y)
        for (int x = 0; x < 700; ++x) {
            const double sx = (x + 0.5 + left) * pxPerDot, sy = (y + 0.5) * pyPerDot;
            const double fx = sx - std::floor(sx), fy = sy - std::floor(sy);
            const double near = 0.1 * pxPerDot;
            if (fx < near || fx > 1 - near || fy < near || fy > 1 - near || sx >= 640 || sy >= 480)
                continue;
            const int ix = int(sx), iy = int(sy);
            const bool black = !((uint8_t(rows[iy][ix / 8]) >> (7 - ix % 8)) & 1);
            ++checked;
            if (p.Inked(x, y) != black)
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
    QVERIFY(checked > 700 * 525 / 2);
}

// "EPS Color Plt": vectors, all in black; every point the file draws a line
// to is ink within a dot.
void CheckEpsPlot(const QByteArray& file, const DotPicture& p) {
    // Its transform: 138 432 translate, 0.52 0.52 scale; the page's top at
    // 684 points.
    const QRegularExpression point(R"(\r(\d+) (\d+) lt\r)");
    int points = 0;
    for (auto it = point.globalMatch(QString::fromLatin1(file)); it.hasNext();) {
        const auto m = it.next();
        const double x = m.captured(1).toInt() * 0.52 / 72 * 150;
        const double y = (684 - 432 - m.captured(2).toInt() * 0.52) / 72 * 150;
        bool ink = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                ink |= p.Inked(int(x) + dx, int(y) + dy);
        QVERIFY2(ink, qPrintable(QString("point (%1, %2)").arg(x).arg(y)));
        ++points;
    }
    QVERIFY(points > 500);
}

} // namespace

void TestPrintFiles::epsSamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("image");
    QTest::newRow("eps mono image") << "tek_tds420a_mono_image.eps" << true;
    QTest::newRow("eps colour plot") << "tek_tds420a_colour_plot.eps" << false;
}

// Both TDS420A EPS files: their BoundingBox (336 x 252 points) at 150 dpi,
// black on white, each checked against what the file itself draws.
void TestPrintFiles::epsSamples() {
    QFETCH(QString, file);
    QFETCH(bool, image);
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    if (GhostscriptProgram().empty())
        QSKIP("Ghostscript (gs) is not installed");
    const auto rendered = RenderPostScript(Span(bytes));
    QVERIFY2(rendered, rendered ? "" : rendered.error().c_str());
    const DotPicture& p = rendered->picture;
    QCOMPARE(QSize(p.width, p.height), QSize(700, 525));
    QCOMPARE(p.dpi, (Dpi{150, 150}));
    QVERIFY(!p.IsColour());
    if (image)
        CheckEpsImage(bytes, p);
    else
        CheckEpsPlot(bytes, p);
}

void TestPrintFiles::withoutGhostscript() {
    const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EOF\n";
    const auto rendered = WithoutGhostscript([&] { return RenderPostScript(Span(eps)); });
    QVERIFY(!rendered);
    QCOMPARE(rendered.error(), std::string(kNeedGhostscript));
    QCOMPARE(std::string(kNeedGhostscript),
             std::string("PostScript prints need Ghostscript: sudo apt install ghostscript"));
}

// A print that loops for ever is stopped at the limit, with a message.
void TestPrintFiles::endlessPostScriptIsStopped() {
    if (GhostscriptProgram().empty())
        QSKIP("Ghostscript (gs) is not installed");
    QCOMPARE(PostScriptLimits{}.time, std::chrono::milliseconds(20000));
    const QByteArray endless = "%!PS\n{ 1 pop } loop\n";
    PostScriptLimits limits;
    limits.time = std::chrono::milliseconds(2000);
    QElapsedTimer timer;
    timer.start();
    const auto rendered = RenderPostScript(Span(endless), limits);
    QVERIFY(!rendered);
    QCOMPARE(
        rendered.error(),
        std::string("Ghostscript gave no picture within 2 s; the PostScript print was stopped"));
    QVERIFY(timer.elapsed() < 10000);
}

void TestPrintFiles::decodeDumpRoutes() {
    const auto name = [](const DecodedDump& d) { return std::string(d.language->name); };
    const auto pcl = DecodeDump(Span(QByteArray("\x1b*rA\x1b*b1W\xff\x0c")));
    QVERIFY(pcl && name(*pcl) == "pcl" && pcl->dots.picture.width == 8 && !pcl->plot);
    const auto plot = DecodeDump(Span(QByteArray("IN;SP1;PA0,0;PD100,100;PU;")));
    QVERIFY(plot && name(*plot) == "hpgl" && plot->plot && plot->dots.picture.IsNull());
    const auto png = DecodeDump(Span(ColourFile("png")));
    QVERIFY(png && name(*png) == "png" && png->dots.picture.IsColour());
    const auto none = DecodeDump(Span(QByteArray("hello\r\n")));
    QVERIFY(!none);
    QCOMPARE(none.error(), std::string("holds no print-out Zorvik can read."));
    const auto ps = WithoutGhostscript([] { return DecodeDump(Span(QByteArray("%!PS\n"))); });
    QVERIFY(!ps);
    QCOMPARE(ps.error(), std::string(kNeedGhostscript));
}

void TestPrintFiles::dotImages() {
    DotPicture mono = MakeMonoDots(10, 3, {200, 100});
    mono.Row(1)[0] = 0x81;
    QImage image = DotImage(mono);
    QCOMPARE(image.format(), QImage::Format_Mono);
    QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
    QCOMPARE(image.dotsPerMeterX(), qRound(200 / 0.0254));
    QCOMPARE(image.dotsPerMeterY(), qRound(100 / 0.0254));

    DotPicture indexed = MakeIndexedDots(4, 2, {0xFFFFFF, 0xFF0000, 0x00FF00});
    indexed.Row(0)[1] = 1;
    indexed.Row(1)[3] = 2;
    image = DotImage(indexed);
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.pixel(1, 0), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(3, 1), qRgb(0, 255, 0));
    QCOMPARE(DotsFromImage(image, {}), indexed);
    // Every ink black for the 1-bit writers.
    const MonoPicture bits = MonoFromDots(indexed);
    QCOMPARE(bits.Row(0)[0], uint8_t(0x40));
    QCOMPARE(bits.Row(1)[0], uint8_t(0x10));

    // 300 colours need RGB; 256 fit a palette.
    DotPicture rgb = MakeRgbDots(300, 1);
    for (int x = 0; x < 300; ++x)
        rgb.RgbRow(0)[x] = uint32_t(x);
    QVERIFY(!PaletteFromDots(rgb));
    for (int x = 0; x < 300; ++x)
        rgb.RgbRow(0)[x] = uint32_t(x % 256);
    const auto palette = PaletteFromDots(rgb);
    QVERIFY(palette && palette->palette.size() == 256 && palette->indices[257] == 1);
}

QTEST_MAIN(TestPrintFiles)
#include "test_print_files.moc"
