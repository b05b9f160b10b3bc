// The printed page's layout: where the picture lands for a printable area,
// the page painted onto an image (a picture larger than the page scaled
// down smoothly, the caption below), and the default paper.
#include <QPainter>
#include <QScopeGuard>
#include <QtTest>

#include "present/picture_page.h"

class TestPicturePage : public QObject {
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void paintedPage_data();
    void paintedPage();
    void defaultPaper_data();
    void defaultPaper();
};

void TestPicturePage::placement_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("below");
    QTest::addColumn<bool>("oneDot");
    QTest::addColumn<QRect>("target");
    // A4 at 1200 dpi less 10 pt margins: 14 dots a pixel, 623 dots spare.
    QTest::newRow("640 x 480 on A4")
        << QSize(640, 480) << QSize(9583, 13699) << 230 << false << QRect(311, 0, 8960, 6720);
    QTest::newRow("the height limits")
        << QSize(640, 480) << QSize(9583, 3000) << 0 << false << QRect(2871, 0, 3840, 2880);
    QTest::newRow("the caption's room counts")
        << QSize(100, 100) << QSize(1000, 1000) << 1 << false << QRect(50, 0, 900, 900);
    QTest::newRow("exactly whole")
        << QSize(100, 50) << QSize(300, 150) << 0 << false << QRect(0, 0, 300, 150);
    QTest::newRow("just under two dots")
        << QSize(100, 50) << QSize(199, 150) << 0 << false << QRect(49, 0, 100, 50);
    QTest::newRow("smaller than the area: scaled down")
        << QSize(800, 500) << QSize(400, 1000) << 0 << false << QRect(0, 0, 400, 250);
    QTest::newRow("one dot per pixel")
        << QSize(640, 480) << QSize(9583, 13699) << 230 << true << QRect(0, 0, 640, 480);
    QTest::newRow("no room for the picture")
        << QSize(640, 480) << QSize(9583, 200) << 200 << false << QRect();
    QTest::newRow("empty picture") << QSize() << QSize(100, 100) << 0 << false << QRect();
}

void TestPicturePage::placement() {
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(int, below);
    QFETCH(bool, oneDot);
    QFETCH(QRect, target);
    QCOMPARE(PicturePlacement(picture, area, below, oneDot), target);
}

// The page painted on an image as a printer would get it: the picture at
// its placement (crisp when scaled by a whole factor, grey levels when
// scaled down), the caption in the rows below it and nowhere else.
void TestPicturePage::paintedPage_data() {
    QTest::addColumn<QSize>("area");
    QTest::addColumn<bool>("oneDot");
    QTest::newRow("scaled up") << QSize(1300, 1800) << false;
    QTest::newRow("scaled down") << QSize(300, 1800) << false;
    QTest::newRow("one dot per pixel") << QSize(1300, 1800) << true;
}

void TestPicturePage::paintedPage() {
    QFETCH(QSize, area);
    QFETCH(bool, oneDot);
    // A checkerboard of single pixels: scaled down it turns grey.
    QImage picture(640, 480, QImage::Format_Mono);
    picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2);
    QImage page(area, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    PaintPicturePage(painter, picture, {"bench shot.pcl", oneDot});
    painter.end();

    // The width limits the picture in each case, so the caption's room
    // below it changes nothing.
    const QRect target = PicturePlacement(picture.size(), area, 0, oneDot);
    QVERIFY(!target.isEmpty());
    int grey = 0, wrong = 0, captionInk = 0, strayInk = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const int level = page.constScanLine(y)[x];
            if (target.contains(x, y)) {
                const int dots = target.width() / picture.width();
                if (dots >= 1)
                    wrong += (level < 128) != bool(picture.pixelIndex((x - target.x()) / dots,
                                                                      (y - target.y()) / dots));
                grey += level > 64 && level < 192;
            } else if (level < 128) {
                (y > target.bottom() && y < target.bottom() + 200 ? captionInk : strayInk) += 1;
            }
        }
    if (area.width() < picture.width())
        QVERIFY2(grey > target.width() * target.height() / 2, qPrintable(QString::number(grey)));
    else
        QCOMPARE(wrong, 0);
    QVERIFY(captionInk > 0);
    QCOMPARE(strayInk, 0);
}

void TestPicturePage::defaultPaper_data() {
    QTest::addColumn<QByteArray>("papersize");
    QTest::addColumn<int>("expected"); // QPageSize::PageSizeId, -1: as without PAPERSIZE
    QTest::newRow("letter") << QByteArray("letter") << int(QPageSize::Letter);
    QTest::newRow("capitals and blanks") << QByteArray(" A5\n") << int(QPageSize::A5);
    QTest::newRow("legal") << QByteArray("Legal") << int(QPageSize::Legal);
    QTest::newRow("no such paper") << QByteArray("napkin") << -1;
    QTest::newRow("empty") << QByteArray() << -1;
}

// PAPERSIZE names the paper; a name that is no paper is passed over.
void TestPicturePage::defaultPaper() {
    QFETCH(QByteArray, papersize);
    QFETCH(int, expected);
    const QByteArray old = qgetenv("PAPERSIZE");
    const auto restore = qScopeGuard([&] { qputenv("PAPERSIZE", old); });
    qunsetenv("PAPERSIZE");
    const QPageSize system = DefaultPaperSize();
    QVERIFY(system.isValid());
    qputenv("PAPERSIZE", papersize);
    const QPageSize paper = DefaultPaperSize();
    QCOMPARE(paper.id(), expected < 0 ? system.id() : QPageSize::PageSizeId(expected));
}

QTEST_MAIN(TestPicturePage)
#include "test_picture_page.moc"
