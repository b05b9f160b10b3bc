// Plots drawn whole, clipped, filled and turned, as pictures, SVG and PDF
// pages: a plot past its paper drawn whole and said so, IW's window,
// hatching, cross-hatching, shading and holes, quarter turns drawn again
// at full sharpness, a plot fitted to its drawing, the PDF page taking the
// picture's orientation, the zero narrower than the O, and the work and
// memory bounded on plots made to exhaust them.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>

#include "capture/hpgl_parser.h"
#include "present/image_export.h"
#include "present/plot_render.h"
#include "present/plot_svg.h"
#include "present/stroke_font.h"
#include "support/bytes.h"
#include "support/ink.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace {

using TestSupport::InkBounds;
using TestSupport::Inked;
using TestSupport::InkedPixels;
using TestSupport::RectText;

Plot Parse(const QByteArray& stream) {
    return ParseHpgl(TestSupport::Span(stream));
}

// Where a plotter point lands in a picture of size drawn with style.
QPoint Pixel(const Plot& plot, const PlotStyle& style, QSize size, PlotPoint p) {
    return PlotToTarget(plot, QRectF(QPointF(0, 0), QSizeF(size)), style)
        .map(QPointF(p.x, p.y))
        .toPoint();
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestPlotDrawing : public QObject {
    Q_OBJECT

private slots:
    void beyondThePaper();
    void windowClips();
    void fills_data();
    void fills();
    void turned_data();
    void turned();
    void fittedToTheDrawing();
    void pdfPageOrientation();
    void zeroNarrowerThanO();
    void boundedWork_data();
    void boundedWork();
};

// An analyser that asks for the paper (OP), sets no scaling and draws out
// to 14466,11507 is drawn whole, in every form, and is said to be.
void TestPlotDrawing::beyondThePaper() {
    const Plot plot = Parse("IN;SP1;OP;PA0,0;PD14466,0,14466,11507,0,11507,0,0;PU;"
                            "PA12000,11000;LBSTOP 3.000 GHz\x03");
    QCOMPARE(PlotNotices(plot), std::vector<std::string>{kPlotBeyondPaperNotice});
    const PlotRect frame = PlotFrame(plot, PlotFit::Paper);
    QVERIFY(frame.max.x >= 14466 && frame.max.y >= 11507 && frame.min.x <= 0);

    const QImage png = RenderPlotImage(plot, {});
    const QRect ink = InkBounds(png);
    const QPoint far = Pixel(plot, {}, png.size(), {14466, 11507});
    QVERIFY2(ink.adjusted(-2, -2, 2, 2).contains(far) && ink.height() > 1190,
             qPrintable(RectText(ink)));
    // The label past the paper's top edge.
    const QPoint label = Pixel(plot, {}, png.size(), {12100, 11050});
    QVERIFY(InkedPixels(png, QRect(label - QPoint(3, 3), QSize(40, 7))) > 0);

    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    const auto written = WritePlotSvg(plot, {}, {1600, 1200}, svg);
    QVERIFY2(written, TestSupport::FailureText(written));
    QSvgRenderer renderer(svg.data());
    QImage back(1600, 1200, QImage::Format_RGB32);
    back.fill(Qt::white);
    QPainter painter(&back);
    renderer.render(&painter);
    painter.end();
    const QRect svgInk = InkBounds(back);
    QVERIFY2(std::abs(svgInk.left() - ink.left()) <= 2 &&
                 std::abs(svgInk.right() - ink.right()) <= 2 &&
                 std::abs(svgInk.top() - ink.top()) <= 2 &&
                 std::abs(svgInk.bottom() - ink.bottom()) <= 2,
             qPrintable(RectText(svgInk) + " against " + RectText(ink)));

    // The view: a window of another shape shows the same, letterboxed.
    QImage view(900, 900, QImage::Format_RGB32);
    view.fill(Qt::white);
    QPainter viewPainter(&view);
    PaintPlot(viewPainter, plot, {}, QRectF(0, 0, 900, 900));
    viewPainter.end();
    const QRect viewInk = InkBounds(view);
    QVERIFY(std::abs(double(viewInk.width()) / viewInk.height() -
                     double(ink.width()) / ink.height()) < 0.02);
}

// IW: nothing drawn outside the window, labels included.
void TestPlotDrawing::windowClips() {
    const Plot plot = Parse("IN;SP1;IW2000,2000,6000,6000;PA0,4000;PD10000,4000;PU;"
                            "PA5500,3000;SI1,1;LBWW\x03IW;PA0,1000;PD10000,1000;");
    const QImage image = RenderPlotImage(plot, {});
    const QPoint left = Pixel(plot, {}, image.size(), {2000, 4000});
    const QPoint right = Pixel(plot, {}, image.size(), {6000, 4000});
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (Inked(image.pixel(x, left.y()))) {
            first = std::min(first, x);
            last = std::max(last, x);
        }
    QVERIFY2(std::abs(first - left.x()) <= 1 && std::abs(last - right.x()) <= 1,
             qPrintable(QString("%1..%2").arg(first).arg(last)));
    // The label stops at the window's edge; the line after IW alone runs on.
    const QPoint edge = Pixel(plot, {}, image.size(), {6000, 3000});
    QVERIFY(InkedPixels(image, QRect(edge.x() - 20, edge.y() - 60, 19, 60)) > 0);
    QCOMPARE(InkedPixels(image, QRect(edge.x() + 2, edge.y() - 60, 40, 60)), 0);
    const QPoint low = Pixel(plot, {}, image.size(), {9000, 1000});
    QVERIFY(Inked(image.pixel(low)) || Inked(image.pixel(low + QPoint(0, 1))));
}

void TestPlotDrawing::fills_data() {
    QTest::addColumn<QByteArray>("fill");
    QTest::addColumn<double>("lowShare"); // of the box's inside inked
    QTest::addColumn<double>("highShare");
    QTest::addColumn<int>("centreGray"); // -1: not looked at

    QTest::newRow("solid") << QByteArray("FT1;RA6000,6000;") << 0.98 << 1.0 << 0;
    QTest::newRow("hatched, lines 200 apart")
        << QByteArray("FT3,200,0;RA6000,6000;") << 0.03 << 0.14 << -1;
    QTest::newRow("cross-hatched at 45 degrees")
        << QByteArray("FT4,200,45;RA6000,6000;") << 0.08 << 0.26 << -1;
    QTest::newRow("shaded 30 percent") << QByteArray("FT10,30;RA6000,6000;") << 0.98 << 1.0 << 179;
    QTest::newRow("a ring: polygon mode with a hole")
        << QByteArray("PM0;PD6000,2000,6000,6000,2000,6000,2000,2000;PM1;PU3000,3000;"
                      "PD5000,3000,5000,5000,3000,5000,3000,3000;PM2;FP;")
        << 0.70 << 0.80 << 255;
}

void TestPlotDrawing::fills() {
    QFETCH(QByteArray, fill);
    QFETCH(double, lowShare);
    QFETCH(double, highShare);
    QFETCH(int, centreGray);
    const Plot plot = Parse("IN;SP1;PA2000,2000;" + fill);
    const QImage image = RenderPlotImage(plot, {});
    const QPoint a = Pixel(plot, {}, image.size(), {2100, 5900});
    const QPoint b = Pixel(plot, {}, image.size(), {5900, 2100});
    const QRect inside(a, b);
    const double share = double(InkedPixels(image, inside)) / (inside.width() * inside.height());
    QVERIFY2(share >= lowShare && share <= highShare, qPrintable(QString::number(share)));
    if (centreGray >= 0)
        QVERIFY(std::abs(qGray(image.pixel(inside.center())) - centreGray) <= 2);
}

// A turned plot is drawn again on the turned picture: the paper's
// lower-left corner lands where turning the upright picture puts it, and
// a line stays as thin as it was.
void TestPlotDrawing::turned_data() {
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("corner"); // where the lower-left mark lands, roughly

    QTest::newRow("upright") << 0 << QSize(1600, 1200) << QPoint(0, 1200);
    QTest::newRow("a quarter clockwise") << 90 << QSize(1200, 1600) << QPoint(0, 0);
    QTest::newRow("half a turn") << 180 << QSize(1600, 1200) << QPoint(1600, 0);
    QTest::newRow("three quarters") << 270 << QSize(1200, 1600) << QPoint(1200, 1600);
}

void TestPlotDrawing::turned() {
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(QPoint, corner);
    const Plot plot = Parse("IN;SP1;PA200,200;RR600,600;PA0,3800;PD10900,3800;");
    const PlotStyle style({}, rotation, PlotFit::Paper);
    const QImage image = RenderPlotImage(plot, style);
    QCOMPARE(image.size(), size);
    const QPoint mark = Pixel(plot, style, size, {500, 500});
    QVERIFY(qGray(image.pixel(mark)) < 100);
    QVERIFY2((mark - corner).manhattanLength() < 200,
             qPrintable(QString("%1,%2").arg(mark.x()).arg(mark.y())));
    // The long line's thickness across it: the same as upright.
    const QPoint middle = Pixel(plot, style, size, {5450, 3800});
    const bool across = rotation == 90 || rotation == 270;
    int thickness = 0;
    for (int d = -6; d <= 6; ++d)
        thickness += Inked(image.pixel(middle + (across ? QPoint(d, 0) : QPoint(0, d))));
    QVERIFY2(thickness >= 1 && thickness <= 3, qPrintable(QString::number(thickness)));

    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    QVERIFY(WritePlotSvg(plot, style, {1600, 1200}, svg));
    QVERIFY(svg.data().contains(
        QString("viewBox=\"0 0 %1 %2\"").arg(size.width()).arg(size.height()).toLatin1()));
}

// PlotFit "drawing": a small portrait drawing fills the picture's height.
void TestPlotDrawing::fittedToTheDrawing() {
    const Plot plot = Parse("IN;SP1;PA1000,1000;PD3000,1000,3000,5000,1000,5000,1000,1000;");
    const PlotStyle paper, drawing({}, 0, PlotFit::Drawing);
    const QRect onPaper = InkBounds(RenderPlotImage(plot, paper));
    const QRect fitted = InkBounds(RenderPlotImage(plot, drawing));
    QVERIFY(onPaper.height() < 700);
    QVERIFY2(fitted.height() > 1100, qPrintable(RectText(fitted)));
    const PlotStyle turned({}, 90, PlotFit::Drawing);
    QVERIFY(InkBounds(RenderPlotImage(plot, turned)).width() > 1100);
}

// The PDF page is landscape for a landscape picture and portrait for a
// portrait one, plots and rasters alike.
void TestPlotDrawing::pdfPageOrientation() {
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils are not installed");
    QTemporaryDir dir;
    const Plot plot = Parse("IN;SP1;PA0,0;PD10900,7650;");
    for (const int rotation : {0, 90}) {
        const QString path = dir.filePath(QString("plot%1.pdf").arg(rotation));
        PlotImageOptions options;
        options.rotation = rotation;
        const auto result = SavePlotImage(plot, path.toStdString(), options);
        QVERIFY2(result, TestSupport::FailureText(result));
        const QSizeF page = PdfPage::PageSizePoints(path);
        QCOMPARE(page.width() > page.height(), rotation == 0);
    }
    QImage picture(800, 300, QImage::Format_Mono);
    picture.fill(1);
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QVERIFY(WritePicturePdf(picture, {}, pdf));
    const QString path = dir.filePath("raster.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf.data());
    file.close();
    const QSizeF page = PdfPage::PageSizePoints(path);
    QVERIFY(page.width() > page.height());
}

void TestPlotDrawing::zeroNarrowerThanO() {
    auto width = [](char c) {
        double lo = 1, hi = 0;
        for (const auto& line : StrokeGlyph(c))
            for (const GlyphPoint& p : line) {
                lo = std::min(lo, p.x);
                hi = std::max(hi, p.x);
            }
        return hi - lo;
    };
    QVERIFY2(width('0') < 0.8 * width('O'), qPrintable(QString::number(width('0') / width('O'))));
}

// Plots made to exhaust the renderer are drawn in bounded memory, to a
// picture, an SVG and a PDF written to their files as they go.
void TestPlotDrawing::boundedWork_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("capped"); // says that only the first characters are drawn

    QByteArray zigzags = "IN;SP1;LT2,0.1;PA0,0;PD";
    for (int i = 0; i < 2000; ++i)
        zigzags += i % 2 ? "0,0," : "10000,7000,";
    zigzags += "0,0;LT2,0.6;PD";
    for (int i = 0; i < 200; ++i)
        zigzags += i % 2 ? "0,0," : "10000,7000,";
    zigzags += "0,0;";
    QTest::newRow("dashed zig-zags") << zigzags << false;
    QByteArray labels = "IN;SP1;";
    for (int i = 0; i < 1000; ++i)
        labels += "PA0," + QByteArray::number(i * 7) + ";LB" + QByteArray(990, 'W') + "\x03";
    QTest::newRow("a thousand long labels") << labels << true;
    QByteArray fills = "IN;SP1;";
    for (int i = 0; i < 100000; ++i)
        fills += "PA-1000000,-1000000;RA1000000,1000000;";
    QTest::newRow("full-range fills") << fills << false;
    QByteArray hatches = "IN;SP1;FT3,0.5;";
    for (int i = 0; i < 2000; ++i)
        hatches += "PA0,0;RA10900,7650;FT3," + QByteArray::number(20 + i % 50) + ";";
    QTest::newRow("hatching everywhere") << hatches << false;
}

void TestPlotDrawing::boundedWork() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, capped);
    const Plot plot = Parse(stream);
    const std::vector<std::string> notices = PlotNotices(plot);
    QCOMPARE(
        std::any_of(notices.begin(), notices.end(),
                    [](const std::string& n) { return n.find("are drawn") != std::string::npos; }),
        capped);
    QTemporaryDir dir;
    const long before = PeakKilobytes();
    for (const char* name : {"plot.png", "plot.svg", "plot.pdf"}) {
        const QString path = dir.filePath(name);
        const auto result = SavePlotImage(plot, path.toStdString());
        QVERIFY2(result, TestSupport::FailureText(result));
        QVERIFY(QFileInfo(path).size() < 20'000'000);
    }
    if (TestSupport::kAddressSanitized)
        QSKIP("the memory bound means nothing under AddressSanitizer, whose quarantine and "
              "shadow memory grow the peak");
    const long grown = PeakKilobytes() - before;
    QVERIFY2(grown < 150 * 1024, qPrintable(QString("%1 MB more").arg(grown / 1024)));
}

QTEST_MAIN(TestPlotDrawing)
#include "test_plot_drawing.moc"
