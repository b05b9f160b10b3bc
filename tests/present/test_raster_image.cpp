#include <QtTest>
#include <algorithm>
#include <bit>
#include <climits>

#include "present/mono_picture.h"
#include "present/raster_image.h"
#include "present_fixture.h"
#include "support/test_support.h"

namespace {

bool IsDark(const QImage& image, int x, int y) {
    return image.pixelIndex(x, y) == 1;
}

int DarkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += IsDark(image, x, y);
    return dark;
}

const char* ModeName(bool classic) {
    return classic ? "classic" : "whole";
}

// The three real print-outs whose rows are 640 pixels wide.
const char* const kSamples[] = {"hp8563e_print.pcl", "tek_tds420a_thinkjet.pcl",
                                "advantest_r3273_mono.pcl"};

} // namespace

class TestRasterImage : public QObject {
    Q_OBJECT

private slots:
    void pictureSize_data();
    void pictureSize();
    void wholePictureColumns();
    void classicColumnShiftAndDrawnBytes();
    void rowsPastTheStoreAreNeverDrawn();
    void screenImageForTheView();
    void picturesFollowTheDrawingRule_data();
    void picturesFollowTheDrawingRule();
    void blackPixelsOfTheSamples_data();
    void blackPixelsOfTheSamples();
    void turnedPicture_data();
    void turnedPicture();
};

// The picture is m_nWidth x m_nRows, the width capped at the store's
// 8192 columns (the classic picture's at 800) and the rows at the rows the
// store holds (500 until a print grows it); an empty or negative size
// gives 1 x 1.
void TestRasterImage::pictureSize_data() {
    QTest::addColumn<int32_t>("width");
    QTest::addColumn<uint32_t>("rows");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("classicSize");
    QTest::newRow("576 x 3") << 576 << 3u << QSize(576, 3) << QSize(576, 3);
    QTest::newRow("640 x 338") << 640 << 338u << QSize(640, 338) << QSize(640, 338);
    QTest::newRow("huge width") << INT_MAX << 10u << QSize(8192, 10) << QSize(800, 10);
    QTest::newRow("800 exactly") << 800 << 10u << QSize(800, 10) << QSize(800, 10);
    QTest::newRow("width of 8 x 2^31-1 in 32 bits") << -8 << 10u << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("most negative width") << INT_MIN << 10u << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("zero width") << 0 << 10u << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("zero rows") << 576 << 0u << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("rows past the store") << 576 << 100000u << QSize(576, 500) << QSize(576, 500);
    QTest::newRow("width not a byte multiple") << 13 << 2u << QSize(13, 2) << QSize(13, 2);
}

void TestRasterImage::pictureSize() {
    QFETCH(int32_t, width);
    QFETCH(uint32_t, rows);
    QFETCH(QSize, size);
    QFETCH(QSize, classicSize);
    for (const bool classic : {false, true}) {
        const QSize expected = classic ? classicSize : size;
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        for (int r = 0; r < app.Picture().m_Screen.Rows(); ++r)
            std::ranges::fill(app.Picture().m_Screen[r], 0xFF);
        app.Picture().m_nWidth = width;
        app.Picture().m_nRows = rows;
        const QImage picture = RenderPicture(app.Raster(), QColor(0x11, 0x22, 0x33));
        QCOMPARE(picture.size(), expected);
        QCOMPARE(picture.format(), QImage::Format_Mono);
        QCOMPARE(picture.color(0), qRgb(0x11, 0x22, 0x33));
        QCOMPARE(picture.color(1), qRgb(0, 0, 0));
        // An all-black store: the whole picture is black as far as the
        // store's 800 columns go; the classic one up to x = 574 and
        // background from 575 on.
        const int darkColumns = std::min(expected.width(), classic ? 575 : 800);
        if (expected == QSize(1, 1))
            QVERIFY(!IsDark(picture, 0, 0));
        else
            QVERIFY2(DarkPixels(picture) == darkColumns * expected.height(), ModeName(classic));
        // Bits past the width in the last byte stay clear (encoders that
        // copy whole bytes write no stray pixels).
        if (expected.width() % 8)
            QCOMPARE(picture.constScanLine(0)[expected.width() / 8] &
                         (0xFF >> (expected.width() % 8)),
                     0);
    }
}

// Raster column c at x = c, for every column of m_nWidth and no further.
void TestRasterImage::wholePictureColumns() {
    CZorvikApp app;
    app.Picture().m_nWidth = 800;
    app.Picture().m_nRows = 4;
    app.Picture().m_Screen[0][0] = 0x80;  // column 0: the R3273's frame line
    app.Picture().m_Screen[1][71] = 0x01; // column 575
    app.Picture().m_Screen[2][72] = 0x80; // column 576: beyond the classic picture
    app.Picture().m_Screen[3][99] = 0x01; // column 799, the store's last
    QImage picture = RenderPicture(app.Raster());
    QCOMPARE(DarkPixels(picture), 4);
    QVERIFY(IsDark(picture, 0, 0));
    QVERIFY(IsDark(picture, 575, 1));
    QVERIFY(IsDark(picture, 576, 2));
    QVERIFY(IsDark(picture, 799, 3));

    app.Picture().m_nWidth = 640;
    app.Picture().m_Screen[3][79] = 0x01; // column 639, the last of 640
    picture = RenderPicture(app.Raster());
    QCOMPARE(picture.width(), 640);
    QCOMPARE(DarkPixels(picture), 4);
    QVERIFY(IsDark(picture, 639, 3));
}

void TestRasterImage::classicColumnShiftAndDrawnBytes() {
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = true; });
    app.Picture().m_nWidth = 800;
    app.Picture().m_nRows = 4;
    app.Picture().m_Screen[0][0] = 0x80; // raster column 0: never painted
    app.Picture().m_Screen[1][0] = 0x40; // column 1: painted at x = 0
    for (int c = 72; c < 100; ++c)
        app.Picture().m_Screen[2][c] = 0xFF; // bytes 72..99: never drawn
    app.Picture().m_Screen[3][71] = 0x01;    // column 575: at x = 574
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(DarkPixels(picture), 2);
    QVERIFY(IsDark(picture, 0, 1));
    QVERIFY(IsDark(picture, 574, 3));
    QVERIFY(!IsDark(picture, 575, 3));
}

// The decoder never gets past row 499; a larger m_nRows still reads only
// the store.
void TestRasterImage::rowsPastTheStoreAreNeverDrawn() {
    for (const bool classic : {false, true}) {
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        app.Picture().m_Screen[499][1] = 0xFF; // columns 8..15
        app.Picture().m_nWidth = 576;
        app.Picture().m_nRows = 501;
        const QImage picture = RenderPicture(app.Raster());
        QCOMPARE(picture.height(), 500);
        QCOMPARE(DarkPixels(picture), 8);
        QVERIFY2(IsDark(picture, classic ? 7 : 8, 499), ModeName(classic));
    }
}

// The view paints the picture, the classic view kDrawnColumns x
// min(m_nRows, 500) whatever m_nWidth says, and nothing before the first
// row.
void TestRasterImage::screenImageForTheView() {
    for (const bool classic : {false, true}) {
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        app.Picture().m_nWidth = -5;
        QVERIFY(RenderScreen(app.Raster()).isNull());
        app.Picture().m_nRows = 3;
        app.Picture().m_Screen[2][10] = 0xFF;
        app.Picture().m_Screen[2][80] = 0xFF;
        QCOMPARE(RenderScreen(app.Raster()).size(), classic ? QSize(576, 3) : QSize(1, 1));
        app.Picture().m_nWidth = 800;
        const QImage screen = RenderScreen(app.Raster(), Qt::gray);
        QCOMPARE(screen.size(), classic ? QSize(576, 3) : QSize(800, 3));
        QCOMPARE(screen.color(0), QColor(Qt::gray).rgb());
        QCOMPARE(DarkPixels(screen), classic ? 8 : 16);
        QVERIFY(IsDark(screen, classic ? 79 : 80, 2));
        QCOMPARE(screen.convertToFormat(QImage::Format_RGB32),
                 RenderPicture(app.Raster(), Qt::gray)
                     .copy(0, 0, screen.width(), 3)
                     .convertToFormat(QImage::Format_RGB32));
    }
}

// Whole pictures, pixel by pixel, against the drawing rule written out:
// on the real print-outs the whole picture is the raster itself.
void TestRasterImage::picturesFollowTheDrawingRule_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("classic");
    for (const bool classic : {false, true}) {
        QTest::addRow("made-up 500 rows of 100 bytes, %s", ModeName(classic))
            << PresentFixture::MakeStream(500, 100) << classic;
        for (const char* name : kSamples)
            QTest::addRow("%s, %s", name, ModeName(classic))
                << TestSupport::ReadSample(name) << classic;
    }
}

void TestRasterImage::picturesFollowTheDrawingRule() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, classic);
    if (stream.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
    PresentFixture::Decode(app, stream);
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(picture.size(),
             QSize(std::min(app.Picture().m_nWidth, 800), static_cast<int>(app.Picture().m_nRows)));
    QCOMPARE(PresentFixture::MismatchedPixels(app, picture), 0);
    QVERIFY(DarkPixels(picture) > 0);
}

// The black pixels each real print-out shows in the classic picture and in
// the whole one: the whole picture shows every black pixel of the raster.
void TestRasterImage::blackPixelsOfTheSamples_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("classicBlack");
    QTest::addColumn<int>("wholeBlack");
    QTest::newRow("HP 8563E") << kSamples[0] << 26661 << 26669;
    QTest::newRow("TDS420A") << kSamples[1] << 21751 << 28822;
    QTest::newRow("R3273") << kSamples[2] << 38828 << 42507;
}

void TestRasterImage::blackPixelsOfTheSamples() {
    QFETCH(QString, sample);
    QFETCH(int, classicBlack);
    QFETCH(int, wholeBlack);
    const QByteArray stream = TestSupport::ReadSample(sample);
    if (stream.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    int black[2] = {};
    int rasterBlack = 0;
    for (const bool classic : {false, true}) {
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        PresentFixture::Decode(app, stream);
        black[classic] = DarkPixels(RenderPicture(app.Raster()));
        rasterBlack = 0;
        for (uint32_t r = 0; r < app.Picture().m_nRows; ++r)
            for (int b = 0; b < app.Picture().m_nWidth / 8; ++b)
                rasterBlack +=
                    std::popcount(app.Picture().m_Screen[r][static_cast<std::size_t>(b)]);
    }
    qInfo("%s: %d black pixels in the classic picture, %d in the whole one, %d in the raster",
          qPrintable(sample), black[1], black[0], rasterBlack);
    QCOMPARE(black[0], rasterBlack);
    QCOMPARE(black[1], classicBlack);
    QCOMPARE(black[0], wholeBlack);
}

// The turn, clockwise, on a picture that no turn or mirror maps onto
// itself: 5 x 3 with black at (0, 0), (1, 0) and (4, 2). The classic
// picture is turned after its one-pixel shift, at its 576 columns.
void TestRasterImage::turnedPicture_data() {
    QTest::addColumn<bool>("classic");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("black");
    QTest::newRow("0") << false << 0 << QSize(5, 3) << QList<QPoint>{{0, 0}, {1, 0}, {4, 2}};
    QTest::newRow("90") << false << 90 << QSize(3, 5) << QList<QPoint>{{2, 0}, {2, 1}, {0, 4}};
    QTest::newRow("180") << false << 180 << QSize(5, 3) << QList<QPoint>{{4, 2}, {3, 2}, {0, 0}};
    QTest::newRow("270") << false << 270 << QSize(3, 5) << QList<QPoint>{{0, 4}, {0, 3}, {2, 0}};
    QTest::newRow("-90 is 270") << false << -90 << QSize(3, 5)
                                << QList<QPoint>{{0, 4}, {0, 3}, {2, 0}};
    QTest::newRow("45 is no turn")
        << false << 45 << QSize(5, 3) << QList<QPoint>{{0, 0}, {1, 0}, {4, 2}};
    // Classic: raster column 0 is never shown, column 1 is x = 0, column 4
    // is x = 3; 576 columns by 3 rows turned.
    QTest::newRow("classic 90") << true << 90 << QSize(3, 576) << QList<QPoint>{{2, 0}, {0, 3}};
    QTest::newRow("classic 270") << true << 270 << QSize(3, 576)
                                 << QList<QPoint>{{0, 575}, {2, 572}};
}

void TestRasterImage::turnedPicture() {
    QFETCH(bool, classic);
    QFETCH(int, rotation);
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, black);
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) {
        s.m_bClassicPicture = classic;
        s.m_nRotation = rotation;
    });
    app.Picture().m_nRows = 3;
    app.Picture().m_nWidth = classic ? 576 : 5;
    app.Picture().m_Screen[0][0] = 0xC0; // columns 0 and 1 of row 0
    app.Picture().m_Screen[2][0] = 0x08; // column 4 of row 2
    // The view, and the picture of the clipboard, the export and printing.
    for (const QImage& picture : {RenderScreen(app.Raster()), RenderPicture(app.Raster())}) {
        QCOMPARE(picture.size(), size);
        QList<QPoint> shown;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (IsDark(picture, x, y))
                    shown << QPoint(x, y);
        std::ranges::sort(black, {}, [](QPoint p) { return std::pair(p.y(), p.x()); });
        QCOMPARE(shown, black);
    }
    QCOMPARE(PictureWidth(app.Raster()), size.width());
}

QTEST_GUILESS_MAIN(TestRasterImage)
#include "test_raster_image.moc"
