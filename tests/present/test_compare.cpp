// Two pictures laid over each other: each pixel's colour says which of
// them has ink there.
#include <QImage>
#include <QTest>

#include "present/compare.h"

namespace {

QImage Paper(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QRgb ShownAt(const PictureComparison& comparison, int x, int y) {
    return comparison.overlay.Colour(x, y);
}

} // namespace

class TestCompare : public QObject {
    Q_OBJECT

private slots:
    // Ink is any colour well below white, black or not; paper and
    // transparent pixels are not.
    void ink_data() {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<bool>("ink");
        QTest::newRow("white") << qRgb(255, 255, 255) << false;
        QTest::newRow("light grey") << qRgb(200, 200, 200) << false;
        QTest::newRow("black") << qRgb(0, 0, 0) << true;
        QTest::newRow("blue trace") << qRgb(0, 0, 255) << true;
        QTest::newRow("yellow marker") << qRgb(255, 255, 0) << true;
        QTest::newRow("transparent black") << qRgba(0, 0, 0, 0) << false;
    }
    void ink() {
        QFETCH(QRgb, pixel);
        QFETCH(bool, ink);
        QCOMPARE(IsInk(pixel), ink);
    }

    // The three colours: the first's ink alone, the second's alone, both.
    void threeColours() {
        QImage first = Paper({8, 4});
        QImage second = Paper({8, 4});
        first.setPixel(1, 1, qRgb(0, 0, 0));
        second.setPixel(2, 1, qRgb(0, 0, 200)); // a coloured trace is ink too
        first.setPixel(5, 2, qRgb(0, 0, 0));
        second.setPixel(5, 2, qRgb(0, 0, 0));
        const PictureComparison comparison = ComparePictures(first, second);
        QVERIFY(!comparison.SecondScaled());
        QCOMPARE(ShownAt(comparison, 1, 1), QRgb(kOnlyFirstColour));
        QCOMPARE(ShownAt(comparison, 2, 1), QRgb(kOnlySecondColour));
        QCOMPARE(ShownAt(comparison, 5, 2), QRgb(kSharedColour));
        QCOMPARE(ShownAt(comparison, 0, 0), QRgb(kPaperColour));
        QCOMPARE(comparison.onlyFirst, std::size_t(1));
        QCOMPARE(comparison.onlySecond, std::size_t(1));
        QCOMPARE(comparison.shared, std::size_t(1));
        // Three colours and paper, each its own.
        QCOMPARE(
            QSet<uint32_t>(comparison.overlay.palette.begin(), comparison.overlay.palette.end())
                .size(),
            4);
    }

    // A second picture of another size is scaled to the first's: a block
    // at the same place in a picture twice as large lands on the first's.
    void secondScaledToTheFirst() {
        QImage first = Paper({40, 20});
        QImage second = Paper({80, 40});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                first.setPixel(10 + x, 8 + y, qRgb(0, 0, 0));
                second.setPixel(20 + 2 * x, 16 + 2 * y, qRgb(0, 0, 0));
                second.setPixel(21 + 2 * x, 16 + 2 * y, qRgb(0, 0, 0));
                second.setPixel(20 + 2 * x, 17 + 2 * y, qRgb(0, 0, 0));
                second.setPixel(21 + 2 * x, 17 + 2 * y, qRgb(0, 0, 0));
            }
        const PictureComparison comparison = ComparePictures(first, second);
        QVERIFY(comparison.SecondScaled());
        QCOMPARE(comparison.secondSize, QSize(80, 40));
        QCOMPARE(QSize(comparison.overlay.width, comparison.overlay.height), QSize(40, 20));
        QCOMPARE(comparison.shared, std::size_t(16));
        QCOMPARE(comparison.onlyFirst + comparison.onlySecond, std::size_t(0));
    }

    void nothingToCompare() { QVERIFY(ComparePictures(QImage(), Paper({4, 4})).overlay.IsNull()); }
};

QTEST_GUILESS_MAIN(TestCompare)
#include "test_compare.moc"
