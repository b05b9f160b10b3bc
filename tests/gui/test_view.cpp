// The screen view: its drawing rules on screen, the clipboard copy, and
// printing to a real PDF file read back with poppler.
#include <QClipboard>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <cmath>

#include "base/exception.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/view_zoom.h"
#include "gui/zorvik_view.h"
#include "present/raster_image.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace {

using TestSupport::BlackPixels;

bool LoadSample(CZorvikDoc& doc, const QString& name) {
    const QString dir = TestSupport::SamplesDir();
    if (dir.isEmpty())
        return false;
    doc.OnOpenDocument((dir + QLatin1Char('/') + name).toStdString());
    return true;
}

// The bounds of the black pixels, and whether every pixel is either black
// or the window colour (no smoothing greys).
struct Painted {
    QRect black;
    bool crisp = true;
};
Painted Inspect(const QImage& image, QRgb base) {
    Painted painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qGray(pixel) < 128)
                painted.black |= QRect(x, y, 1, 1);
            painted.crisp = painted.crisp && (pixel == qRgb(0, 0, 0) || pixel == base);
        }
    return painted;
}

// Each edge within one pixel: where a scaled pixel's edge falls may round
// either way.
bool Near(const QRect& actual, const QRect& expected) {
    return std::abs(actual.left() - expected.left()) <= 1 &&
           std::abs(actual.top() - expected.top()) <= 1 &&
           std::abs(actual.right() - expected.right()) <= 1 &&
           std::abs(actual.bottom() - expected.bottom()) <= 1;
}

// A colour print's size, 1920 x 2560, with a black square of `block`
// pixels in its top-left and its bottom-right corners.
void FillBigPicture(CZorvikApp& app, int block) {
    constexpr int kWidth = 1920, kRows = 2560;
    app.Picture().m_Screen.Reserve(kRows, kWidth / 8);
    app.Picture().m_nWidth = kWidth;
    app.Picture().m_nRows = kRows;
    for (int r = 0; r < block; ++r) {
        std::fill_n(app.Picture().m_Screen.Row(r), block / 8, 0xFF);
        std::fill_n(app.Picture().m_Screen.Row(kRows - 1 - r) + (kWidth - block) / 8, block / 8,
                    0xFF);
    }
}

// Turns the wheel by notches (one notch is 120) with the control key over
// the point of the viewport.
void CtrlWheel(QWidget* viewport, QPoint at, int notches) {
    QWheelEvent wheel(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

QByteArray Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class TestView : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    std::unique_ptr<CZorvikApp> m_app;
    std::unique_ptr<CZorvikDoc> m_doc;
    std::unique_ptr<CZorvikView> m_view;

private slots:
    void init() {
        m_app = std::make_unique<CZorvikApp>();
        m_doc = std::make_unique<CZorvikDoc>(*m_app);
        m_view = std::make_unique<CZorvikView>(*m_app);
        m_view->SetDocument(m_doc.get());
        m_view->resize(820, 520);
    }
    void cleanup() {
        m_view.reset();
        m_doc.reset();
        m_app.reset();
    }

    void drawingRules_data() {
        QTest::addColumn<bool>("classic");
        QTest::addColumn<int>("rows"); // m_nRows
        QTest::addColumn<int>("row");  // the one raster pixel set
        QTest::addColumn<int>("column");
        QTest::addColumn<QPoint>("shown"); // where it shows, (-1, -1) for nowhere
        const QPoint nowhere(-1, -1);
        // The whole picture: column c at x = c, every column of m_nWidth.
        QTest::newRow("column 0 at x 0") << false << 1 << 0 << 0 << QPoint(0, 0);
        QTest::newRow("column 575 at x 575") << false << 3 << 2 << 575 << QPoint(575, 2);
        QTest::newRow("byte 72 drawn") << false << 1 << 0 << 576 << QPoint(576, 0);
        QTest::newRow("byte 99 drawn") << false << 1 << 0 << 799 << QPoint(799, 0);
        QTest::newRow("whole: row at m_nRows not drawn") << false << 5 << 5 << 9 << nowhere;
        QTest::newRow("whole: row 499 drawn under m_nRows 600")
            << false << 600 << 499 << 9 << QPoint(9, 499);
        QTest::newRow("whole: no rows, nothing drawn") << false << 0 << 0 << 9 << nowhere;
        // The classic picture: column c at x = c - 1, 576 columns.
        QTest::newRow("column 0 falls at x -1") << true << 1 << 0 << 0 << nowhere;
        QTest::newRow("column 1 at x 0") << true << 1 << 0 << 1 << QPoint(0, 0);
        QTest::newRow("column 575 at x 574") << true << 3 << 2 << 575 << QPoint(574, 2);
        QTest::newRow("byte 72 never drawn") << true << 1 << 0 << 576 << nowhere;
        QTest::newRow("byte 99 never drawn") << true << 1 << 0 << 799 << nowhere;
        QTest::newRow("row at m_nRows not drawn") << true << 5 << 5 << 9 << nowhere;
        QTest::newRow("row 499 drawn under m_nRows 600")
            << true << 600 << 499 << 9 << QPoint(8, 499);
        QTest::newRow("no rows, nothing drawn") << true << 0 << 0 << 9 << nowhere;
    }
    void drawingRules() {
        QFETCH(bool, classic);
        QFETCH(int, rows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QPoint, shown);
        TestSupport::ChangeSettings(*m_app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        m_app->Picture().m_nRows = static_cast<uint32_t>(rows);
        m_app->Picture().m_nWidth = 800;
        m_app->Picture().m_Screen[row][column / 8] = static_cast<uint8_t>(0x80 >> (column % 8));
        const QImage screen = m_view->grab().toImage();
        const QList<QPoint> black = BlackPixels(screen);
        QCOMPARE(black, shown == QPoint(-1, -1) ? QList<QPoint>() : QList<QPoint>{shown});
        // Everything else is the window colour.
        const QRgb base = m_view->palette().color(QPalette::Base).rgb();
        if (classic)
            QCOMPARE(screen.pixel(575, 0), base);
        QCOMPARE(screen.pixel(819, 519), base);
    }

    // The view asks for the picture's width; the classic one for 576.
    void sizeFollowsThePicture() {
        QCOMPARE(m_view->sizeHint(), QSize(CZorvikView::kFirstViewWidth, 500));
        m_app->Picture().m_nRows = 3;
        m_app->Picture().m_nWidth = 1280;
        QCOMPARE(m_view->sizeHint(), QSize(1280, 500));
        m_app->Picture().m_nWidth = 576;
        QCOMPARE(m_view->sizeHint(), QSize(576, 500));
        TestSupport::ChangeSettings(*m_app, [&](AppSettings& s) { s.m_bClassicPicture = true; });
        m_app->Picture().m_nWidth = 640;
        QCOMPARE(m_view->sizeHint(), QSize(576, 500));
    }

    // A print far larger than the window: at the actual size it scrolls,
    // Zoom to Fit shows it whole, the control wheel zooms in steps about
    // the pointer, and Actual Size goes back to one pixel per pixel.
    void bigPictureScrollsAndZooms() {
        constexpr int kBlock = 256;
        FillBigPicture(*m_app, kBlock);
        m_view->FollowPicture();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QScrollBar* across = m_view->horizontalScrollBar();
        QScrollBar* down = m_view->verticalScrollBar();
        const QRgb base = m_view->palette().color(QPalette::Base).rgb();
        const auto painted = [&] { return Inspect(m_view->viewport()->grab().toImage(), base); };

        QCOMPARE(m_view->Zoom(), 1.0);
        QTRY_VERIFY(across->isVisible() && down->isVisible());
        QCOMPARE(painted().black, QRect(0, 0, kBlock, kBlock));
        const QSize area = m_view->viewport()->size();
        QCOMPARE(across->maximum(), 1920 - area.width());
        QCOMPARE(down->maximum(), 2560 - area.height());
        across->setValue(across->maximum());
        down->setValue(down->maximum());
        QCOMPARE(painted().black,
                 QRect(area.width() - kBlock, area.height() - kBlock, kBlock, kBlock));

        // The whole picture in the 820 x 520 window: 520 / 2560 of its size,
        // centred across.
        m_view->SetZoomToFit(true);
        const double fit = 520.0 / 2560;
        QCOMPARE(m_view->Zoom(), fit);
        QTRY_VERIFY(!across->isVisible() && !down->isVisible());
        const int margin = (820 - 390) / 2;
        Painted shown = painted();
        QVERIFY2(Near(shown.black, QRect(margin, 0, 390, 520)),
                 qPrintable(QDebug::toString(shown.black)));

        // One notch up over the middle of the bottom-right block: the next
        // step, a quarter. The picture, 480 wide, needs no scrolling across;
        // down, the block's middle stays under the pointer.
        const QPoint spot(margin + qRound((1920 - kBlock / 2.0) * fit),
                          qRound((2560 - kBlock / 2.0) * fit));
        CtrlWheel(m_view->viewport(), spot, 1);
        QCOMPARE(m_view->Zoom(), 0.25);
        QVERIFY(!m_view->IsZoomToFit());
        shown = painted();
        const QRect block((1920 - kBlock) / 4, spot.y() - kBlock / 8, kBlock / 4, kBlock / 4);
        QVERIFY2(Near(shown.black, block & m_view->viewport()->rect()),
                 qPrintable(QDebug::toString(shown.black)));
        // Two notches down: two steps smaller.
        CtrlWheel(m_view->viewport(), spot, -2);
        QCOMPARE(m_view->Zoom(), 1.0 / 8);

        // Back to one pixel per pixel; there a wheel without the control
        // key scrolls.
        m_view->OnActualSize();
        QCOMPARE(m_view->Zoom(), 1.0);
        QTRY_VERIFY(across->isVisible() && down->isVisible());
        down->setValue(0);
        QWheelEvent wheel(QPointF(10, 10), m_view->viewport()->mapToGlobal(QPointF(10, 10)),
                          QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view->viewport(), &wheel);
        QVERIFY(down->value() > 0);
        QCOMPARE(m_view->Zoom(), 1.0);
    }

    // Fitted, the picture stands in the middle of the window whichever way
    // it is turned: the margins left and right (and above and below) match.
    void fitCentresThePicture_data() {
        QTest::addColumn<int>("rotation");
        QTest::newRow("upright") << 0;
        QTest::newRow("turned a quarter") << 90;
        QTest::newRow("turned back") << 270;
    }
    void fitCentresThePicture() {
        QFETCH(int, rotation);
        FillBigPicture(*m_app, 256);
        TestSupport::ChangeSettings(*m_app, [&](AppSettings& s) { s.m_nRotation = rotation; });
        m_view->FollowPicture();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->SetZoomToFit(true);
        const QImage screen = m_view->viewport()->grab().toImage();
        const QRect black = Inspect(screen, m_view->palette().color(QPalette::Base).rgb()).black;
        const QSize area = m_view->viewport()->size();
        QVERIFY2(std::abs(black.left() - (area.width() - 1 - black.right())) <= 1,
                 qPrintable(QDebug::toString(black)));
        QVERIFY2(std::abs(black.top() - (area.height() - 1 - black.bottom())) <= 1,
                 qPrintable(QDebug::toString(black)));
        // It fills the window one way.
        QVERIFY(black.width() >= area.width() - 2 || black.height() >= area.height() - 2);
    }

    // Reduced, every screen pixel averages the picture pixels it covers:
    // the Tek print's "Epson" button label, one-pixel strokes, keeps its
    // share of ink within a tenth, where dropping pixels loses strokes.
    // Enlarged again, pixels are crisp.
    void reducedPictureKeepsItsInk_data() {
        QTest::addColumn<int>("stepsOut"); // from the actual size
        QTest::addColumn<double>("zoom");
        QTest::newRow("half") << 2 << 0.5;
        QTest::newRow("quarter") << 4 << 0.25;
    }
    void reducedPictureKeepsItsInk() {
        QFETCH(int, stepsOut);
        QFETCH(double, zoom);
        if (!LoadSample(*m_doc, "tek_tds420a_thinkjet.pcl"))
            SKIP_WITHOUT_SAMPLES();
        m_view->FollowPicture();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const QRgb base = m_view->palette().color(QPalette::Base).rgb();
        // The label's box in the picture, on a multiple of 8 pixels.
        const QRect label(552, 292, 64, 16);
        const auto ink = [base](const QImage& image, const QRect& box) {
            double sum = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    sum += qGray(base) - qGray(image.pixel(x, y));
            return sum / (box.width() * box.height() * qGray(base));
        };
        const double whole = ink(m_view->ScreenImage(), label);
        QVERIFY(whole > 0.1);
        for (int i = 0; i < stepsOut; ++i)
            m_view->OnZoomOut();
        QCOMPARE(m_view->Zoom(), zoom);
        const QImage screen = m_view->viewport()->grab().toImage();
        const QRectF shown(QPointF(label.topLeft()) * zoom, QSizeF(label.size()) * zoom);
        const double reduced = ink(screen, shown.toRect());
        QVERIFY2(
            std::abs(reduced - whole) <= 0.1 * whole,
            qPrintable(QStringLiteral("ink %1 at full size, %2 reduced").arg(whole).arg(reduced)));

        m_view->OnActualSize();
        QVERIFY(Inspect(m_view->viewport()->grab().toImage(), base).crisp);
    }

    // The zoom steps and the fit: a step from between two steps, or from a
    // hair off one, goes to the neighbour; the ends hold; a fit below the
    // first step (a huge picture in a small window) is never enlarged by
    // zooming out.
    void zoomSteps_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("actual size") << 1.0 << 1.5 << 2.0 / 3;
        QTest::newRow("between steps") << 0.3 << 1.0 / 3 << 0.25;
        QTest::newRow("a hair above a step") << 1.0000001 << 1.5 << 2.0 / 3;
        QTest::newRow("largest") << 16.0 << 16.0 << 12.0;
        QTest::newRow("smallest") << 1.0 / 8 << 1.0 / 6 << 1.0 / 8;
        QTest::newRow("below the smallest") << 0.05 << 1.0 / 8 << 0.05;
    }
    void zoomSteps() {
        QFETCH(double, scale);
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(ViewZoom::StepIn(scale), in);
        QCOMPARE(ViewZoom::StepOut(scale), out);
    }

    void fitScale_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("area");
        QTest::addColumn<double>("fit");
        QTest::newRow("taller than the area")
            << QSize(1920, 2560) << QSize(820, 520) << 520.0 / 2560;
        QTest::newRow("wider than the area") << QSize(8192, 10) << QSize(820, 520) << 820.0 / 8192;
        QTest::newRow("small: enlarged") << QSize(400, 100) << QSize(820, 520) << 820.0 / 400;
        QTest::newRow("tiny: at most the largest step") << QSize(1, 1) << QSize(820, 520) << 16.0;
        QTest::newRow("no picture") << QSize(0, 0) << QSize(820, 520) << 1.0;
    }
    void fitScale() {
        QFETCH(QSize, picture);
        QFETCH(QSize, area);
        QFETCH(double, fit);
        QCOMPARE(ViewZoom::FitScale(picture, area), fit);
        // The fitted picture lies inside the area, with no pixel over.
        if (!picture.isEmpty())
            QVERIFY(area.expandedTo(ViewZoom::Scaled(picture, fit)) == area);
    }

    // Zoomed pixels stay square and crisp: at 1.5, 2 and 3 screen pixels per
    // picture pixel each screen pixel is black or the window colour, and at
    // whole steps each picture pixel is a square block.
    void zoomedPixelsStayCrisp() {
        m_app->Picture().m_nWidth = 64;
        m_app->Picture().m_nRows = 64;
        for (int r = 0; r < 64; ++r)
            std::fill_n(m_app->Picture().m_Screen.Row(r), 8, r % 2 ? 0x55 : 0xAA);
        m_view->FollowPicture();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        const QRgb base = m_view->palette().color(QPalette::Base).rgb();
        for (const double step : {1.5, 2.0, 3.0}) {
            m_view->OnZoomIn();
            QCOMPARE(m_view->Zoom(), step);
            const QImage screen = m_view->viewport()->grab().toImage();
            QVERIFY(Inspect(screen, base).crisp);
            if (step != std::floor(step))
                continue;
            const int size = static_cast<int>(step);
            for (int y = 0; y < 64 * size; ++y)
                for (int x = 0; x < 64 * size; ++x)
                    QVERIFY(m_app->Picture().m_Screen.Black(x / size, y / size) ==
                            (qGray(screen.pixel(x, y)) < 128));
        }
    }

    // Scrolling moves what is on screen and paints only the strip that
    // comes into sight: at a zoom of 1.5, where picture pixels are one or
    // two screen pixels wide, what the window shows after many small
    // scrolls is what a paint of the whole view gives.
    void scrolledPictureMatchesAFreshPaint() {
        FillBigPicture(*m_app, 256);
        for (int r = 0; r < 2560; ++r)
            for (int b = 0; b < 240; ++b)
                m_app->Picture().m_Screen.Row(r)[b] ^=
                    static_cast<uint8_t>((r * 7 + b * 13) & 0xFF);
        m_view->FollowPicture();
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->OnZoomIn();
        QCOMPARE(m_view->Zoom(), 1.5);
        for (int step = 1; step <= 12; ++step) {
            m_view->horizontalScrollBar()->setValue(step * 7);
            m_view->verticalScrollBar()->setValue(step * 13);
            QCoreApplication::processEvents();
        }
        const QRect area(m_view->viewport()->mapTo(m_view.get(), QPoint(0, 0)),
                         m_view->viewport()->size());
        const QImage onScreen = m_view->screen()
                                    ->grabWindow(m_view->winId())
                                    .toImage()
                                    .copy(area)
                                    .convertToFormat(QImage::Format_RGB32);
        const QImage fresh =
            m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen.size(), fresh.size());
        QVERIFY(onScreen == fresh);
    }

    void nothingWithoutADocument() {
        m_app->Picture().m_nRows = 2;
        m_app->Picture().m_nWidth = 576;
        std::ranges::fill(m_app->Picture().m_Screen[0], 0xFF);
        QVERIFY(!BlackPixels(m_view->grab().toImage()).isEmpty());
        m_view->SetDocument(nullptr);
        QVERIFY(BlackPixels(m_view->grab().toImage()).isEmpty());
    }

    void clipboardHoldsThePicture_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        QTest::newRow("raster") << 4 << 600 << QSize(600, 4);
        QTest::newRow("width 0") << 4 << 0 << QSize(1, 1);
        QTest::newRow("rows 0") << 0 << 600 << QSize(1, 1);
        QTest::newRow("rows past the store") << 700 << 576 << QSize(576, 500);
    }
    void clipboardHoldsThePicture() {
        QFETCH(int, rows);
        QFETCH(int, width);
        QFETCH(QSize, size);
        m_app->Picture().m_nRows = static_cast<uint32_t>(rows);
        m_app->Picture().m_nWidth = width;
        for (int r = 0; r < m_app->Picture().m_Screen.Rows(); ++r)
            std::ranges::fill(m_app->Picture().m_Screen[r], 0xA5);
        QGuiApplication::clipboard()->clear();
        m_view->OnEditCopy();
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), size);
        // The same picture as the screen shows and the export writes.
        const QImage picture =
            RenderPicture(m_app->Raster(), m_view->palette().color(QPalette::Base));
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
                 picture.convertToFormat(QImage::Format_RGB32));
        if (size.width() > 1) {
            const QImage screen = m_view->grab().toImage();
            for (int x = 0; x < 575; ++x)
                QCOMPARE(copied.pixel(x, 0), screen.pixel(x, 0));
        }
    }

    // "One printer dot per pixel" with the classic picture prints as the
    // old program did.
    void printsOnePageAtOneDotPerPixel() {
        const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (pdftoppm.isEmpty() || pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdftoppm, pdfinfo) are not installed");
        TestSupport::ChangeSettings(*m_app, [&](AppSettings& s) {
            s.m_bClassicPicture = true;
            s.m_bPrintOneDotPerPixel = true;
        });
        if (!LoadSample(*m_doc, "hp8563e_print.pcl"))
            SKIP_WITHOUT_SAMPLES();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("page.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        m_view->OnFilePrintDirect(printer);

        const QByteArray info = Run(pdfinfo, {pdf});
        QVERIFY2(info.contains("Pages:"), info.constData());
        QVERIFY(QRegularExpression("Pages:\\s+1\\n").match(QString::fromLatin1(info)).hasMatch());

        // Render the top-left of the page at the printer's resolution: the
        // raster sits at the top-left of the printable area, one printer
        // dot per raster pixel.
        const int dpi = printer.resolution();
        const QPoint origin = printer.pageLayout().paintRectPixels(dpi).topLeft();
        const QImage raster = RenderScreen(m_app->Raster());
        const QSize crop = QSize(origin.x(), origin.y()) + raster.size() + QSize(50, 50);
        const QString prefix = dir.filePath("page");
        Run(pdftoppm,
            {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-x", "0", "-y", "0", "-W",
             QString::number(crop.width()), "-H", QString::number(crop.height()), pdf, prefix});
        const QImage page(prefix + ".png");
        QVERIFY2(!page.isNull(), "pdftoppm rendered the page");
        // The printable area's corner may fall between two dots, and the
        // rasteriser may then place a line one dot off: allow that, and
        // nothing more (a scaled picture would drift much further).
        const auto darkNear = [](const QImage& image, QPoint p, auto dark) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (image.rect().contains(p + QPoint(dx, dy)) &&
                        dark(image, p + QPoint(dx, dy)))
                        return true;
            return false;
        };
        const auto pageInked = [](const QImage& image, QPoint p) {
            return qGray(image.pixel(p)) < 192;
        };
        const auto pageDark = [](const QImage& image, QPoint p) {
            return qGray(image.pixel(p)) < 128;
        };
        const auto rasterSet = [](const QImage& image, QPoint p) {
            return image.pixelIndex(p) == 1;
        };
        int set = 0, missing = 0, extra = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QPoint p(x, y);
                if (raster.rect().contains(p - origin) && rasterSet(raster, p - origin)) {
                    ++set;
                    missing += !darkNear(page, p, pageInked);
                }
                if (pageDark(page, p))
                    extra += !darkNear(raster, p - origin, rasterSet);
            }
        QVERIFY(set > 5000);
        QCOMPARE(missing, 0);
        QCOMPARE(extra, 0);
    }

    // The default page: the whole picture scaled across the printable
    // width at whole dots per pixel, top and centred, the document's name
    // below it.
    void printsTheScaledPage_data() {
        QTest::addColumn<QString>("sample");
        QTest::newRow("tds420a") << "tek_tds420a_thinkjet.pcl";
        QTest::newRow("r3273") << "advantest_r3273_mono.pcl";
    }
    void printsTheScaledPage() {
        QFETCH(QString, sample);
        if (!PdfPage::ToolsThere())
            QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
        if (!LoadSample(*m_doc, sample))
            SKIP_WITHOUT_SAMPLES();
        QTemporaryDir dir;
        const QString pdf = dir.filePath("page.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        m_view->OnFilePrintDirect(printer);

        QCOMPARE(PdfPage::Pages(pdf), 1);
        QCOMPARE(PdfPage::Text(pdf), sample);
        const int dpi = printer.resolution();
        const QRect printable = printer.pageLayout().paintRectPixels(dpi);
        const QImage picture = RenderPicture(m_app->Raster());
        QCOMPARE(picture.width(), 640);
        const int band = printable.width() * picture.height() / picture.width() + dpi;
        const QImage area =
            PdfPage::Render(pdf, dpi, QRect(printable.topLeft(), QSize(printable.width(), band)));
        QVERIFY(!area.isNull());
        PdfPage::Placement placement;
        const QString wrong =
            PdfPage::CheckScaledPicture(area, printable.width(), picture, &placement);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(placement.dots > 1);
        QVERIFY(PdfPage::InkInRows(area, placement.bottom, placement.bottom + dpi / 2));
    }

    // Print Preview shows the page printing puts on paper: one page, the
    // picture on it (dark stripes across most of the page's width).
    void previewShowsTheOnePage() {
        m_app->Picture().m_nRows = 40;
        m_app->Picture().m_nWidth = 640;
        for (int r = 0; r < 40; ++r)
            std::ranges::fill(m_app->Picture().m_Screen[r], r % 4 < 2 ? 0xFF : 0x00);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        int pages = -1;
        QImage shown;
        QTimer::singleShot(0, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) {
                widget->fitToWidth();
                pages = widget->pageCount();
                shown = widget->grab().toImage();
            }
            preview->reject();
        });
        m_view->OnFilePrintPreview(printer);
        QCOMPARE(pages, 1);
        // The longest dark run in a row of the preview: the picture's black
        // rows span nearly the whole page.
        int longest = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0, run = 0; x < shown.width(); ++x) {
                run = qGray(shown.pixel(x, y)) < 96 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        QVERIFY2(longest > shown.width() / 2, qPrintable(QString::number(longest)));
    }

    void printJobThatCannotStartSaysSo() {
        m_app->Picture().m_nRows = 1;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("/nonexistent-folder/zorvik/page.pdf");
        try {
            m_view->OnFilePrintDirect(printer);
            QFAIL("printing went on");
        } catch (const CException& error) {
            QCOMPARE(error.ReportText(), std::string("Could not start print job."));
        }
    }
};

QTEST_MAIN(TestView)
#include "test_view.moc"
