// Drawing plots: hand-made plots whose pixels can be checked (a line's
// rows, a circle's radius, a filled area, a label's extent and direction,
// pen colours, line type gaps), the SVG read back, the PDF page through
// poppler, and every export format read back.
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "present/image_export.h"
#include "present/plot_render.h"
#include "present/stroke_font.h"
#include "support/ink.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace {

using TestSupport::InkBounds;
using TestSupport::Inked;
using TestSupport::InkedPixels;
using TestSupport::RectText;

// A plot whose hard-clip area is 16000 x 12000 units, so that at the
// default 1600 x 1200 one pixel is 10 units and row = (12000 - y) / 10.
Plot Paper() {
    // The corners are set explicitly, so the scale does not depend on the default paper, which has
    // other proportions and would break the pixel arithmetic in the tests below.
    Plot plot;
    plot.hardClipMin = {0, 0};
    plot.hardClipMax = {16000, 12000};
    return plot;
}

// Only the pen and the points are set; fill, line type and pattern length keep their defaults
// until a caller changes them on the returned stroke.
PlotStroke Line(std::vector<PlotPoint> points, int pen = 1) {
    PlotStroke stroke;
    stroke.pen = pen;
    stroke.points = std::move(points);
    return stroke;
}

PlotStroke Circle(PlotPoint centre, double radius) {
    PlotStroke stroke;
    // Steps of 5 degrees, with the last point back on the first to close the outline. Vertices
    // fall on 0, 90, 180 and 270 degrees, so the ink reaches the full radius on all four sides;
    // between vertices a chord of a 300 pixel circle sags by less than 0.3 pixel.
    for (int i = 0; i <= 72; ++i) {
        const double a = i * M_PI / 36;
        stroke.points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return stroke;
}

PlotStroke Box(PlotPoint from, PlotPoint to, int pen, bool filled) {
    // Two opposite corners are enough; the first is repeated at the end so that the unfilled
    // outline closes too.
    PlotStroke stroke = Line({from, {to.x, from.y}, to, {from.x, to.y}, from}, pen);
    stroke.filled = filled;
    return stroke;
}

PlotLabel Label(std::string text, PlotPoint start, double dx, double dy) {
    PlotLabel label;
    label.text = std::move(text);
    label.start = start;
    label.directionX = dx;
    label.directionY = dy;
    // In units, so on Paper() a cell is 30 x 40 pixels and each character starts 45 pixels after
    // the last. The expected label rectangles are worked out from these three sizes. The pen keeps
    // its default.
    label.charWidth = 300;
    label.charHeight = 400;
    label.advance = 450;
    return label;
}

bool Near(const QRect& got, const QRect& want, int tolerance) {
    // Each edge is compared on its own, so a shifted drawing fails as well as one of the wrong
    // size.
    return std::abs(got.left() - want.left()) <= tolerance &&
           std::abs(got.top() - want.top()) <= tolerance &&
           std::abs(got.right() - want.right()) <= tolerance &&
           std::abs(got.bottom() - want.bottom()) <= tolerance;
}

// A plot with one thing of each kind: a frame, a line, a filled box in
// pen 2 and a label.
Plot Sampler() {
    // Other tests probe fixed pixels of this plot. The box covers columns 400 to 800 and rows 100
    // to 400, so (600, 250) is its middle; (1000, 400) is blank paper, right of the box and above
    // the line on row 600. Moving anything here means changing those probes.
    Plot plot = Paper();
    plot.strokes.push_back(Box({100, 100}, {15900, 11900}, 1, false));
    plot.strokes.push_back(Line({{2000, 6000}, {14000, 6000}}));
    plot.strokes.push_back(Box({4000, 8000}, {8000, 11000}, 2, true));
    plot.labels.push_back(Label("ZORVIK", {2000, 2000}, 1, 0));
    return plot;
}

} // namespace

// Lets a Plot be a test data column. The macro specialises a Qt template, so it has to stand at
// global scope, outside the namespace above, and before the first addColumn or QFETCH that uses
// the type.
Q_DECLARE_METATYPE(Plot)

class TestPlotRender : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each slot as a test, except that a slot ending in _data supplies the rows for
    // the test of the same name, which then runs once per row.
    void glyphCell();
    void geometry_data();
    void geometry();
    void filledArea();
    void penColours_data();
    void penColours();
    void lineTypeGaps_data();
    void lineTypeGaps();
    void placementKeepsAspect();
    void svgReadBack();
    void pdfPage();
    void exportFormats_data();
    void exportFormats();
    void exportNamesSvg();
};

void TestPlotRender::glyphCell() {
    // "M" fills the cell exactly; "g" has a descender; a control character
    // draws as "?"; the space draws nothing.
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    // The bounds start inside out (minimum 1, maximum 0), so a glyph without points would fail the
    // comparisons below.
    for (const auto& line : StrokeGlyph('M'))
        for (const GlyphPoint& p : line) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    QCOMPARE(minX, 0.0);
    QCOMPARE(maxX, 1.0);
    QCOMPARE(minY, 0.0);
    QCOMPARE(maxY, 1.0);
    double lowest = 1;
    for (const auto& line : StrokeGlyph('g'))
        for (const GlyphPoint& p : line)
            lowest = std::min(lowest, p.y);
    // The baseline is y = 0, so the tail must reach more than a fifth of the cell height below it.
    QVERIFY(lowest < -0.2);
    QVERIFY(StrokeGlyph(' ').empty());
    // Addresses are compared, not shapes: the fallback must be the very same stored glyph. The
    // second character is negative where char is signed, so a table lookup has to allow for that.
    QCOMPARE(&StrokeGlyph('\x01'), &StrokeGlyph('?'));
    QCOMPARE(&StrokeGlyph('\xE9'), &StrokeGlyph('?'));
}

void TestPlotRender::geometry_data() {
    QTest::addColumn<Plot>("plot");
    QTest::addColumn<QRect>("ink"); // pixels, within 1 pixel

    Plot line = Paper();
    line.strokes.push_back(Line({{2000, 6000}, {14000, 6000}}));
    // Row (12000 - 6000) / 10 = 600 is the border between pixel rows 599 and 600, so the line inks
    // both.
    QTest::newRow("horizontal line on row 600")
        << line << QRect(QPoint(199, 599), QPoint(1400, 600));

    Plot up = Paper();
    up.strokes.push_back(Line({{3000, 1000}, {3000, 11000}}));
    // y 1000 lands on row 1100 and y 11000 on row 100: plot y grows upwards, image rows downwards.
    QTest::newRow("y goes up") << up << QRect(QPoint(299, 100), QPoint(300, 1100));

    Plot circle = Paper();
    circle.strokes.push_back(Circle({8000, 6000}, 3000));
    // Centre at pixel (800, 600), so 500 to 1100 across and 300 to 900 down.
    QTest::newRow("circle of radius 300 pixels")
        << circle << QRect(QPoint(499, 299), QPoint(1100, 900));

    Plot clipped = Paper();
    clipped.strokes.push_back(Line({{-5000, 6000}, {30000, 6000}}));
    // Both ends lie outside 0 to 16000, so the ink must run from the first column to the last.
    QTest::newRow("clipped at the hard-clip limits")
        << clipped << QRect(QPoint(0, 599), QPoint(1599, 600));

    // Four cells 30 x 40 pixels, 45 apart: 3 * 45 + 30 = 165 wide.
    Plot across = Paper();
    across.labels.push_back(Label("MMMM", {2000, 2000}, 1, 0));
    QTest::newRow("label along x") << across << QRect(QPoint(200, 960), QPoint(365, 1000));

    // DI 0,1: the run goes up the paper, the letters' tops to the left.
    Plot upward = Paper();
    upward.labels.push_back(Label("MMMM", {2000, 2000}, 0, 1));
    // From (200, 1000) the run of 165 pixels climbs to row 835, and the 40 pixel letter height
    // extends left to column 160.
    QTest::newRow("label running up") << upward << QRect(QPoint(160, 835), QPoint(200, 1000));

    Plot backward = Paper();
    backward.labels.push_back(Label("MM", {8000, 6000}, -1, 0));
    // Two cells are 45 + 30 = 75 pixels, running left from column 800 to 725. Turned by half a
    // circle, the letters' tops point down, to row 640.
    QTest::newRow("label running left, upside down")
        << backward << QRect(QPoint(725, 600), QPoint(800, 640));
}

void TestPlotRender::geometry() {
    QFETCH(Plot, plot);
    QFETCH(QRect, ink);
    const QImage image = RenderPlotImage(plot, {});
    QCOMPARE(image.size(), QSize(1600, 1200));
    const QRect got = InkBounds(image);
    QVERIFY2(Near(got, ink, 1), qPrintable(RectText(got) + " for " + RectText(ink)));
}

void TestPlotRender::filledArea() {
    // 400 x 300 pixels inked when filled; only its edges when not.
    Plot filled = Paper();
    filled.strokes.push_back(Box({4000, 3000}, {8000, 6000}, 1, true));
    // The outline is 2 * (400 + 300) = 1400 pixels long, so the allowance of 1500 is about one
    // pixel all the way round.
    const int area = InkedPixels(RenderPlotImage(filled, {}));
    QVERIFY2(std::abs(area - 400 * 300) < 1500, qPrintable(QString::number(area)));

    Plot outline = Paper();
    outline.strokes.push_back(Box({4000, 3000}, {8000, 6000}, 1, false));
    // The same 1400 pixel outline drawn two pixels thick is 2800, far below the 120000 of the
    // filled box.
    QVERIFY(InkedPixels(RenderPlotImage(outline, {})) < 3000);
}

void TestPlotRender::penColours_data() {
    QTest::addColumn<int>("pen");
    QTest::addColumn<bool>("monochrome");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("pen 1 black") << 1 << false << QColor(0, 0, 0);
    // Pens count from 1 and the array from 0. Taking the expected colour from the palette itself
    // keeps these rows valid when the palette changes.
    QTest::newRow("pen 2 red") << 2 << false << PenColours().pens[1];
    QTest::newRow("pen 4 blue") << 4 << false << PenColours().pens[3];
    QTest::newRow("pen 8") << 8 << false << PenColours().pens[7];
    QTest::newRow("pen 2 monochrome") << 2 << true << QColor(0, 0, 0);
    QTest::newRow("pen 6 monochrome") << 6 << true << QColor(0, 0, 0);
}

void TestPlotRender::penColours() {
    QFETCH(int, pen);
    QFETCH(bool, monochrome);
    QFETCH(QColor, colour);
    // If pen 2 were black by default, its monochrome row would pass without the switch doing
    // anything.
    QVERIFY(PenColours().pens[1] != QColor(0, 0, 0));
    Plot plot = Paper();
    plot.strokes.push_back(Box({4000, 3000}, {8000, 6000}, pen, true));
    plot.labels.push_back(Label("MMMM", {2000, 9000}, 1, 0));
    plot.labels.back().pen = pen;
    PenColours colours;
    colours.monochrome = monochrome;
    const QImage image = RenderPlotImage(plot, colours);
    // The middle of the box, well away from its smoothed edges, so the colour must match exactly.
    QCOMPARE(image.pixelColor(600, 750), colour);
    // The label's stem, its ink darkest where it is darkest.
    QColor darkest = Qt::white;
    // The first M starts at column 200 and stands on row 300, so row 270 crosses its left stem.
    // The scan covers a few columns on either side of it.
    for (int x = 195; x < 210; ++x)
        if (qGray(image.pixel(x, 270)) < qGray(darkest.rgb()))
            darkest = image.pixelColor(x, 270);
    // A thin stroke may be blended with the white paper, which lightens the colour but keeps its
    // hue, so only the hue is compared. Black and the greys all have hue -1.
    QVERIFY2(std::abs(darkest.hue() - colour.hue()) <= 2, qPrintable(darkest.name()));
}

void TestPlotRender::lineTypeGaps_data() {
    QTest::addColumn<int>("lineType");
    QTest::addColumn<double>("inked"); // share of the line
    QTest::addColumn<int>("dashes");
    // 12000 units at a pattern of 2000: six patterns.
    QTest::newRow("solid") << -1 << 1.0 << 1;
    // Six patterns of 200 pixels, half of each inked: 600 pixels in 6 runs.
    QTest::newRow("type 2, half and half") << 2 << 0.5 << 6;
    QTest::newRow("type 3, 70 percent") << 3 << 0.7 << 6;
    // Each pattern holds two dashes, hence 12 runs for six patterns.
    QTest::newRow("type 5, long and short") << 5 << 0.8 << 12;
}

void TestPlotRender::lineTypeGaps() {
    QFETCH(int, lineType);
    QFETCH(double, inked);
    QFETCH(int, dashes);
    Plot plot = Paper();
    PlotStroke stroke = Line({{2000, 6000}, {14000, 6000}});
    stroke.lineType = lineType;
    stroke.patternLength = 2000;
    plot.strokes.push_back(stroke);
    const QImage image = RenderPlotImage(plot, {});
    int ink = 0, runs = 0;
    bool previous = false;
    // The line covers columns 200 to 1400. Starting and ending on blank paper makes the first dash
    // count as a run of its own.
    for (int x = 150; x < 1450; ++x) {
        const bool on = Inked(image.pixel(x, 600)) || Inked(image.pixel(x, 599));
        ink += on;
        // A run is counted where ink follows a blank column.
        runs += on && !previous;
        previous = on;
    }
    // Each dash may be off by 3 pixels in length: type 2 may ink 582 to 618.
    QVERIFY2(std::abs(ink - inked * 1200) <= 3 * dashes, qPrintable(QString::number(ink)));
    QCOMPARE(runs, dashes);
}

void TestPlotRender::placementKeepsAspect() {
    // The default 10900 x 7650 paper into 1600 x 1200: full width, centred.
    const QRectF placed = PlotPlacement(Plot(), QRectF(0, 0, 1600, 1200));
    QCOMPARE(placed.width(), 1600.0);
    QVERIFY(std::abs(placed.height() - 1600 * 7650.0 / 10900) < 1e-9);
    QVERIFY(std::abs(placed.center().y() - 600) < 1e-9);
    Plot flat;
    // A plot without extent has no scale to compute; the answer must be an empty rectangle.
    flat.hardClipMax = flat.hardClipMin;
    QVERIFY(PlotPlacement(flat, QRectF(0, 0, 100, 100)).isEmpty());
}

void TestPlotRender::svgReadBack() {
    const Plot plot = Sampler();
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    const auto written = WritePlotSvg(plot, {}, {1600, 1200}, svg);
    QVERIFY2(written, TestSupport::FailureText(written));
    QVERIFY(svg.data().contains("<path") || svg.data().contains("<polyline"));

    QSvgRenderer renderer(svg.data());
    QVERIFY(renderer.isValid());
    QImage image(1600, 1200, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the paper has to be filled before drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QImage raster = RenderPlotImage(plot, {});
    // The reference is the raster drawing of the same plot, so the two outputs are held to each
    // other and not to fixed numbers.
    QVERIFY(Near(InkBounds(image), InkBounds(raster), 1));
    QCOMPARE(image.pixelColor(600, 250), raster.pixelColor(600, 250));
    // Encloses the whole label: six cells are 5 * 45 + 30 = 255 pixels, from column 200 to 455, on
    // rows 960 to 1000.
    const QRect label(190, 950, 270, 60);
    QVERIFY(std::abs(InkedPixels(image.copy(label)) - InkedPixels(raster.copy(label))) < 60);
}

void TestPlotRender::pdfPage() {
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("plot.pdf");
    PlotImageOptions options;
    options.page.caption = "plot caption";
    const auto result = SavePlotImage(Sampler(), path.toStdString(), options);
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    QCOMPARE(PdfPage::Pages(path), 1);
    // The label ZORVIK must not turn up here, since it is drawn as strokes; the caption is the
    // page's only text.
    QCOMPARE(PdfPage::Text(path), QString("plot caption"));
    // A landscape page for the landscape plot; the frame at the plot's 4:3
    // as large as the page takes it, the filled box within it at its place;
    // the line and label are vectors, not a picture.
    const QSizeF points = PdfPage::PageSizePoints(path);
    QVERIFY(points.width() > points.height());
    const int dpi = 100;
    const QImage page = PdfPage::Render(
        path, dpi, QRect(0, 0, int(points.width() * dpi / 72), int(points.height() * dpi / 72)));
    QVERIFY(!page.isNull());
    // The frame's left part: the caption is centred below it.
    QRect frame;
    // Only the left quarter is searched, since the caption would otherwise stretch the rectangle
    // downwards. This gives the left, top and bottom edges; the right edge is still wrong.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width() / 4; ++x)
            if (Inked(page.pixel(x, y)))
                frame |= QRect(x, y, 1, 1);
    // Going in from the right along the frame's middle row, the first ink is its right edge.
    for (int x = page.width() - 1; x > frame.left(); --x)
        if (Inked(page.pixel(x, frame.center().y()))) {
            frame.setRight(x);
            break;
        }
    QVERIFY2(frame.width() > page.width() * 0.8 && frame.height() > page.height() * 0.85,
             qPrintable(RectText(frame)));
    // The frame spans 15800 x 11800 units, not the full paper, so that is the ratio to keep.
    QVERIFY2(std::abs(frame.width() * 11800.0 / 15800 - frame.height()) < 3,
             qPrintable(RectText(frame)));
    // 6/16 across is the box's middle, x 6000; 2/12 down is y 10000, inside its 8000 to 11000.
    const QPoint box(frame.left() + frame.width() * 6 / 16, frame.top() + frame.height() * 2 / 12);
    QVERIFY(qGray(page.pixel(box)) < 128);
    // A quarter of the height further down is about y 7000, blank paper between the box and the
    // line at 6000.
    QVERIFY(qGray(page.pixel(box + QPoint(0, frame.height() / 4))) > 200);
    QCOMPARE(QImageReader(path).canRead(), false);
}

void TestPlotRender::exportFormats_data() {
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QColor>("box"); // the filled pen-2 box read back
    QTest::addColumn<int>("tolerance");
    const QColor red = PenColours().pens[1];
    QTest::newRow("PNG in colour") << ".png" << red << 0;
    QTest::newRow("BMP in colour") << ".bmp" << red << 0;
    QTest::newRow("TIFF in colour") << ".tiff" << red << 0;
    // JPEG is lossy and GIF limited to a palette, so these two may miss the colour by the given
    // amount per channel; the other formats must hit it exactly.
    QTest::newRow("JPEG in colour") << ".jpg" << red << 24;
    QTest::newRow("GIF with a palette") << ".gif" << red << 40;
    QTest::newRow("PBM in black and white") << ".pbm" << QColor(Qt::black) << 0;
    QTest::newRow("SVG as vectors") << ".svg" << red << 0;
}

void TestPlotRender::exportFormats() {
    QFETCH(QString, extension);
    QFETCH(QColor, box);
    QFETCH(int, tolerance);
    QTemporaryDir dir;
    const QString path = dir.filePath("plot" + extension);
    const auto result = SavePlotImage(Sampler(), path.toStdString());
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    QImageReader reader(path);
    if (extension == ".svg")
        reader.setScaledSize({1600, 1200}); // vectors have no size in pixels
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(1600, 1200));
    const QColor got = image.pixelColor(600, 250);
    QVERIFY2(std::abs(got.red() - box.red()) <= tolerance &&
                 std::abs(got.green() - box.green()) <= tolerance &&
                 std::abs(got.blue() - box.blue()) <= tolerance,
             qPrintable(got.name()));
    // Blank paper must stay pure white in each format, the lossy one included.
    QCOMPARE(image.pixelColor(1000, 400), QColor(Qt::white));
    if (extension == ".pbm")
        QCOMPARE(image.depth(), 1);
    if (extension == ".png")
        QCOMPARE(image.format(), QImage::Format_Indexed8);
    if (extension == ".gif") {
        // A global colour table of more than two colours.
        const QByteArray gif = TestSupport::ReadFile(path);
        // A GIF opens with a 6 byte signature and a 7 byte screen descriptor. Byte 10 holds flags:
        // the top bit announces a global colour table, and the low three bits n give its size as
        // 2^(n+1), so n above 0 means at least 4 entries.
        QVERIFY(gif.size() > 13 && (gif[10] & 0x80));
        QVERIFY((gif[10] & 7) > 0);
    }
}

void TestPlotRender::exportNamesSvg() {
    QTemporaryDir dir;
    // An extension that names no picture format is refused: the error lists usable ones and no
    // file is left behind.
    const auto result = SavePlotImage(Sampler(), dir.filePath("plot.txt").toStdString());
    QVERIFY(!result);
    QVERIFY2(QString::fromStdString(result.error()).contains(".png") &&
                 QString::fromStdString(result.error()).contains(".svg"),
             TestSupport::FailureText(result));
    QVERIFY(!QFile::exists(dir.filePath("plot.txt")));
    // Neither new nor deeper exists yet, and the save must succeed all the same.
    const auto missing = SaveDumpPlot(Sampler(), dir.filePath("new/deeper/plot.svg").toStdString());
    QVERIFY2(missing.has_value(), TestSupport::FailureText(missing));
}

QTEST_MAIN(TestPlotRender)
#include "test_plot_render.moc"
