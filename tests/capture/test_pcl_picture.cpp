// PCL prints as pictures: the colour spaces (ESC*r#U, and ESC*v#W as
// instruments send it), the R3273's colour print in its colours dot for
// dot, the resolution ESC*t#R gives, and a row count past 32 bits' reach
// that once made the width negative and lost every row.

#include <QTest>
#include <span>

#include "capture/pcl_picture.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Esc;
using TestSupport::Span;

// ESC*b<n><letter> and the data.
QByteArray Plane(char letter, const QByteArray& data) {
    return Esc("*b") + QByteArray::number(data.size()) + letter + data;
}

// One row of planes, each one byte: the last sent with W.
QByteArray Row(std::initializer_list<int> planes) {
    QByteArray out;
    int i = 0;
    for (int p : planes)
        out += Plane(++i == int(planes.size()) ? 'W' : 'V', QByteArray(1, char(p)));
    return out;
}

QStringList Colours(const DotPicture& p) {
    QStringList rows;
    for (int y = 0; y < p.height; ++y) {
        QStringList row;
        for (int x = 0; x < p.width; ++x)
            row << QString::number(p.Colour(x, y), 16).rightJustified(6, '0');
        rows << row.join(' ');
    }
    return rows;
}

} // namespace

class TestPclPicture : public QObject {
    Q_OBJECT

private slots:
    void colourSpaces_data();
    void colourSpaces();
    void colourSample();
    void resolution();
    void hugeRowCountKeepsTheRows();
};

void TestPclPicture::colourSpaces_data() {
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("row"); // dots 0..7 of one row
    QTest::addColumn<QString>("colours");

    // Planes one byte each: dot 0 has no bits, dot 1 plane 0's, dot 2 plane
    // 1's, dot 3 plane 2's, dot 4 all three, dot 5 plane 3's.
    const QByteArray three = Row({0x48, 0x28, 0x18});
    const QByteArray four = Row({0x48, 0x28, 0x18, 0x04});
    QTest::newRow("no colour space: every plane black")
        << QByteArray() << three << "ffffff 000000 000000 000000 000000 ffffff ffffff ffffff";
    QTest::newRow("RGB: no bits black")
        << Esc("*r3U") << three << "000000 ff0000 00ff00 0000ff ffffff 000000 000000 000000";
    QTest::newRow("CMY: no bits white")
        << Esc("*r-3U") << three << "ffffff 00ffff ff00ff ffff00 000000 ffffff ffffff ffffff";
    QTest::newRow("KCMY: black over the rest")
        << Esc("*r-4U") << four << "ffffff 000000 00ffff ff00ff 000000 ffff00 ffffff ffffff";
    QTest::newRow("CID as binary: CMY by plane")
        << Esc("*v6W") + QByteArray("\x01\x02\x01\x01\x01\x01", 6) << three
        << "ffffff 00ffff ff00ff ffff00 000000 ffffff ffffff ffffff";
    QTest::newRow("CID as the R3273 sends it: ASCII digits")
        << Esc("*v6W") + "121111" << three
        << "ffffff 00ffff ff00ff ffff00 000000 ffffff ffffff ffffff";
    QTest::newRow("CID indexed by plane, RGB")
        << Esc("*v6W") + QByteArray("\x00\x00\x03\x08\x08\x08", 6) << three
        << "000000 ff0000 00ff00 0000ff ffffff 000000 000000 000000";
    QTest::newRow("CID by pixel: kept black")
        << Esc("*v6W") + QByteArray("\x00\x03\x08\x08\x08\x08", 6) << three
        << "ffffff 000000 000000 000000 000000 ffffff ffffff ffffff";
    QTest::newRow("CMY: a W alone is plane 0")
        << Esc("*r-3U") << Plane('W', "\xF0")
        << "00ffff 00ffff 00ffff 00ffff ffffff ffffff ffffff ffffff";
}

void TestPclPicture::colourSpaces() {
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, row);
    QFETCH(QString, colours);
    const QByteArray stream = setup + Esc("*r1A") + row + Esc("*rB");
    const DecodedPrint print = DecodePcl(Span(stream));
    QCOMPARE(Colours(print.picture), QStringList{colours});
}

// The R3273's colour print: three CMY planes a row (ESC*r-3U, ESC*v6W
// "121111"); each dot as the planes the test reads from the file say.
void TestPclPicture::colourSample() {
    const QByteArray file = TestSupport::ReadSample("advantest_r3273_color.pcl");
    if (file.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    QList<QList<QByteArray>> rows;
    QList<QByteArray> planes;
    for (qsizetype at = file.indexOf("\x1b*b"); at >= 0; at = file.indexOf("\x1b*b", at)) {
        qsizetype end = at + 3;
        while (file[end] >= '0' && file[end] <= '9')
            ++end;
        const int n = file.mid(at + 3, end - at - 3).toInt();
        planes << file.mid(end + 1, n);
        if (file[end] == 'W') {
            rows << planes;
            planes.clear();
        }
        at = end + 1 + n;
    }
    QCOMPARE(rows.size(), 960);
    const DecodedPrint print = DecodePcl(Span(file));
    const DotPicture& p = print.picture;
    QCOMPARE(QSize(p.width, p.height), QSize(1280, 960));
    QCOMPARE(p.dpi, (Dpi{300, 300}));
    QVERIFY(p.IsColour());
    QSet<uint32_t> seen;
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x) {
            uint32_t want = 0xFFFFFF;
            for (int k = 0; k < 3; ++k)
                if ((uint8_t(rows[y][k][x / 8]) >> (7 - x % 8)) & 1)
                    want &= ~(0xFF0000u >> (8 * k));
            seen << want;
            if (p.Colour(x, y) != want)
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
    QVERIFY(seen.contains(0x0000FF)); // the blue trace
    QVERIFY(seen.contains(0xFF0000)); // the red marker
}

void TestPclPicture::resolution() {
    const QByteArray row = Esc("*rA") + Plane('W', "\xFF");
    QCOMPARE(DecodePcl(Span(Esc("*t150R") + row)).picture.dpi, (Dpi{150, 150}));
    QCOMPARE(DecodePcl(Span(row)).picture.dpi, Dpi{});
}

// A last row declaring 1073741823 bytes: the width is held to the store's
// width instead of going negative, and the rows before it stay.
void TestPclPicture::hugeRowCountKeepsTheRows() {
    const QByteArray stream =
        Esc("*rA") + Plane('W', QByteArray(80, '\x81')) + Esc("*b1073741823W") + "\xFF\xFF";
    RasterStore screen;
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    DecodeRasterExtended(Span(stream), RasterState{screen, rows, width, newPage});
    QCOMPARE(width, RasterStore::kMaxWidth);
    QCOMPARE(rows, 2u);
    const DotPicture p = DecodePcl(Span(stream)).picture;
    QCOMPARE(QSize(p.width, p.height), QSize(RasterStore::kMaxWidth, 2));
    QVERIFY(p.Inked(0, 0) && p.Inked(639, 0) && !p.Inked(640, 0));
    QVERIFY(p.Inked(15, 1) && !p.Inked(16, 1));
}

QTEST_GUILESS_MAIN(TestPclPicture)
#include "test_pcl_picture.moc"
