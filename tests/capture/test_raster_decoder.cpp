// The raster decoder through CZorvikApp::DecodeCapture: the byte grammar,
// the bounds of the store, the members it writes and the repaint, and the
// real print-outs of three instruments.

#include <QList>
#include <QPoint>
#include <QTest>
#include <algorithm>

#include "core/zorvik_app.h"
#include "present/raster_image.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Esc;

// Every store byte starts as this, so untouched bytes are visible.
constexpr char kOld = char(0xEE);
constexpr int32_t kOldWidth = 12345;
constexpr int32_t kOldDecoded = 77;

// ESC*b<count>W followed by data.
QByteArray Row(const QByteArray& count, const QByteArray& data) {
    return Esc("*b") + count + 'W' + data;
}
QByteArray Row(const QByteArray& data) {
    return Row(QByteArray::number(data.size()), data);
}

// n bytes counting up from first.
QByteArray Bytes(int n, int first = 0) {
    QByteArray bytes(n, 0);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

// A store row as it looks after data landed in its first columns.
QByteArray Stored(const QByteArray& data) {
    return data.left(kScreenRowBytes) +
           QByteArray(kScreenRowBytes - qMin<qsizetype>(data.size(), kScreenRowBytes), kOld);
}

QByteArray StoreRow(const CZorvikApp& app, int row) {
    return QByteArray(reinterpret_cast<const char*>(app.Picture().m_Screen.Row(row)),
                      kScreenRowBytes);
}

// Raster column c of a store row: set bit = black.
bool Black(const CZorvikApp& app, int row, int column) {
    return app.Picture().m_Screen.Black(column, row);
}

void Decode(CZorvikApp& app, const QByteArray& bytes) {
    app.LoadCapture({bytes.begin(), bytes.end()});
    app.DecodeCapture();
}

} // namespace

class TestRasterDecoder : public QObject {
    Q_OBJECT

private slots:
    void grammar_data();
    void grammar();
    void noRepaintWithoutMainWindow();
    void samples_data();
    void samples();
    void sampleInPiecesEqualsWhole();
};

void TestRasterDecoder::grammar_data() {
    // Each buffer in `decodes` is decoded in turn (as the poll loop does while
    // a dump grows). `stored` lists the expected store rows from row 0; every
    // other store byte must still be the old value.
    // The default decoder reads the same grammar; rows named "classic:" hold
    // only for the classic decoder, whose store never grows (the default
    // one's growth is tested beside its own rules), whose width is 8 x the
    // count in 32 bits and whose ESC*r waits for an A.
    QTest::addColumn<QList<QByteArray>>("decodes");
    QTest::addColumn<uint>("oldRows");
    QTest::addColumn<uint>("rows");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("newPage");
    QTest::addColumn<QList<QByteArray>>("stored");

    const QByteArray a = Bytes(72, 1), b = Bytes(72, 100), c = Bytes(72, 180);
    const QByteArray page = Esc("*rA") + Row(a) + Row(b) + Row(c) + '\x0c';
    const QList<QByteArray> pageRows{Stored(a), Stored(b), Stored(c)};

    QTest::newRow("empty buffer") << QList<QByteArray>{""} << 4u << 4u << kOldWidth << false
                                  << QList<QByteArray>{};
    QTest::newRow("page of three rows")
        << QList<QByteArray>{page} << 0u << 3u << 576 << true << pageRows;
    QTest::newRow("same page twice")
        << QList<QByteArray>{page, page} << 0u << 3u << 576 << true << pageRows;
    QTest::newRow("rows only grow")
        << QList<QByteArray>{page} << 10u << 10u << 576 << true << pageRows;

    const QByteArray cut = Esc("*rA") + Row(a) + Esc("*b72W") + b.left(10);
    QTest::newRow("ends 10 bytes into a row") << QList<QByteArray>{cut} << 0u << 2u << 576 << true
                                              << QList<QByteArray>{Stored(a), Stored(b.left(10))};
    QTest::newRow("row completed by the next decode")
        << QList<QByteArray>{cut, cut + b.mid(10)} << 0u << 2u << 576 << true
        << QList<QByteArray>{Stored(a), Stored(b)};
    QTest::newRow("cut inside a count")
        << QList<QByteArray>{Esc("*b7")} << 0u << 0u << kOldWidth << false << QList<QByteArray>{};

    QTest::newRow("zero count takes no byte")
        << QList<QByteArray>{Row("0", "") + Row("ab")} << 0u << 2u << 16 << false
        << QList<QByteArray>{Stored(""), Stored("ab")};
    QTest::newRow("empty count is zero")
        << QList<QByteArray>{Row("", "")} << 0u << 1u << 0 << false << QList<QByteArray>{};
    QTest::newRow("leading zeros") << QList<QByteArray>{Row("0003", "xyz")} << 0u << 1u << 24
                                   << false << QList<QByteArray>{Stored("xyz")};
    QTest::newRow("digits joined across bytes") << QList<QByteArray>{Row("7x2", a)} << 0u << 1u
                                                << 576 << false << QList<QByteArray>{Stored(a)};
    QTest::newRow("sign ignored") << QList<QByteArray>{Row("-5", "12345")} << 0u << 1u << 40
                                  << false << QList<QByteArray>{Stored("12345")};
    const QByteArray b53 = Bytes(53, 7);
    QTest::newRow("ESC*b inside a count is skipped")
        << QList<QByteArray>{Esc("*b5") + Esc("*b3W") + b53} << 0u << 1u << 424 << false
        << QList<QByteArray>{Stored(b53)};
    // Classic: 8 x 2147483647 wraps to -8 in 32 bits; 8 x 536870913 wraps
    // to 8.
    QTest::newRow("classic: huge count capped, width wraps")
        << QList<QByteArray>{Row("99999999999", "abc")} << 0u << 1u << -8 << false
        << QList<QByteArray>{Stored("abc")};
    QTest::newRow("classic: count one past the cap")
        << QList<QByteArray>{Row("2147483648", "abc")} << 0u << 1u << -8 << false
        << QList<QByteArray>{Stored("abc")};
    QTest::newRow("classic: width wraps to small")
        << QList<QByteArray>{Row("536870913", "")} << 0u << 1u << 8 << false
        << QList<QByteArray>{Stored("")};
    // Otherwise the width is computed in 64 bits and held to the store's.
    QTest::newRow("huge count: width held to the store's")
        << QList<QByteArray>{Row("99999999999", "abc")} << 0u << 1u << RasterStore::kMaxWidth
        << false << QList<QByteArray>{Stored("abc")};
    QTest::newRow("count that wrapped to small: width held to the store's")
        << QList<QByteArray>{Row("536870913", "")} << 0u << 1u << RasterStore::kMaxWidth << false
        << QList<QByteArray>{Stored("")};

    const QByteArray wide = Bytes(120);
    QTest::newRow("classic: columns past 99 dropped, consumed")
        << QList<QByteArray>{Row(wide) + Row("zz")} << 0u << 2u << 16 << false
        << QList<QByteArray>{wide.left(100), Stored("zz")};

    QByteArray tall = Esc("*rA");
    QList<QByteArray> tallRows;
    for (int i = 0; i < 503; ++i) {
        tall += Row(QByteArray(1, char(i)));
        if (i < kScreenRows)
            tallRows << Stored(QByteArray(1, char(i)));
    }
    QTest::newRow("classic: rows from 500 on consumed, not stored")
        << QList<QByteArray>{tall + Row("qq") + "\x0c"} << 0u << 500u << 16 << true << tallRows;

    QTest::newRow("form feed in text")
        << QList<QByteArray>{"ab\x0c"} << 3u << 3u << kOldWidth << true << QList<QByteArray>{};
    QTest::newRow("form feed in row data") << QList<QByteArray>{Row("\x0c\x0c")} << 0u << 1u << 16
                                           << false << QList<QByteArray>{Stored("\x0c\x0c")};
    QTest::newRow("form feed after ESC") << QList<QByteArray>{Esc("\x0c*b1Wq")} << 0u << 1u << 8
                                         << false << QList<QByteArray>{Stored("q")};
    QTest::newRow("form feed inside a count") << QList<QByteArray>{Esc("*b1\x0cWq")} << 0u << 1u
                                              << 8 << false << QList<QByteArray>{Stored("q")};
    QTest::newRow("classic: form feed in raster start")
        << QList<QByteArray>{Esc("*rB\r\n\x0c")} << 0u << 0u << kOldWidth << false
        << QList<QByteArray>{};
    // Otherwise an ESC*r group ends at its first letter.
    QTest::newRow("form feed after a raster end") << QList<QByteArray>{Esc("*rB\r\n\x0c")} << 0u
                                                  << 0u << kOldWidth << true << QList<QByteArray>{};

    QTest::newRow("ESC E waits for star") << QList<QByteArray>{Esc("Exyz*b1Wq")} << 0u << 1u << 8
                                          << false << QList<QByteArray>{Stored("q")};
    QTest::newRow("ESC* other byte waits") << QList<QByteArray>{Esc("*xb2Wab")} << 0u << 1u << 16
                                           << false << QList<QByteArray>{Stored("ab")};
    QTest::newRow("raster start digits unused")
        << QList<QByteArray>{Esc("*r1A") + Row("ab")} << 0u << 1u << 16 << true
        << QList<QByteArray>{Stored("ab")};
    // Classic: ESC*rB skips to the next A, which then starts the raster from
    // row 0: only the row after it counts towards m_nRows.
    QTest::newRow("classic: ESC*rB ... A is a raster start")
        << QList<QByteArray>{Row("p") + Row("p") + Esc("*rB junk A") + Row("q")} << 0u << 1u << 8
        << true << QList<QByteArray>{Stored("q"), Stored("p")};
    // Otherwise ESC*rB only ends the raster; the text after it is text.
    QTest::newRow("ESC*rB ends the raster, the rows go on")
        << QList<QByteArray>{Row("p") + Row("p") + Esc("*rB junk A") + Row("q")} << 0u << 3u << 8
        << false << QList<QByteArray>{Stored("p"), Stored("p"), Stored("q")};
    QTest::newRow("two raster starts")
        << QList<QByteArray>{page + Esc("*rA") + Row("q")} << 0u << 1u << 8 << true
        << QList<QByteArray>{Stored("q" + a.mid(1)), Stored(b), Stored(c)};
    QTest::newRow("two raster starts, old rows larger")
        << QList<QByteArray>{page + Esc("*rA") + Row("q")} << 2u << 2u << 8 << true
        << QList<QByteArray>{Stored("q" + a.mid(1)), Stored(b), Stored(c)};
    QTest::newRow("other bytes ignored") << QList<QByteArray>{"hello\r\nID 8563E\r\n"} << 0u << 0u
                                         << kOldWidth << false << QList<QByteArray>{};
}

void TestRasterDecoder::grammar() {
    QFETCH(QList<QByteArray>, decodes);
    QFETCH(uint, oldRows);
    QFETCH(uint, rows);
    QFETCH(int, width);
    QFETCH(bool, newPage);
    QFETCH(QList<QByteArray>, stored);

    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) {
        s.m_bClassicPicture = QByteArray(QTest::currentDataTag()).startsWith("classic:");
    });
    RecordingHost host;
    app.SetHost(&host);
    for (int r = 0; r < app.Picture().m_Screen.Rows(); ++r)
        std::ranges::fill(app.Picture().m_Screen[r], uint8_t(kOld));
    app.Picture().m_nRows = oldRows;
    app.Picture().m_nWidth = kOldWidth;
    app.SetCaptureCounters(kOldDecoded, app.Idle());

    for (const QByteArray& bytes : decodes)
        Decode(app, bytes);

    QCOMPARE(app.Decoded(), int32_t(decodes.last().size()));
    QCOMPARE(host.m_repaints, int(decodes.size()));
    QCOMPARE(app.Picture().m_nRows, rows);
    QCOMPARE(app.Picture().m_nWidth, width);
    QCOMPARE(app.Picture().m_bNewPage, newPage);
    for (int r = 0; r < kScreenRows; ++r) {
        const QByteArray expected =
            r < stored.size() ? stored[r] : QByteArray(kScreenRowBytes, kOld);
        if (StoreRow(app, r) != expected)
            QFAIL(qPrintable(QString("store row %1 differs").arg(r)));
    }
}

void TestRasterDecoder::noRepaintWithoutMainWindow() {
    CZorvikApp app;
    RecordingHost host;
    host.m_hasWindow = false;
    app.SetHost(&host);
    Decode(app, Esc("*rA") + Row("ab"));
    QCOMPARE(app.Picture().m_nRows, 1u);
    QCOMPARE(host.m_repaints, 0);
}

void TestRasterDecoder::samples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<uint>("rows");
    QTest::addColumn<QList<QPoint>>("black"); // (raster column, row)
    QTest::addColumn<QList<QPoint>>("white");

    // Graticule corners and lines, the frame of the display, and empty
    // places inside the graticule and right of the drawn 576 columns.
    QTest::newRow("hp8563e")
        << "hp8563e_print.pcl" << 338u
        << QList<QPoint>{{70, 32}, {445, 32}, {258, 293}, {70, 150}, {445, 150}}
        << QList<QPoint>{{90, 45}, {0, 0}, {600, 337}};
    QTest::newRow("tek tds420a")
        << "tek_tds420a_thinkjet.pcl" << 480u
        << QList<QPoint>{{24, 30}, {274, 230}, {24, 100}, {524, 100}, {639, 435}}
        << QList<QPoint>{{100, 60}, {600, 479}};
    QTest::newRow("advantest r3273")
        << "advantest_r3273_mono.pcl" << 480u
        << QList<QPoint>{{1, 14}, {541, 14}, {0, 200}, {541, 200}, {300, 465}}
        << QList<QPoint>{{600, 100}, {50, 250}, {300, 0}};
}

void TestRasterDecoder::samples() {
    QFETCH(QString, file);
    QFETCH(uint, rows);
    QFETCH(QList<QPoint>, black);
    QFETCH(QList<QPoint>, white);
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();

    CZorvikApp app;
    Decode(app, bytes);
    QCOMPARE(app.Picture().m_nRows, rows);
    QCOMPARE(app.Picture().m_nWidth, 640);
    QVERIFY(app.Picture().m_bNewPage);

    // The whole picture shows every point where the store has it.
    const QImage picture = RenderPicture(app.Raster());
    QCOMPARE(picture.size(), QSize(640, int(rows)));
    auto shownBlack = [](const QImage& image, int x, int y) {
        return qGray(image.pixel(x, y)) < 128;
    };
    for (QPoint p : black) {
        QVERIFY2(Black(app, p.y(), p.x()), qPrintable(QString("(%1,%2)").arg(p.x()).arg(p.y())));
        QVERIFY(shownBlack(picture, p.x(), p.y()));
    }
    for (QPoint p : white) {
        QVERIFY2(!Black(app, p.y(), p.x()), qPrintable(QString("(%1,%2)").arg(p.x()).arg(p.y())));
        QVERIFY(!shownBlack(picture, p.x(), p.y()));
    }

    // The classic picture: raster column c at x = c - 1, only the first 576
    // columns; columns past them are background even where the store has
    // black.
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = true; });
    const QImage classic = RenderPicture(app.Raster());
    QCOMPARE(classic.size(), QSize(640, int(rows)));
    for (QPoint p : black)
        if (p.x() >= 1)
            QCOMPARE(shownBlack(classic, p.x() - 1, p.y()), p.x() <= kDrawnColumns);
    for (QPoint p : white)
        if (p.x() >= 1)
            QVERIFY(!shownBlack(classic, p.x() - 1, p.y()));
}

void TestRasterDecoder::sampleInPiecesEqualsWhole() {
    const QByteArray bytes = TestSupport::ReadSample("hp8563e_print.pcl");
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    CZorvikApp whole, pieces;
    Decode(whole, bytes);
    for (qsizetype size = 997; size < bytes.size(); size += 997)
        Decode(pieces, bytes.left(size));
    Decode(pieces, bytes);
    QCOMPARE(pieces.Picture().m_nRows, whole.Picture().m_nRows);
    QCOMPARE(pieces.Picture().m_nWidth, whole.Picture().m_nWidth);
    QVERIFY(pieces.Picture().m_Screen == whole.Picture().m_Screen);
}

QTEST_GUILESS_MAIN(TestRasterDecoder)
#include "test_raster_decoder.moc"
