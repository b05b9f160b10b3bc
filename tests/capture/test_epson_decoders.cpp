// The Epson family's decoders: ESC/P on 9- and 24-pin printers, ESC/P2
// raster graphics in colour, and the Seiko DPU thermal printers. Small
// streams show each rule (units, densities, moves, the rectangle the
// graphics cover, colours, text, cut-off and runaway streams); the real
// print-outs are checked dot for dot against what the test reads from each
// file itself, by the structure its notes give, at its stated grid and dpi.

#include <QList>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <span>

#include "capture/dot_sheet.h"
#include "capture/dpu_decoder.h"
#include "capture/epson_commands.h"
#include "capture/escp_decoder.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Bytes;
using TestSupport::Esc;
using TestSupport::Span;

// A command letter, then n (two bytes) and the data.
QByteArray Counted(const QByteArray& command, int n, const QByteArray& data) {
    // Low byte first: 640 gives 0x80 0x02. The sum runs left to right, so each char is appended to
    // the array; bracketing the two chars together would add them as numbers. The count is not
    // taken from data, which lets a test declare more than it sends, and it must fit in 16 bits.
    return command + char(n & 0xFF) + char(n >> 8) + data;
}

// One letter a dot: '.' paper, '#' black, and the inkjet's colours.
char Letter(uint32_t colour) {
    // Values are 0xRRGGBB. A colour outside the list becomes '?', which no expected picture holds,
    // so a wrong mix shows up in the comparison.
    switch (colour) {
    case 0xFFFFFF:
        return '.';
    case 0x000000:
        return '#';
    case 0x00FFFF:
        return 'C';
    case 0xFF00FF:
        return 'M';
    case 0xFFFF00:
        return 'Y';
    case 0xFF0000:
        return 'R';
    case 0x00FF00:
        return 'G';
    case 0x0000FF:
        return 'B';
    case 0x80FFFF:
        return 'c';
    case 0xFF80FF:
        return 'm';
    default:
        return '?';
    }
}

// The picture as one string per row, top row first, so that its size and its dots are compared in
// one step and a failure can be read.
QStringList Art(const DotPicture& picture) {
    QStringList rows;
    for (int y = 0; y < picture.height; ++y) {
        QString row;
        for (int x = 0; x < picture.width; ++x)
            row += Letter(picture.Colour(x, y));
        rows << row;
    }
    return rows;
}

// A column of rows rows, ink at the rows listed.
QStringList Column(int rows, std::initializer_list<int> inked) {
    QStringList art;
    for (int y = 0; y < rows; ++y)
        art << (std::find(inked.begin(), inked.end(), y) != inked.end() ? "#" : ".");
    return art;
}

// The bit images of a sample: each graphics command (ESC and the letters
// given, then `header` bytes of which the last two are the column count)
// is one band, the bands one below the other, touching.
struct Band {
    QByteArray data;
};
// Finds the bands without the decoder's help, so the two can be compared. A command that matches
// is stepped over together with its data, which keeps ESC bytes among the dots from being taken
// for another command; other bytes are passed one at a time.
QList<Band> Bands(const QByteArray& file, const QByteArray& command, int header, int perColumn) {
    QList<Band> bands;
    // The bound keeps the whole header inside the file, so the column count can be read without a
    // further check.
    for (qsizetype at = 0; at + 1 + command.size() + header <= file.size();) {
        if (file[at] != '\x1b' || file.mid(at + 1, command.size()) != command) {
            ++at;
            continue;
        }
        const qsizetype params = at + 1 + command.size();
        // The casts matter where char is signed: a count byte of 0x80 would otherwise count as
        // -128.
        const int n = uint8_t(file[params + header - 2]) + 256 * uint8_t(file[params + header - 1]);
        // The count is in columns, so it is multiplied by the bytes of a column: 640 columns of 3
        // bytes are 1920 bytes. At the end of the file mid returns what is left.
        bands << Band{file.mid(params + header, n * perColumn)};
        at = params + header + n * perColumn;
    }
    return bands;
}

// The rows of ESC . raster blocks (raw, one row each), with the colour set
// by the ESC r before each.
struct RasterRow {
    int colour;
    QByteArray data;
};
QList<RasterRow> RasterRows(const QByteArray& file) {
    QList<RasterRow> rows;
    // Black until an ESC r says otherwise, which is what a file without colour commands needs. The
    // colour then holds for the rows that follow.
    int colour = 0;
    // Eight bytes are ESC, the dot, the compression byte, two densities, the row count and the
    // two-byte dot count; the data starts right after them.
    for (qsizetype at = 0; at + 8 <= file.size();) {
        if (file[at] == '\x1b' && file[at + 1] == 'r') {
            colour = uint8_t(file[at + 2]);
            at += 3;
        } else if (file[at] == '\x1b' && file[at + 1] == '.' && file[at + 2] == 0) {
            const int dots = uint8_t(file[at + 6]) + 256 * uint8_t(file[at + 7]);
            // A row takes whole bytes: 640 dots are 80 bytes and 10 dots are 2. A block of several
            // rows would become one entry here, so callers compare the number of entries with the
            // picture's height.
            const int bytes = uint8_t(file[at + 5]) * ((dots + 7) / 8);
            rows << RasterRow{colour, file.mid(at + 8, bytes)};
            at += 8 + bytes;
        } else {
            ++at;
        }
    }
    return rows;
}

// Bit 0 is the top bit of the first byte; bit 9 is found in byte 1 after a shift of 6. Bits past
// the end read as paper, so short data needs no special case in the callers.
bool Bit(const QByteArray& bytes, qsizetype bit) {
    return bit / 8 < bytes.size() && (uint8_t(bytes[bit / 8]) >> (7 - bit % 8)) & 1;
}

QString At(int x, int y) {
    return QString("dot (%1, %2)").arg(x).arg(y);
}

} // namespace

// The table slots feed the slots of the same name without "_data". Tests on real print-outs skip
// themselves when the sample cannot be read, while the small streams run everywhere. Expected
// pictures are written out as letters or worked out from the file's bytes, not taken from an
// earlier run of the decoder; only the run-length test compares decoded pictures with one another.
class TestEpsonDecoders : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void warnings();
    void cutOffStreamKeepsItsExtent();
    void runawayMovesStayBounded();
    void runLengthRasterEqualsRaw();
    void columnSamples_data();
    void columnSamples();
    void rasterSamples_data();
    void rasterSamples();
    void readerTakesCommandsWhole();
};

void TestEpsonDecoders::rules_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("dpu");
    QTest::addColumn<QStringList>("art");
    QTest::addColumn<QSize>("dpi");

    // The usual grids: 120 dpi across with pins 1/72 inch apart, and 180 dpi both ways. A row
    // whose stream uses another density states its own.
    const QSize pins9(120, 72), pins24(180, 180);
    QTest::newRow("ESC L: top bit is the top dot")
        << Counted(Esc("L"), 2, Bytes({0x80, 0x01})) << false
        << QStringList{"#.", "..", "..", "..", "..", "..", "..", ".#"} << pins9;
    // ESC K prints at 60 dpi, so its one column covers dots 0 and 1 of the finer grid that ESC L
    // asks for, and the ESC L column follows at dot 2.
    QTest::newRow("ESC K on a 120 dpi grid is two dots wide")
        << (Counted(Esc("K"), 1, Bytes({0x80})) + Counted(Esc("L"), 1, Bytes({0x80}))) << false
        << (QStringList{"###"} + QStringList(7, "...")) << pins9;
    QTest::newRow("the margin before the graphics is not in the picture")
        << (Esc("l") + Bytes({5}) + Counted(Esc("$"), 10, "") + Counted(Esc("L"), 1, Bytes({0x80})))
        << false << Column(8, {0}) << pins9;
    // The extent comes from the columns declared, not from the ink: two empty columns still make
    // the picture three dots wide.
    QTest::newRow("blank columns are in the picture")
        << Counted(Esc("L"), 3, Bytes({0, 0, 0x80})) << false
        << (QStringList{"..#"} + QStringList(7, "...")) << pins9;
    // ESC J counts in 1/216 inch here: 24/216 inch is 8 dots at 72 dpi. The lowest dot of the
    // first band is row 7 and the top dot of the second is row 8, so an error of one row either
    // way would show.
    QTest::newRow("9-pin: ESC J 24 feeds one band")
        << (Counted(Esc("L"), 1, Bytes({0x01})) + "\r" + Esc("J") + Bytes({24}) +
            Counted(Esc("L"), 1, Bytes({0x80})))
        << false << Column(16, {7, 8}) << pins9;
    // The expected picture is one dot wide, so LF must return the head to the left as well as
    // feed.
    QTest::newRow("9-pin: LF after ESC 3 24 feeds one band")
        << (Esc("3") + Bytes({24}) + Counted(Esc("L"), 1, Bytes({0x01})) + "\n" +
            Counted(Esc("L"), 1, Bytes({0x80})))
        << false << Column(16, {7, 8}) << pins9;
    // The same 24 means 24 dots on this printer, whose unit is 1/180 inch. Mode 39 has three bytes
    // to a column, so the first band ends in row 23.
    QTest::newRow("24-pin: ESC J 24 feeds one band")
        << (Counted(Esc("*") + Bytes({39}), 1, Bytes({0, 0, 1})) + "\r" + Esc("J") + Bytes({24}) +
            Counted(Esc("*") + Bytes({39}), 1, Bytes({0x80, 0, 0})))
        << false << Column(48, {23, 24}) << pins24;
    QTest::newRow("ESC ^: the ninth dot is the top bit of the second byte")
        << Counted(Esc("^") + Bytes({0}), 1, Bytes({0x00, 0x80})) << false << Column(9, {8})
        << QSize(60, 72);
    QTest::newRow("ESC * 72: 48 dots at 360 dpi")
        << Counted(Esc("*") + Bytes({72}), 1, Bytes({0x80, 0, 0, 0, 0, 0x01})) << false
        << Column(48, {0, 47}) << QSize(360, 360);
    // Each letter moves the head a tenth of an inch, 12 dots at 120 dpi. After "AB" the first
    // graphics stand at dot 24; CR then brings the second to dot 0.
    QTest::newRow("text is skipped but moves the head")
        << ("AB" + Counted(Esc("L"), 1, Bytes({0x80})) + "\r" + Counted(Esc("L"), 1, Bytes({0x80})))
        << false << (QStringList{"#" + QString(23, '.') + "#"} + QStringList(7, QString(25, '.')))
        << pins9;
    // The two bytes are a signed number, low byte first: -2. The head stood at dot 1 after the
    // first column and goes to -1, so the picture's left edge moves there and the first column
    // becomes column 1.
    QTest::newRow("a move back places graphics left of the first")
        << (Counted(Esc("L"), 1, Bytes({0x80})) + Esc("\\") + Bytes({0xFE, 0xFF}) +
            Counted(Esc("L"), 1, Bytes({0x01})))
        << false << QStringList{".#", "..", "..", "..", "..", "..", "..", "#."} << pins9;
    // The tab is counted in lines of the spacing in force: two lines of 8 dots put the second band
    // at row 16. The zero ends the tab list.
    QTest::newRow("VT goes to the next vertical tab")
        << (Esc("3") + Bytes({24}) + Esc("B") + Bytes({2, 0}) +
            Counted(Esc("L"), 1, Bytes({0x80})) + "\x0b" + Counted(Esc("L"), 1, Bytes({0x80})))
        << false << Column(24, {0, 16}) << pins9;
    // Mode 1 is 120 dpi, so the ESC K column is now one dot wide, against two in the row with its
    // usual mode.
    QTest::newRow("ESC ? gives ESC K another mode")
        << (Esc("?K") + Bytes({1}) + Counted(Esc("K"), 1, Bytes({0x80})) +
            Counted(Esc("L"), 1, Bytes({0x80})))
        << false << (QStringList{"##"} + QStringList(7, "..")) << pins9;
    // ESC @ drops the spacing of 8 and brings back 1/6 inch, 12 dots. The LF uses that, since ESC
    // 3 24 comes only after it. The second band thus covers rows 12 to 19.
    QTest::newRow("ESC @ in the middle starts the units afresh")
        << (Esc("3") + Bytes({8}) + Esc("@") + Counted(Esc("L"), 1, Bytes({0x01})) + "\n" +
            Esc("3") + Bytes({24}) + Counted(Esc("L"), 1, Bytes({0x80})))
        << false << Column(20, {7, 12}) << pins9;
    // Density 20 is 20/3600 inch, 180 dpi. Ten dots take two bytes a row: 0xC0 0x40 inks dots 0, 1
    // and 9, and 0x00 0x80 inks dot 8 of the row below.
    QTest::newRow("ESC/P2 raster rows at 180 dpi")
        << (Esc("(G") + Bytes({1, 0, 1}) + Esc("(U") + Bytes({1, 0, 20}) +
            Counted(Esc(".") + Bytes({0, 20, 20, 2}), 10, Bytes({0xC0, 0x40, 0x00, 0x80})))
        << false << QStringList{"##.......#", "........#."} << pins24;
    // CR returns the head without feeding, so four planes land on one row. Cyan covers dots 0 to
    // 3, magenta 0, 1, 4 and 5, yellow the even dots, black 0 and 7. Dot 1 has cyan and magenta
    // and turns blue; dot 0 has all of them and is black.
    QTest::newRow("ESC/P2: inks combine as an inkjet prints them")
        << (Esc("(G") + Bytes({1, 0, 1}) + Esc("r") + Bytes({2}) +
            Counted(Esc(".") + Bytes({0, 10, 10, 1}), 8, Bytes({0xF0})) + "\r" + Esc("r") +
            Bytes({1}) + Counted(Esc(".") + Bytes({0, 10, 10, 1}), 8, Bytes({0xCC})) + "\r" +
            Esc("r") + Bytes({4}) + Counted(Esc(".") + Bytes({0, 10, 10, 1}), 8, Bytes({0xAA})) +
            "\r" + Esc("r") + Bytes({0}) +
            Counted(Esc(".") + Bytes({0, 10, 10, 1}), 8, Bytes({0x81})))
        << false << QStringList{"#BGCRMY#"} << QSize(360, 360);
    QTest::newRow("ESC/P2: light cyan and light magenta")
        << (Esc("(r") + Bytes({2, 0, 1, 2}) +
            Counted(Esc(".") + Bytes({0, 10, 10, 1}), 2, Bytes({0x80})) + "\r" + Esc("(r") +
            Bytes({2, 0, 1, 1}) + Counted(Esc(".") + Bytes({0, 10, 10, 1}), 2, Bytes({0x40})))
        << false << QStringList{"cm"} << QSize(360, 360);
    // The base is 0x05A0, or 1440, so a unit of 4 is 1/360 inch. The head stands at dot 1 after
    // the first block, and two units bring it to dot 3.
    QTest::newRow("ESC/P2: ESC \\ in the units of ESC ( U with a base")
        << (Esc("(U") + Bytes({5, 0, 4, 4, 4, 0xA0, 0x05}) +
            Counted(Esc(".") + Bytes({0, 10, 10, 1}), 1, Bytes({0x80})) + Esc("\\") +
            Bytes({2, 0}) + Counted(Esc(".") + Bytes({0, 10, 10, 1}), 1, Bytes({0x80})))
        << false << QStringList{"#..#"} << QSize(360, 360);
    // 0xFD 0xFF is -3, which undoes the first move: the block sent second ends up above the one
    // sent first.
    QTest::newRow("ESC/P2: ESC ( v moves down, back up too")
        << (Esc("(U") + Bytes({1, 0, 10}) + Esc("(v") + Bytes({2, 0, 3, 0}) +
            Counted(Esc(".") + Bytes({0, 10, 10, 1}), 1, Bytes({0x80})) + "\r" + Esc("(v") +
            Bytes({2, 0, 0xFD, 0xFF}) + Counted(Esc(".") + Bytes({0, 10, 10, 1}), 1, Bytes({0x80})))
        << false << Column(4, {0, 3}) << QSize(360, 360);
    QTest::newRow("DPU: 16-dot columns") << Counted(Esc("^") + Bytes({1}), 1, Bytes({0x80, 0x01}))
                                         << true << Column(16, {0, 15}) << QSize(181, 181);
    // Two CRs in a row must add no feed: the 16 dots of ESC J alone separate row 15 from row 16.
    QTest::newRow("DPU-411: ESC J 16 feeds a band, CR only returns")
        << (Counted(Esc("^") + Bytes({1}), 1, Bytes({0x00, 0x01})) + Esc("J") + Bytes({16}) +
            "\r\r" + Counted(Esc("^") + Bytes({1}), 1, Bytes({0x80, 0x00})))
        << true << Column(32, {15, 16}) << QSize(181, 181);
    // Here the feed comes from CR, by the 16 dots set with ESC A, and the picture equals that of
    // the row before. The two rows together keep both meanings of CR apart.
    QTest::newRow("DPU-412: CR prints and feeds the line spacing")
        << (Esc("A") + Bytes({16}) + Counted(Esc("*") + Bytes({17}), 1, Bytes({0x00, 0x01})) +
            "\r" + Counted(Esc("*") + Bytes({17}), 1, Bytes({0x80, 0x00})))
        << true << Column(32, {15, 16}) << QSize(181, 181);
}

void TestEpsonDecoders::rules() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, dpu);
    QFETCH(QStringList, art);
    QFETCH(QSize, dpi);
    const DecodedPrint print = dpu ? DecodeDpu(Span(stream)) : DecodeEscp(Span(stream));
    // The pictures are compared as text first, so a failure tells which dots differ before the
    // resolution is looked at.
    QCOMPARE(Art(print.picture), art);
    QCOMPARE(QSize(print.picture.dpi.horizontal, print.picture.dpi.vertical), dpi);
}

void TestEpsonDecoders::warnings() {
    const QByteArray stream = "TDS 420A\r\n" + Counted(Esc("L"), 1, Bytes({0x80})) + "x y\r\n";
    const DecodedPrint print = DecodeEscp(Span(stream));
    // Spaces and line ends are not counted: "TDS 420A" has 7 characters and "x y" has 2.
    QCOMPARE(print.warnings, std::vector<std::string>{"Skipped 9 text characters"});
    QVERIFY(DecodeEscp(Span(Counted(Esc("L"), 1, Bytes({0x80})))).warnings.empty());
    QCOMPARE(DecodeDpu(Span("ok" + Counted(Esc("^") + Bytes({1}), 1, Bytes({0x80, 0})))).warnings,
             std::vector<std::string>{"Skipped 2 text characters"});
    // Nothing to draw: an empty picture, no warning.
    QVERIFY(DecodeEscp(Span(Esc("@") + "\r\n\f")).picture.IsNull());
}

// A print cut off inside a command covers what the command declared, its
// dots as far as they came; so a print arriving piece by piece keeps its
// size.
void TestEpsonDecoders::cutOffStreamKeepsItsExtent() {
    const QByteArray whole =
        Counted(Esc("L"), 4, Bytes({0x80, 0x40, 0x20, 0x10})) + "\r" + Esc("J") + Bytes({24});
    const DotPicture full = DecodeEscp(Span(whole)).picture;
    // The command and its count take 4 bytes, so a cut at 5 leaves one column of data. Shorter
    // cuts would leave nothing to look at.
    for (qsizetype cut = 5; cut < whole.size(); ++cut) {
        const DotPicture part = DecodeEscp(Span(whole.left(cut))).picture;
        QCOMPARE(part.width, 4);
        QCOMPARE(part.height, 8);
        // The data is a diagonal, column x inked in row x. A column must show its dot exactly when
        // its byte has arrived, which is when x is below cut - 4.
        for (int x = 0; x < 4; ++x)
            QCOMPARE(part.Inked(x, x), x < cut - 4 && full.Inked(x, x));
    }
    // Three rows of 16 dots need 6 bytes, but 3 are sent: the first row is whole, the second has
    // half its bytes and the third none. The height still counts the third.
    const QByteArray raster =
        Counted(Esc(".") + Bytes({0, 20, 20, 3}), 16, Bytes({0xFF, 0xFF, 0x01}));
    const DotPicture part = DecodeEscp(Span(raster)).picture;
    QCOMPARE(QSize(part.width, part.height), QSize(16, 3));
    QCOMPARE(Art(part), (QStringList{QString(16, '#'), ".......#........", QString(16, '.')}));
}

// Moves that add up to miles, or a block far off: the picture stays at most
// 8192 dots each way, its top left part, and says so.
void TestEpsonDecoders::runawayMovesStayBounded() {
    QByteArray stream = Counted(Esc("L"), 1, Bytes({0x80}));
    // Each round goes 32767 units to the right and 255 down, 85 dots at 72 dpi. After 2000 rounds
    // the head is some 170,000 dots down, far past the limit, and the sideways moves add up to
    // more than 65 million units.
    for (int i = 0; i < 2000; ++i)
        stream += Esc("\\") + Bytes({0xFF, 0x7F}) + Esc("J") + Bytes({255});
    stream += Counted(Esc("L"), 1, Bytes({0x80}));
    const DecodedPrint print = DecodeEscp(Span(stream));
    QCOMPARE(print.picture.width, DotPicture::kMaxSide);
    QCOMPARE(print.picture.height, DotPicture::kMaxSide);
    // The first dot must survive: the far block is the one cut away, and the origin does not move
    // with it.
    QVERIFY(print.picture.Inked(0, 0));
    QCOMPARE(print.warnings, std::vector<std::string>{kSheetCutWarning});
}

// ESC . 1 (run-length, runs crossing row ends) gives the raw picture, one
// row and 24 rows a command.
void TestEpsonDecoders::runLengthRasterEqualsRaw() {
    const QByteArray file = TestSupport::ReadSample("advantest_r3273_escp2_raster_mono.esc_p_rast");
    if (file.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const QList<RasterRow> rows = RasterRows(file);
    // The count also matters for the bands below: 480 divides evenly by 24, so the inner loop does
    // not read past the last row.
    QCOMPARE(rows.size(), 480);
    const QByteArray head = Esc("(G") + Bytes({1, 0, 1}) + Esc("(U") + Bytes({1, 0, 20});
    // Runs of equal bytes, and literal stretches, from the whole block.
    const auto compress = [](const QByteArray& data) {
        QByteArray out;
        for (qsizetype at = 0; at < data.size();) {
            qsizetype run = 1;
            while (at + run < data.size() && run < 128 && data[at + run] == data[at])
                ++run;
            if (run >= 2) {
                // A run is stored as 257 less its length, then the byte: a run of 2 gives 0xFF and
                // one of 128 gives 0x81. Longer runs are split, because the control byte holds no
                // more.
                out += char(257 - run) + QByteArray(1, data[at]);
                at += run;
                continue;
            }
            qsizetype lit = 1;
            // A literal stretch ends at 128 bytes or just before two equal bytes, since those
            // start a run on the next round.
            while (at + lit < data.size() && lit < 128 &&
                   !(at + lit + 1 < data.size() && data[at + lit] == data[at + lit + 1]))
                ++lit;
            // Literals are stored as their length less one: three bytes get the control byte 2.
            // The range 0 to 127 stays clear of the values used for runs.
            out += char(lit - 1) + data.mid(at, lit);
            at += lit;
        }
        return out;
    };
    // The streams start from the same settings, so they can differ only in how the rows are
    // packed. The unit of 1/180 inch makes a feed of 1 equal one row.
    QByteArray raw = head, oneRow = head, bands = head;
    for (int y = 0; y < rows.size(); ++y) {
        raw += Counted(Esc(".") + Bytes({0, 20, 20, 1}), 640, rows[y].data) + "\r" + Esc("(v") +
               Bytes({2, 0, 1, 0});
        oneRow += Counted(Esc(".") + Bytes({1, 20, 20, 1}), 640, compress(rows[y].data)) + "\r" +
                  Esc("(v") + Bytes({2, 0, 1, 0});
    }
    for (int y = 0; y < rows.size(); y += 24) {
        QByteArray block;
        for (int k = 0; k < 24; ++k)
            block += rows[y + k].data;
        // The 24 rows are joined before they are compressed, so a run may go on from one row into
        // the next. The feed is then 24 units.
        bands += Counted(Esc(".") + Bytes({1, 20, 20, 24}), 640, compress(block)) + "\r" +
                 Esc("(v") + Bytes({2, 0, 24, 0});
    }
    // The uncompressed stream is the reference. The original file is compared with it too, which
    // shows that taking its rows apart lost nothing.
    const DotPicture want = DecodeEscp(Span(raw)).picture;
    QCOMPARE(QSize(want.width, want.height), QSize(640, 480));
    QVERIFY(DecodeEscp(Span(oneRow)).picture == want);
    QVERIFY(DecodeEscp(Span(bands)).picture == want);
    QVERIFY(DecodeEscp(Span(file)).picture == want);
}

void TestEpsonDecoders::columnSamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("perColumn");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("dpi");
    QTest::addColumn<QString>("language");
    QTest::newRow("tds420a epson 9-pin") << "tek_tds420a_epson9.esc_p" << QByteArray("L") << 1
                                         << QSize(800, 480) << QSize(120, 72) << "escp";
    // The mode byte 0x27, or 39, is part of the command to search for, so that the column count
    // comes right after it, as with the plain ESC L.
    QTest::newRow("r3273 epson 24-pin")
        << "advantest_r3273_epson24_mono.esc_p" << QByteArray("*\x27") << 3 << QSize(640, 480)
        << QSize(180, 180) << "escp";
    QTest::newRow("tds420a dpu-411") << "tek_tds420a_dpu411.prtcap" << QByteArray("^\x01") << 2
                                     << QSize(640, 480) << QSize(181, 181) << "dpu";
}

// Each band's columns, dot for dot, one band below the other.
void TestEpsonDecoders::columnSamples() {
    QFETCH(QString, file);
    QFETCH(QByteArray, command);
    QFETCH(int, perColumn);
    QFETCH(QSize, size);
    QFETCH(QSize, dpi);
    QFETCH(QString, language);
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();

    const QList<Band> bands = Bands(bytes, command, 2, perColumn);
    const int bandHeight = 8 * perColumn;
    // Checked before the dots: 20 bands of 24 rows make 480. A missed band would otherwise shift
    // the rest or leave rows unchecked.
    QCOMPARE(int(bands.size()) * bandHeight, size.height());
    const DecodedPrint print = language == "dpu" ? DecodeDpu(Span(bytes)) : DecodeEscp(Span(bytes));
    const DotPicture& p = print.picture;
    QCOMPARE(QSize(p.width, p.height), size);
    QCOMPARE(QSize(p.dpi.horizontal, p.dpi.vertical), dpi);
    QVERIFY(!p.IsColour());
    QVERIFY(print.warnings.empty());
    int inked = 0;
    for (int b = 0; b < bands.size(); ++b)
        for (int x = 0; x < size.width(); ++x)
            for (int k = 0; k < bandHeight; ++k) {
                // Columns lie one after the other, top dot first. With 3 bytes a column, dot 5 of
                // column 3 is bit 77, in byte 9.
                const bool want = Bit(bands[b].data, qsizetype(x) * perColumn * 8 + k);
                inked += want;
                // The test stops at the first wrong dot and names its place, which tells more than
                // a comparison of whole pictures would.
                if (p.Inked(x, b * bandHeight + k) != want)
                    QFAIL(qPrintable(At(x, b * bandHeight + k)));
            }
    // Keeps the test from passing on blank pages: if the file's reading and the decoder both found
    // no ink, each dot would agree.
    QVERIFY(inked > 5000);
}

void TestEpsonDecoders::rasterSamples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("planes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("dpi");
    QTest::newRow("r3273 escp2 mono") << "advantest_r3273_escp2_raster_mono.esc_p_rast" << 1
                                      << QSize(640, 480) << QSize(180, 180);
    QTest::newRow("r3273 escp2 colour") << "advantest_r3273_escp2_raster_colour.esc_p_rast" << 4
                                        << QSize(1280, 960) << QSize(360, 360);
}

// Row by row, the planes of each row combined: any black dot black,
// otherwise white less red for cyan, green for magenta, blue for yellow.
void TestEpsonDecoders::rasterSamples() {
    QFETCH(QString, file);
    QFETCH(int, planes);
    QFETCH(QSize, size);
    QFETCH(QSize, dpi);
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();

    const QList<RasterRow> rows = RasterRows(bytes);
    // The colour sample has four entries for each picture row, 3840 for 960 rows. The indexing
    // below depends on this count.
    QCOMPARE(int(rows.size()), size.height() * planes);
    const DecodedPrint print = DecodeEscp(Span(bytes));
    const DotPicture& p = print.picture;
    QCOMPARE(QSize(p.width, p.height), size);
    QCOMPARE(QSize(p.dpi.horizontal, p.dpi.vertical), dpi);
    QCOMPARE(p.IsColour(), planes > 1);
    QSet<uint32_t> colours;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            bool black = false;
            uint32_t rgb = 0xFFFFFF;
            for (int k = 0; k < planes; ++k) {
                // The planes of one row follow each other in the file: with four planes, row 2 is
                // made of entries 8 to 11. Their order within the group does not matter, since
                // each carries its own colour.
                const RasterRow& row = rows[y * planes + k];
                if (!Bit(row.data, x))
                    continue;
                black |= row.colour == 0;
                // The bits of the colour number are inks, and each takes its opposite out of
                // white: 2 takes red, 1 green, 4 blue. Cyan with yellow leaves 0x00FF00, green.
                // Black takes nothing here and is kept in its own flag.
                rgb &= ~((row.colour & 2 ? 0xFF0000u : 0) | (row.colour & 1 ? 0x00FF00u : 0) |
                         (row.colour & 4 ? 0x0000FFu : 0));
            }
            const uint32_t want = black ? 0 : rgb;
            colours << want;
            if (p.Colour(x, y) != want)
                QFAIL(qPrintable(At(x, y)));
        }
    // Makes sure the sample really exercised the mixing: a file of black and white alone would
    // pass the loop above without testing any ink.
    if (planes > 1) // black text, blue trace, red marker, green highlight on white
        for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x0000FFu, 0xFF0000u, 0x00FF00u})
            QVERIFY2(colours.contains(c), qPrintable(QString::number(c, 16)));
}

// The reader never takes graphics data for commands: a bit image whose
// data holds ESC sequences is one command, and the next command follows.
void TestEpsonDecoders::readerTakesCommandsWhole() {
    // The four data bytes of ESC L spell a complete ESC J and a CR, and the run-length data holds
    // ESC bytes as well. A reader that lost count of either would report extra commands.
    const QByteArray stream =
        Counted(Esc("L"), 4, Esc("J") + Bytes({1}) + "\r") + Esc("@") +
        Counted(Esc(".") + Bytes({1, 20, 20, 2}), 16, Bytes({0xFF, 0x1B, 0x02, 0x1B, '.', 1})) +
        Esc("(v") + Bytes({2, 0, 1, 0}) + "x";
    EpsonReader reader(Span(stream), EpsonDialect::Pins24);
    QList<QByteArray> seen;
    // A command is noted as its letter, "()" for the bracketed form, and the size of its data. The
    // raster block counts 6, the bytes as sent and not the 4 they expand to; the closing "x" is
    // plain text with no data.
    for (EpsonCommand c = reader.Next(); c.kind != EpsonCommand::Kind::End; c = reader.Next())
        seen << QByteArray(1, char(c.code)) + (c.paren ? "()" : "") +
                    QByteArray::number(qsizetype(c.data.size()));
    QCOMPARE(seen, (QList<QByteArray>{"L4", "@0", ".6", "v()2", "x0"}));
    // The run-length block is 2 x 2 bytes: 0xFF gives 0x1B twice, then 0x02
    // brings three bytes as they are, of which one is past the block.
    std::vector<uint8_t> out(4, 0);
    // The result is the number of bytes written, 4, not the 6 read; a literal stretch that goes
    // past the end of the output is cut there.
    QCOMPARE(ExpandEpsonRuns(Span(Bytes({0xFF, 0x1B, 0x02, 0x1B, '.', 1})), out), std::size_t(4));
    QCOMPARE(out, (std::vector<uint8_t>{0x1B, 0x1B, 0x1B, '.'}));
}

QTEST_GUILESS_MAIN(TestEpsonDecoders)
#include "test_epson_decoders.moc"
