#include <QtTest>
#include <climits>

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

} // namespace

class TestRasterImage : public QObject {
    Q_OBJECT

private slots:
    void pictureSize_data();
    void pictureSize();
    void columnShiftAndDrawnBytes();
    void rowsPastTheStoreAreNeverDrawn();
    void screenImageForTheView();
    void picturesFollowTheDrawingRule_data();
    void picturesFollowTheDrawingRule();
};

// The picture is m_nWidth x m_nRows, the width capped at the store's 800
// columns and the rows at its 500; an empty or negative size gives 1 x 1.
void TestRasterImage::pictureSize_data() {
    QTest::addColumn<int32_t>("width");
    QTest::addColumn<uint32_t>("rows");
    QTest::addColumn<QSize>("size");
    QTest::newRow("576 x 3") << 576 << 3u << QSize(576, 3);
    QTest::newRow("640 x 338") << 640 << 338u << QSize(640, 338);
    QTest::newRow("huge width") << INT_MAX << 10u << QSize(800, 10);
    QTest::newRow("800 exactly") << 800 << 10u << QSize(800, 10);
    QTest::newRow("width of 8 x 2^31-1 in 32 bits") << -8 << 10u << QSize(1, 1);
    QTest::newRow("most negative width") << INT_MIN << 10u << QSize(1, 1);
    QTest::newRow("zero width") << 0 << 10u << QSize(1, 1);
    QTest::newRow("zero rows") << 576 << 0u << QSize(1, 1);
    QTest::newRow("rows past the store") << 576 << 100000u << QSize(576, 500);
    QTest::newRow("width not a byte multiple") << 13 << 2u << QSize(13, 2);
}

void TestRasterImage::pictureSize() {
    QFETCH(int32_t, width);
    QFETCH(uint32_t, rows);
    QFETCH(QSize, size);
    CZorvikApp app;
    for (auto& row : app.m_Screen)
        row.fill(0xFF);
    app.m_nWidth = width;
    app.m_nRows = rows;
    const QImage picture = RenderPicture(app.Raster(), QColor(0x11, 0x22, 0x33));
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.format(), QImage::Format_Mono);
    QCOMPARE(picture.color(0), qRgb(0x11, 0x22, 0x33));
    QCOMPARE(picture.color(1), qRgb(0, 0, 0));
    if (size == QSize(1, 1))
        QVERIFY(!IsDark(picture, 0, 0));
    else // an all-black store: dark up to x = 574, background from 575 on
        QCOMPARE(DarkPixels(picture), std::min(size.width(), 575) * size.height());
    // Bits past the width in the last byte stay clear (encoders that copy
    // whole bytes write no stray pixels).
    if (size.width() % 8)
        QCOMPARE(picture.constScanLine(0)[size.width() / 8] & (0xFF >> (size.width() % 8)), 0);
}

void TestRasterImage::columnShiftAndDrawnBytes() {
    CZorvikApp app;
    app.m_nWidth = 800;
    app.m_nRows = 4;
    app.m_Screen[0][0] = 0x80; // raster column 0: never painted
    app.m_Screen[1][0] = 0x40; // column 1: painted at x = 0
    for (int c = 72; c < 100; ++c)
        app.m_Screen[2][c] = 0xFF; // bytes 72..99: never drawn
    app.m_Screen[3][71] = 0x01;    // column 575: at x = 574
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(DarkPixels(picture), 2);
    QVERIFY(IsDark(picture, 0, 1));
    QVERIFY(IsDark(picture, 574, 3));
    QVERIFY(!IsDark(picture, 575, 3));
}

// The decoder never gets past row 499; a larger m_nRows still reads only
// the store.
void TestRasterImage::rowsPastTheStoreAreNeverDrawn() {
    CZorvikApp app;
    app.m_Screen[499][1] = 0xFF;
    app.m_nWidth = 576;
    app.m_nRows = 501;
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(picture.height(), 500);
    QCOMPARE(DarkPixels(picture), 8);
    QVERIFY(IsDark(picture, 7, 499));
}

// The view paints kDrawnColumns x min(m_nRows, 500), whatever m_nWidth
// says, and nothing before the first row.
void TestRasterImage::screenImageForTheView() {
    CZorvikApp app;
    app.m_nWidth = -5;
    QVERIFY(RenderScreen(app.Raster()).isNull());
    app.m_nRows = 3;
    app.m_Screen[2][10] = 0xFF;
    app.m_Screen[2][80] = 0xFF;
    const QImage screen = RenderScreen(app.Raster(), Qt::gray);
    QCOMPARE(screen.size(), QSize(576, 3));
    QCOMPARE(screen.color(0), QColor(Qt::gray).rgb());
    QCOMPARE(DarkPixels(screen), 8);
    QVERIFY(IsDark(screen, 79, 2));
}

// Whole pictures, pixel by pixel, against the drawing rule written out.
void TestRasterImage::picturesFollowTheDrawingRule_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::newRow("made-up 500 rows of 100 bytes") << PresentFixture::MakeStream(500, 100);
    for (const char* name : {"hp8563e_print.pcl", "tek_tds420a_thinkjet.pcl"}) {
        const QByteArray sample = TestSupport::ReadSample(name);
        if (!sample.isEmpty())
            QTest::newRow(name) << sample;
    }
}

void TestRasterImage::picturesFollowTheDrawingRule() {
    QFETCH(QByteArray, stream);
    CZorvikApp app;
    PresentFixture::Decode(app, stream);
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(picture.size(), QSize(std::min(app.m_nWidth, 800), static_cast<int>(app.m_nRows)));
    QCOMPARE(PresentFixture::MismatchedPixels(app, picture), 0);
    QVERIFY(DarkPixels(picture) > 0);
}

QTEST_GUILESS_MAIN(TestRasterImage)
#include "test_raster_image.moc"
