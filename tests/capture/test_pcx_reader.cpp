// The PCX reader: pictures written in every layout it reads (1 bit in one
// to four planes, 2, 4 and 8 bits, 24-bit colour, raw and run-length, odd
// widths) come back dot for dot in their colours; the real TDS420A file
// matches what the test reads from it; a cut-off file keeps its rows; the
// file's length takes in its palette; the dpi is the header's unless that
// is the screen's size.

#include <QTest>
#include <functional>
#include <span>

#include "capture/pcx_reader.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Span;

void Put16(QByteArray& b, int at, int value) {
    b[at] = char(value & 0xFF);
    b[at + 1] = char(value >> 8);
}

// What a PCX file holds: its layout and each dot's value (a palette index,
// or 0xRRGGBB for 24-bit files).
struct PcxLayout {
    int width = 8;
    int height = 2;
    int bits = 1;
    int planes = 1;
    bool runLength = true;
    int version = 5;
    QSize dpi{0, 0};
    std::vector<uint32_t> palette16; // at most 16
    std::vector<uint32_t> palette256;
    std::function<uint32_t(int, int)> dot;
};

// Run-length codes a row as a PCX writer does: runs of 2 to 63, and single
// bytes with both top bits set as runs of one.
QByteArray Code(const QByteArray& row, bool runLength) {
    if (!runLength)
        return row;
    QByteArray out;
    for (qsizetype at = 0; at < row.size();) {
        qsizetype run = 1;
        while (at + run < row.size() && run < 63 && row[at + run] == row[at])
            ++run;
        if (run > 1 || (uint8_t(row[at]) & 0xC0) == 0xC0)
            out += char(0xC0 | run);
        out += row[at];
        at += run;
    }
    return out;
}

QByteArray WritePcx(const PcxLayout& s) {
    QByteArray file(128, '\0');
    file[0] = 0x0A;
    file[1] = char(s.version);
    file[2] = s.runLength ? 1 : 0;
    file[3] = char(s.bits);
    Put16(file, 8, s.width - 1);
    Put16(file, 10, s.height - 1);
    Put16(file, 12, s.dpi.width());
    Put16(file, 14, s.dpi.height());
    for (std::size_t i = 0; i < s.palette16.size(); ++i) {
        file[int(16 + 3 * i)] = char(s.palette16[i] >> 16);
        file[int(17 + 3 * i)] = char(s.palette16[i] >> 8);
        file[int(18 + 3 * i)] = char(s.palette16[i]);
    }
    file[65] = char(s.planes);
    const int bytesPerLine = ((s.width * s.bits + 15) / 16) * 2; // even, as writers keep it
    Put16(file, 66, bytesPerLine);
    for (int y = 0; y < s.height; ++y) {
        QByteArray row(bytesPerLine * s.planes, '\0');
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = s.dot(x, y);
            if (s.bits == 8 && s.planes >= 3) {
                for (int p = 0; p < 3; ++p)
                    row[p * bytesPerLine + x] = char(v >> (16 - 8 * p));
            } else if (s.bits == 1) {
                for (int p = 0; p < s.planes; ++p)
                    if ((v >> p) & 1)
                        row[p * bytesPerLine + x / 8] =
                            char(row[p * bytesPerLine + x / 8] | (0x80 >> (x % 8)));
            } else {
                const int bit = x * s.bits;
                row[bit / 8] = char(row[bit / 8] | (v << (8 - s.bits - bit % 8)));
            }
        }
        file += Code(row, s.runLength);
    }
    if (!s.palette256.empty()) {
        file += char(0x0C);
        for (uint32_t c : s.palette256)
            file += QByteArray(1, char(c >> 16)) + char(c >> 8) + char(c);
    }
    return file;
}

} // namespace

Q_DECLARE_METATYPE(PcxLayout)

namespace {

uint32_t Grey(uint32_t level) {
    return level * 0x010101u;
}

} // namespace

class TestPcxReader : public QObject {
    Q_OBJECT

private slots:
    void layouts_data();
    void layouts();
    void sample();
    void cutOffFile();
    void lengthAndDpi();
};

void TestPcxReader::layouts_data() {
    QTest::addColumn<PcxLayout>("layout");
    QTest::addColumn<bool>("colour");

    const auto checker = [](int x, int y) { return uint32_t((x * 7 + y * 3) % 5 == 0); };
    PcxLayout mono;
    mono.width = 21;
    mono.height = 9;
    mono.palette16 = {0x000000, 0xFFFFFF};
    mono.dot = checker;
    QTest::newRow("1 bit, black on white, odd width") << mono << false;
    PcxLayout inverted = mono;
    inverted.palette16 = {0xFFFFFF, 0x000000};
    inverted.runLength = false;
    QTest::newRow("1 bit, white index 0, raw") << inverted << false;
    PcxLayout noPalette = mono;
    noPalette.palette16 = {};
    QTest::newRow("1 bit, no palette: black on white") << noPalette << false;
    PcxLayout ega = mono;
    ega.planes = 4;
    ega.palette16 = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    ega.dot = [](int x, int y) { return uint32_t((x + 3 * y) % 16); };
    QTest::newRow("1 bit, 4 planes, 16 colours") << ega << true;
    PcxLayout three = ega;
    three.planes = 3;
    three.dot = [](int x, int y) { return uint32_t((x + y) % 8); };
    QTest::newRow("1 bit, 3 planes, 8 colours") << three << true;
    PcxLayout nibbles = ega;
    nibbles.planes = 1;
    nibbles.bits = 4;
    QTest::newRow("4 bits, one plane") << nibbles << true;
    PcxLayout pairs = ega;
    pairs.planes = 1;
    pairs.bits = 2;
    pairs.palette16 = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000};
    pairs.dot = [](int x, int y) { return uint32_t((x + y) % 4); };
    QTest::newRow("2 bits, one plane") << pairs << true;
    PcxLayout bytes = mono;
    bytes.bits = 8;
    bytes.width = 300;
    for (uint32_t i = 0; i < 256; ++i)
        bytes.palette256.push_back((i * 0x9E3779B1u) & 0xFFFFFF);
    bytes.dot = [](int x, int y) { return uint32_t((x * 5 + y * 11) % 256); };
    QTest::newRow("8 bits with its palette") << bytes << true;
    PcxLayout greys = bytes;
    greys.palette256.clear();
    greys.version = 3;
    QTest::newRow("8 bits, no palette: grey steps") << greys << true;
    PcxLayout rgb = mono;
    rgb.bits = 8;
    rgb.planes = 3;
    rgb.width = 33;
    rgb.dot = [](int x, int y) { return uint32_t(x * 0x070301 + y * 0x000913) & 0xFFFFFF; };
    QTest::newRow("24-bit colour, three planes") << rgb << true;
}

void TestPcxReader::layouts() {
    QFETCH(PcxLayout, layout);
    QFETCH(bool, colour);
    const QByteArray file = WritePcx(layout);
    QVERIFY(IsPcx(Span(file)));
    QCOMPARE(PcxLength(Span(file)), std::optional<std::size_t>(std::size_t(file.size())));
    const DecodedPrint print = DecodePcx(Span(file));
    const DotPicture& p = print.picture;
    QCOMPARE(QSize(p.width, p.height), QSize(layout.width, layout.height));
    QCOMPARE(p.IsColour(), colour);
    QVERIFY(print.warnings.empty());

    const auto expected = [&](int x, int y) -> uint32_t {
        const uint32_t v = layout.dot(x, y);
        if (layout.bits == 8 && layout.planes >= 3)
            return v;
        if (layout.bits == 8)
            return layout.palette256.empty() ? Grey(v) : layout.palette256[v];
        if (layout.palette16.empty())
            return v ? 0xFFFFFF : 0x000000;
        return layout.palette16[v];
    };
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            if (p.Colour(x, y) != expected(x, y))
                QFAIL(qPrintable(QString("dot (%1, %2): %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(p.Colour(x, y), 6, 16)
                                     .arg(expected(x, y), 6, 16)));
}

// The TDS420A's PCX: 1 bit, palette 0 black and 1 white; every dot as the
// test's own run-length reading gives it.
void TestPcxReader::sample() {
    const QByteArray file = TestSupport::ReadSample("tek_tds420a_screen.pcx");
    if (file.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    QByteArray rows;
    for (qsizetype at = 128; at < file.size() && rows.size() < 80 * 480;) {
        const uint8_t b = uint8_t(file[at++]);
        if ((b & 0xC0) == 0xC0)
            rows += QByteArray(b & 0x3F, file[at++]);
        else
            rows += char(b);
    }
    QCOMPARE(rows.size(), 80 * 480);
    const DecodedPrint print = DecodePcx(Span(file));
    const DotPicture& p = print.picture;
    QCOMPARE(QSize(p.width, p.height), QSize(640, 480));
    QVERIFY(!p.IsColour());
    QCOMPARE(p.dpi, Dpi{}); // the header's 640 x 480 is the screen, not a dpi
    int ink = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool black = !((uint8_t(rows[y * 80 + x / 8]) >> (7 - x % 8)) & 1);
            ink += black;
            if (p.Inked(x, y) != black)
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
    // Black on white: far fewer black dots than white ones.
    QVERIFY(ink > 1000 && ink < 640 * 480 / 4);
}

void TestPcxReader::cutOffFile() {
    PcxLayout layout;
    layout.width = 16;
    layout.height = 10;
    layout.palette16 = {0x000000, 0xFFFFFF};
    layout.dot = [](int, int) { return 0u; }; // all black
    const QByteArray file = WritePcx(layout);
    const QByteArray cut = file.left(128 + 2 * 4); // four rows of 0xC2 0x00
    QCOMPARE(PcxLength(Span(cut)), std::nullopt);
    const DecodedPrint print = DecodePcx(Span(cut));
    QCOMPARE(QSize(print.picture.width, print.picture.height), QSize(16, 10));
    QCOMPARE(print.warnings, std::vector<std::string>{"The PCX file ends before its last row"});
    for (int y = 0; y < 10; ++y)
        QCOMPARE(print.picture.Inked(3, y), y < 4);
    // Not a PCX header: nothing.
    QVERIFY(DecodePcx(Span(QByteArray(200, 'x'))).picture.IsNull());
}

void TestPcxReader::lengthAndDpi() {
    PcxLayout layout;
    layout.bits = 8;
    layout.palette256.assign(256, 0x123456);
    layout.dot = [](int x, int) { return uint32_t(x); };
    layout.dpi = {300, 150};
    const QByteArray file = WritePcx(layout);
    // The length takes in the palette; without it there the file is not
    // over yet.
    QCOMPARE(PcxLength(Span(file + "next")), std::optional<std::size_t>(std::size_t(file.size())));
    QCOMPARE(PcxLength(Span(file.left(file.size() - 100))), std::nullopt);
    QCOMPARE(DecodePcx(Span(file)).picture.dpi, (Dpi{300, 150}));
    layout.dpi = {8, 2}; // the picture's own size: a screen mode
    QCOMPARE(DecodePcx(Span(WritePcx(layout))).picture.dpi, Dpi{});
}

QTEST_GUILESS_MAIN(TestPcxReader)
#include "test_pcx_reader.moc"
