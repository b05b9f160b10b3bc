// The extended raster decoder: compression modes in a stream, `m`/`y`
// groups, vertical offsets, colour planes, seed rows, unknown modes, the
// width rule, the store growing to the print and its caps, pictures sent
// in every mode read back exactly, and the two real print-outs that need
// these rules.

#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <vector>

#include "capture/extended_decoder.h"
#include "capture/row_compression.h"
#include "core/zorvik_app.h"
#include "present/raster_image.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;

using TestSupport::Bytes;
using TestSupport::Esc;

// Every byte of the classic store starts as this, so kept bytes show.
constexpr char kOld = char(0xEE);

// ESC*b<letters>, then data: Cmd("2m", "W", data) is ESC*b2m<n>W data.
QByteArray Cmd(const char* prefix, char letter, const QByteArray& data) {
    return Esc("*b") + prefix + QByteArray::number(data.size()) + letter + data;
}
QByteArray W(const QByteArray& data) {
    return Cmd("", 'W', data);
}
QByteArray V(const QByteArray& data) {
    return Cmd("", 'V', data);
}
QByteArray Mode(int mode) {
    return Esc("*b") + QByteArray::number(mode) + 'M';
}

// A classic-sized store row after data landed in it, the rest kept or
// cleared.
QByteArray Kept(const QByteArray& data) {
    return data + QByteArray(RasterStore::kClassicRowBytes - data.size(), kOld);
}
QByteArray Cleared(const QByteArray& data) {
    return data + QByteArray(RasterStore::kClassicRowBytes - data.size(), '\0');
}

struct Decoded {
    RasterStore screen;
    uint32_t rows = 0;
    int32_t width = -1;
    bool newPage = false;
    int unknownMode = -1;

    QByteArray Row(int r, int bytes) const {
        return QByteArray(reinterpret_cast<const char*>(screen.Row(r)), bytes);
    }
};

// Decodes stream into a store whose classic bytes all hold kOld, or a clear
// one.
Decoded Decode(const QByteArray& stream, bool oldBytes = true) {
    Decoded d;
    if (oldBytes)
        for (int r = 0; r < d.screen.Rows(); ++r)
            std::ranges::fill(d.screen[r], uint8_t(kOld));
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stream.data()),
                                         std::size_t(stream.size()));
    d.unknownMode =
        DecodeRasterExtended(bytes, RasterState{d.screen, d.rows, d.width, d.newPage}).unknownMode;
    return d;
}

// A picture as rows of bytes, sent in mode (raw rows in mode 0), planes
// split so that their OR is the picture.
QByteArray Send(const QList<QByteArray>& picture, int mode, int planes) {
    QByteArray out = Esc("*rA") + Mode(mode);
    std::vector<std::vector<uint8_t>> seeds(static_cast<std::size_t>(planes));
    for (int y = 0; y < picture.size(); ++y) {
        for (int p = 0; p < planes; ++p) {
            std::vector<uint8_t> plane(picture[y].begin(), picture[y].end());
            // Plane p takes the bits whose place is p modulo planes.
            for (std::size_t i = 0; i < plane.size(); ++i) {
                uint8_t mask = 0;
                for (int bit = 0; bit < 8; ++bit)
                    if ((int(i) * 8 + bit + y) % planes == p)
                        mask |= uint8_t(0x80 >> bit);
                plane[i] &= mask;
            }
            const std::vector<uint8_t> sent = CompressRow(mode, plane, seeds[std::size_t(p)]);
            seeds[std::size_t(p)] = plane;
            out += Cmd("", p + 1 < planes ? 'V' : 'W', ByteArray(sent));
        }
    }
    return out + '\x0c';
}

// The real print-out's rows, read by a small parser of its own: each row's
// planes ORed, a raw row's bytes as they come.
QList<QByteArray> SampleRows(const QByteArray& bytes) {
    QList<QByteArray> rows;
    QByteArray row;
    for (qsizetype at = bytes.indexOf("\x1b*b"); at >= 0; at = bytes.indexOf("\x1b*b", at)) {
        qsizetype end = at + 3;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
            ++end;
        const int n = bytes.mid(at + 3, end - at - 3).toInt();
        const QByteArray data = bytes.mid(end + 1, n);
        if (row.size() < data.size())
            row.resize(data.size(), '\0');
        for (int i = 0; i < data.size(); ++i)
            row[i] = char(row[i] | data[i]);
        if (bytes[end] == 'W') {
            rows << row;
            row.clear();
        }
        at = end + 1 + n;
    }
    return rows;
}

} // namespace

class TestExtendedDecoder : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void growthAndCaps();
    void picturesReadBack_data();
    void picturesReadBack();
    void newSamples_data();
    void newSamples();
};

void TestExtendedDecoder::rules_data() {
    // `expected` lists store rows from row 0 (first 100 bytes); rows past
    // them are not looked at.
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<uint>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("unknownMode");

    QTest::newRow("raw row keeps the rest, width from its count")
        << W("abc") + W("d") << QList<QByteArray>{Kept("abc"), Kept("d")} << 2u << 8 << -1;
    QTest::newRow("compressed row clears the rest")
        << Mode(1) + W(Bytes({2, 'a', 0, 'b'})) << QList<QByteArray>{Cleared("aaab")} << 1u << 32
        << -1;
    QTest::newRow("compressed width is the longest since the raster start")
        << Mode(2) + W(Bytes({2, 'a', 'b', 'c'})) + W(Bytes({0, 'd'}))
        << QList<QByteArray>{Cleared("abc"), Cleared("d")} << 2u << 24 << -1;
    QTest::newRow("raw rows count in the longest")
        << W("abcd") + Mode(2) + W(Bytes({0, 'e'})) << QList<QByteArray>{Kept("abcd"), Cleared("e")}
        << 2u << 32 << -1;
    QTest::newRow("raster start forgets the longest row")
        << Mode(2) + W(Bytes({2, 'a', 'b', 'c'})) + Esc("*rA") + W(Bytes({0, 'd'}))
        << QList<QByteArray>{Cleared("d")} << 1u << 8 << -1;
    QTest::newRow("mode kept across raster starts")
        << Mode(2) + Esc("*r1A") + W(Bytes({0xFE, 'z'})) << QList<QByteArray>{Cleared("zzz")} << 1u
        << 24 << -1;
    QTest::newRow("empty mode is raw")
        << Mode(2) + Esc("*bM") + W("ab") << QList<QByteArray>{Kept("ab")} << 1u << 16 << -1;
    QTest::newRow("m chains the group") << Cmd("2m", 'W', Bytes({1, 'x', 'y'}))
                                        << QList<QByteArray>{Cleared("xy")} << 1u << 16 << -1;
    QTest::newRow("y chains the group, rows passed over cleared")
        << Cmd("2y", 'W', "ab") << QList<QByteArray>{Cleared(""), Cleared(""), Kept("ab")} << 3u
        << 16 << -1;
    QTest::newRow("m and y in one group")
        << Cmd("1m1y", 'W', Bytes({3, 'q'})) << QList<QByteArray>{Cleared(""), Cleared("qqqq")}
        << 2u << 32 << -1;
    QTest::newRow("Y ends the group")
        << W("a") + Esc("*b2Y") + W("b")
        << QList<QByteArray>{Kept("a"), Cleared(""), Cleared(""), Kept("b")} << 4u << 8 << -1;
    QTest::newRow("offset at the end counts in the rows")
        << W("a") + Esc("*b3Y")
        << QList<QByteArray>{Kept("a"), Cleared(""), Cleared(""), Cleared("")} << 4u << 8 << -1;
    QTest::newRow("digits joined as in the row count")
        << Esc("*b7x2W") + QByteArray(72, 'k') << QList<QByteArray>{Kept(QByteArray(72, 'k'))} << 1u
        << 576 << -1;

    QTest::newRow("delta row from a raw row's seed")
        << W("abcde") + Mode(3) + W(Bytes({0x00, 'X', 0x01, 'Y'})) + Esc("*b0W")
        << QList<QByteArray>{Kept("abcde"), Cleared("XbYde"), Cleared("XbYde")} << 3u << 40 << -1;
    QTest::newRow("raster start forgets the seed")
        << W("abc") + Esc("*rA") + Mode(3) + Esc("*b0W") + W(Bytes({0x01, 'Q'}))
        << QList<QByteArray>{Cleared(""), Cleared(Bytes({0, 'Q'}))} << 2u << 16 << -1;
    QTest::newRow("offset forgets the seed")
        << W("abc") + Mode(3) + Esc("*b1Y") + Esc("*b0W")
        << QList<QByteArray>{Kept("abc"), Cleared(""), Cleared("")} << 3u << 24 << -1;

    QTest::newRow("planes ORed, rest cleared, width the longest plane")
        << V(Bytes({0x80})) + V(Bytes({0x01, 0x02})) + W(Bytes({0x10}))
        << QList<QByteArray>{Cleared(Bytes({0x91, 0x02}))} << 1u << 16 << -1;
    QTest::newRow("a plane does not advance the row")
        << V("a") + V("b") << QList<QByteArray>{Cleared(QByteArray(1, 'a' | 'b'))} << 0u << -1
        << -1;
    QTest::newRow("each plane has its own seed")
        << Mode(3) + V(Bytes({0x20, 0xF0, 0x00})) + W(Bytes({0x00, 0x01})) + Esc("*b0V") +
               W(Bytes({0x01, 0x02}))
        << QList<QByteArray>{Cleared(Bytes({0xF1, 0x00})), Cleared(Bytes({0xF1, 0x02}))} << 2u << 16
        << -1;

    QTest::newRow("unknown mode: bytes consumed, row cleared")
        << Mode(5) + W(W("zz")) + Mode(0) + W("q") << QList<QByteArray>{Cleared(""), Kept("q")}
        << 2u << 8 << 5;
    QTest::newRow("first unknown mode reported")
        << Mode(9) + W("a") + Mode(4) + W("b") << QList<QByteArray>{Cleared(""), Cleared("")} << 2u
        << 0 << 9;
    QTest::newRow("unknown mode never used is not reported")
        << Mode(7) + Mode(0) + W("a") << QList<QByteArray>{Kept("a")} << 1u << 8 << -1;
    QTest::newRow("unknown plane leaves the others")
        << V(Bytes({0x0F})) + Mode(6) + V("xyz") + Mode(0) + W(Bytes({0x30}))
        << QList<QByteArray>{Cleared(Bytes({0x3F}))} << 1u << 8 << 6;
}

void TestExtendedDecoder::rules() {
    QFETCH(QByteArray, stream);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(uint, rows);
    QFETCH(int, width);
    QFETCH(int, unknownMode);

    const Decoded d = Decode(stream);
    QCOMPARE(d.rows, rows);
    QCOMPARE(d.width, width);
    QCOMPARE(d.unknownMode, unknownMode);
    for (int r = 0; r < expected.size(); ++r)
        QVERIFY2(
            d.Row(r, RasterStore::kClassicRowBytes) == expected[r],
            qPrintable(QString("store row %1: %2").arg(r).arg(d.Row(r, 8).toHex(' ').constData())));
}

// The store grows to what the print uses, never past its caps; what lies
// beyond them is consumed and dropped.
void TestExtendedDecoder::growthAndCaps() {
    constexpr std::size_t kCap = std::size_t{RasterStore::kMaxRows} * RasterStore::kMaxRowBytes;

    // A wide raw row: the store widens and keeps it whole.
    const QByteArray wide = QByteArray(300, 'w');
    Decoded d = Decode(W(wide) + W("z"));
    QVERIFY(d.screen.RowBytes() >= 300);
    QCOMPARE(d.Row(0, 300), wide);
    QCOMPARE(d.Row(1, 2), QByteArray("z") + kOld);

    // A raw row past the row cap: 1024 bytes kept, the rest consumed.
    const QByteArray huge = QByteArray(1024, 'h') + QByteArray(1000, 'x');
    d = Decode(W(huge) + W("z"));
    QCOMPARE(d.screen.RowBytes(), RasterStore::kMaxRowBytes);
    QCOMPARE(d.Row(0, 1024), huge.left(1024));
    QCOMPARE(d.rows, 2u);
    QCOMPARE(d.width, 8);

    // Run-length rows that decompress past the cap: cut at 8192 pixels.
    d = Decode(Mode(1) + W(QByteArray(20, '\xff') + "AA"));
    QCOMPARE(d.width, RasterStore::kMaxWidth);
    QCOMPARE(d.Row(0, 1024), QByteArray(1024, '\xff'));

    // Rows past the row cap are dropped, the rows shown stop at it.
    QByteArray tall = Esc("*rA");
    for (int i = 0; i < 8200; ++i)
        tall += W(QByteArray(1, char(i)));
    d = Decode(tall, false);
    QCOMPARE(d.rows, uint(RasterStore::kMaxRows));
    QCOMPARE(d.screen.Rows(), RasterStore::kMaxRows);
    QCOMPARE(d.Row(8191, 1), QByteArray(1, char(8191)));

    // An offset past the store's end, again and again: the rows stop at the
    // cap, the memory stays under it.
    QByteArray offsets;
    for (int i = 0; i < 50; ++i)
        offsets += Esc("*rA") + Esc("*b2000000000Y") + W(QByteArray(1024, 'o'));
    d = Decode(offsets);
    QCOMPARE(d.rows, uint(RasterStore::kMaxRows));
    QVERIFY(d.screen.Bytes() <= kCap);
    QCOMPARE(d.Row(0, 2), QByteArray(2, '\0'));

    // A small print keeps a small store.
    d = Decode(Esc("*rA") + W(QByteArray(72, 's')) + '\x0c');
    QCOMPARE(d.screen.Bytes(),
             std::size_t{RasterStore::kClassicRows} * RasterStore::kClassicRowBytes);
}

void TestExtendedDecoder::picturesReadBack_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("planes");
    for (int mode = 0; mode < kRowModeCount; ++mode)
        for (int planes : {1, 3})
            QTest::addRow("mode %d, %d plane(s)", mode, planes) << mode << planes;
}

// Random pictures of random sizes (also wider than the classic store), sent
// in each mode, one or three planes: the store holds them exactly.
void TestExtendedDecoder::picturesReadBack() {
    QFETCH(int, mode);
    QFETCH(int, planes);
    QRandomGenerator random(77 + mode * 10 + planes);
    for (int round = 0; round < 6; ++round) {
        const int rowBytes = random.bounded(1, 300), height = random.bounded(1, 700);
        QList<QByteArray> picture;
        QByteArray previous(rowBytes, '\0');
        for (int y = 0; y < height; ++y) {
            QByteArray row = previous;
            // Mostly small changes from the row above, now and then a new row.
            const int changes = random.bounded(3) == 0 ? rowBytes : random.bounded(4);
            for (int k = 0; k < changes; ++k)
                row[random.bounded(rowBytes)] = char(random.bounded(256));
            picture << row;
            previous = row;
        }
        const Decoded d = Decode(Send(picture, mode, planes), false);
        QCOMPARE(d.rows, uint(height));
        QCOMPARE(d.width, rowBytes * 8);
        for (int y = 0; y < height; ++y)
            if (d.Row(y, rowBytes) != picture[y])
                QFAIL(qPrintable(QString("round %1: row %2 differs").arg(round).arg(y)));
    }
}

void TestExtendedDecoder::newSamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode"); // also sent re-encoded in this mode
    QTest::newRow("tek tds420a laserjet") << "tek_tds420a_laserjet.pcl" << QSize(920, 615) << 2;
    QTest::newRow("advantest r3273 colour") << "advantest_r3273_color.pcl" << QSize(1280, 960) << 3;
}

// The whole picture at its size, every pixel as the rows of the file give
// it; the same picture re-encoded in a compression mode decodes the same.
void TestExtendedDecoder::newSamples() {
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();

    const QList<QByteArray> rows = SampleRows(bytes);
    QCOMPARE(rows.size(), size.height());
    CZorvikApp app;
    app.LoadCapture({bytes.begin(), bytes.end()});
    app.DecodeCapture();
    QCOMPARE(app.Picture().m_nRows, uint32_t(size.height()));
    QCOMPARE(app.Picture().m_nWidth, size.width());
    QVERIFY(app.Picture().m_bNewPage);

    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(picture.size(), size);
    int black = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool want =
                x / 8 < rows[y].size() && (uint8_t(rows[y][x / 8]) & (0x80 >> (x % 8)));
            black += want;
            if ((qGray(picture.pixel(x, y)) < 128) != want)
                QFAIL(qPrintable(QString("pixel (%1,%2)").arg(x).arg(y)));
        }
    QVERIFY(black > 1000);

    // Re-encoded with three planes in the mode: the same store.
    QList<QByteArray> padded;
    for (const QByteArray& row : rows)
        padded << row + QByteArray(size.width() / 8 - row.size(), '\0');
    const Decoded d = Decode(Send(padded, mode, 3), false);
    for (int y = 0; y < size.height(); ++y)
        if (d.Row(y, size.width() / 8) != padded[y])
            QFAIL(qPrintable(QString("re-encoded row %1 differs").arg(y)));
}

QTEST_GUILESS_MAIN(TestExtendedDecoder)
#include "test_extended_decoder.moc"
