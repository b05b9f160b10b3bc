// The HP-GL parser: the geometry each instruction
// makes (lines, relative moves, scaling, rectangles, arcs, circles, line
// types), labels placed by size, direction, origin and character moves, a
// plot as a network analyser sends it, unknown instructions, the caps and
// clamps; every stream the same whole or fed a byte at a time.

#include <QPointF>
#include <QStringList>
#include <QTest>
#include <cmath>
#include <span>

#include "capture/hpgl_parser.h"
#include "capture/plot_detector.h"
#include "plot_text.h"
#include "support/test_support.h"

namespace {

using PlotText::Number;
using PlotText::Parse;
using PlotText::StrokesText;
using TestSupport::Span;

// Arc points come from trigonometry and scaled sizes from multiplication, so they are compared
// within a hundredth of a plotter unit and not exactly.
bool Near(double a, double b) {
    return std::abs(a - b) < 0.01;
}

} // namespace

// Runs HP-GL streams through the parser and checks strokes, circles, labels, query answers and
// limits. The table-driven tests pair a _data method with the test of the same name, which fetches
// one row at a time, so a column's name and type must match on both sides. Strokes are compared as
// text, while circles and labels are checked field by field because a ring of 73 points or a
// character size is easier to state as numbers. The analyser plot then combines these instructions
// in one stream, and the last test drives the counts and coordinates past their limits.
class TestHpglParser : public QObject {
    Q_OBJECT

private slots:
    void strokes_data();
    void strokes();
    void circles_data();
    void circles();
    void labels_data();
    void labels();
    void analyserPlot();
    void unknownInstructions_data();
    void unknownInstructions();
    void capsAndClamps();
    void plotterAnswers_data();
    void plotterAnswers();
};

void TestHpglParser::strokes_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("strokes");

    QTest::newRow("absolute line, several pairs")
        << QByteArray("IN;SP1;PU100,200;PD300,200,300,400;PU;") << "1:100,200 300,200 300,400";
    // Blanks, a sign or the next mnemonic's letters are enough to end a number, so neither commas
    // nor semicolons are required.
    QTest::newRow("blanks between numbers, signs and decimals")
        << QByteArray("SP2 PA 10.5 -20 PD +30.25,-20.5 40 -20;") << "2:10.5,-20 30.25,-20.5 40,-20";
    // PR changes how the numbers of later PD and PU are read: each pair is added to the point
    // before it, so 50,0 and then 0,50 lead to 150,100 and 150,150.
    QTest::newRow("relative moves")
        << QByteArray("SP1;PA100,100;PR;PD50,0,0,50,-50,0;") << "1:100,100 150,100 150,150 100,150";
    QTest::newRow("pen up breaks the line")
        << QByteArray("SP1;PU0,0;PD10,0;PU20,0;PD30,0;") << "1:0,0 10,0 | 1:20,0 30,0";
    // Pen 0 still updates the position, so pen 3 starts at 10,10 and not at the origin. The pen
    // also stays down across the change.
    QTest::newRow("pen 0 draws nothing but moves")
        << QByteArray("SP0;PD10,10;SP3;PD20,20;") << "3:10,10 20,20";
    QTest::newRow("a new pen starts a new stroke")
        << QByteArray("SP1;PD10,0;SP2;PD10,10") << "1:0,0 10,0 | 2:10,0 10,10";
    // Eight pens are the default, so 10 becomes 10 - 8 = 2.
    QTest::newRow("pens past 8 wrap round") << QByteArray("SP10;PD1,0") << "2:0,0 1,0";
    QTest::newRow("no separators at all") << QByteArray("SP1PU0,0PD5,5PA9,9") << "1:0,0 5,5 9,9";
    QTest::newRow("line ends between instructions")
        << QByteArray("SP1\r\nPU0,0\r\nPD5,5\n") << "1:0,0 5,5";
    QTest::newRow("lower-case mnemonics") << QByteArray("sp1;pu0,0;pd7,7;") << "1:0,0 7,7";
    // One unit is 2000 / 100 = 20 in x and 1000 / 10 = 100 in y, added to P1: 50,5 becomes 1000 +
    // 1000, 1000 + 500.
    QTest::newRow("IP and SC map user units onto P1-P2")
        << QByteArray("IP1000,1000,3000,2000;SC0,100,0,10;SP1;PU0,0;PD100,10,50,5;")
        << "1:1000,1000 3000,2000 2000,1500";
    QTest::newRow("relative moves in user units")
        << QByteArray("IP0,0,1000,1000;SC0,10,0,100;SP1;PU0,0;PR;PD1,10;") << "1:0,0 100,100";
    // P2 follows P1 at the default distance of 10000 by 7200, so the top corner is 100 + 10000,
    // 100 + 7200.
    QTest::newRow("IP with one point keeps P2-P1")
        << QByteArray("IP100,100;SC0,1,0,1;SP1;PU0,0;PD1,1;") << "1:100,100 10100,7300";
    QTest::newRow("SC alone ends scaling")
        << QByteArray("SC0,1,0,1;SC;SP1;PU5,5;PD6,6;") << "1:5,5 6,6";
    QTest::newRow("IN ends scaling and homes the pen")
        << QByteArray("SC0,1,0,1;SP1;PU1,1;IN;PD5,5") << "1:0,0 5,5";
    QTest::newRow("edged rectangle")
        << QByteArray("SP1;PU10,20;EA110,70;") << "1:10,20 110,20 110,70 10,70 10,20";
    // The outline ends at 10,20, where the pen stood before ER. The next PD starts a stroke of its
    // own there, because the rectangle is not joined to the pen's line.
    QTest::newRow("relative rectangle leaves the pen where it was")
        << QByteArray("SP1;PU10,20;ER100,50;PD10,30")
        << "1:10,20 110,20 110,70 10,70 10,20 | 1:10,20 10,30";
    QTest::newRow("filled rectangle")
        << QByteArray("SP4;PA10,20;RR100,50;") << "4f:10,20 110,20 110,70 10,70 10,20";
    QTest::newRow("AA quarter arc in 45 degree chords")
        << QByteArray("SP1;PA100,0;PD;AA0,0,90,45;") << "1:100,0 70.71,70.71 0,100";
    // The centre is relative to the pen, so 100,0 with -100,0 turns about the origin. Half a turn
    // clockwise moves the pen to -100,0 without storing a stroke, and the drawn line begins there.
    QTest::newRow("AR with the pen up only moves")
        << QByteArray("SP1;PA100,0;AR-100,0,-180;PD0,0;") << "1:-100,0 0,0";
    // The arc's start is the pen's place and is not stored twice. From 100,0, straight below the
    // centre 100,100, a turn of -90 degrees ends at 0,100, in the same stroke as the line before.
    QTest::newRow("AA continues the pen-down line")
        << QByteArray("SP1;PU0,0;PD100,0;AA100,100,-90,90;") << "1:0,0 100,0 0,100";
    // The ring starts at the right of the centre without a line from the pen to it, and the line
    // after the circle starts from 0,0 again.
    QTest::newRow("CI leaves the pen at the centre")
        << QByteArray("SP1;PA0,0;CI10,90;PD0,20;") << "1:10,0 0,10 -10,0 0,-10 10,0 | 1:0,0 0,20";
    // P2-P1 is 3000 by 4000, a diagonal of 5000, so 10 % is a pattern of 500. LT alone returns to
    // solid, and the change of type starts a new stroke at the pen.
    QTest::newRow("line type with its pattern as a share of the P1-P2 diagonal")
        << QByteArray("IP0,0,3000,4000;LT2,10;SP1;PD100,0;LT;PD200,0")
        << "1L2/500:0,0 100,0 | 1:100,0 200,0";
    QTest::newRow("default pattern length is 4 percent")
        << QByteArray("IP0,0,3000,4000;LT6;SP1;PD100,0") << "1L6/200:0,0 100,0";
    QTest::newRow("line type out of range is ignored")
        << QByteArray("LT9;SP1;PD100,0") << "1:0,0 100,0";
    // PG does not wipe the earlier stroke but does break the line, so the pen, still down, goes on
    // in a second stroke from 10,0.
    QTest::newRow("PG and NR keep what is drawn")
        << QByteArray("SP1;PD10,0;PG;PD20,0;NR;") << "1:0,0 10,0 | 1:10,0 20,0";
    // Coordinates are taken in pairs; the 5 has no partner and moves nothing.
    QTest::newRow("a lone last parameter is ignored")
        << QByteArray("SP1;PD10,0,5;") << "1:0,0 10,0";
}

// Each stream draws the same whole or fed a byte at a time.
void TestHpglParser::strokes() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, strokes);
    QCOMPARE(StrokesText(Parse(stream)), strokes);
    QCOMPARE(StrokesText(PlotText::ParseByteByByte(stream)), strokes);
}

// The point count is 360 / chord + 1, because the first point is repeated to close the ring: 5
// degrees gives 72 chords and 73 points.
void TestHpglParser::circles_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QPointF>("center");
    QTest::addColumn<double>("radius");
    QTest::addColumn<int>("points");
    QTest::addColumn<QPointF>("first");

    QTest::newRow("default chord of 5 degrees")
        << QByteArray("SP1;PA500,500;CI100;") << QPointF(500, 500) << 100.0 << 73
        << QPointF(600, 500);
    QTest::newRow("chord of 30 degrees")
        << QByteArray("SP1;PA0,0;CI50,30;") << QPointF(0, 0) << 50.0 << 13 << QPointF(50, 0);
    // The sign only picks the starting side; the radius itself stays 50.
    QTest::newRow("negative radius starts on the left")
        << QByteArray("SP1;CI-50,90;") << QPointF(0, 0) << 50.0 << 5 << QPointF(-50, 0);
    QTest::newRow("radius in user units")
        << QByteArray("IP0,0,1000,1000;SC0,10,0,10;SP1;PA5,5;CI2;") << QPointF(500, 500) << 200.0
        << 73 << QPointF(700, 500);
    // 721 points are 720 chords, so the asked 0.01 degrees is raised to 0.5. Without that floor a
    // single CI could ask for tens of thousands of points.
    QTest::newRow("chord angle held to its smallest")
        << QByteArray("SP1;CI10,0.01;") << QPointF(0, 0) << 10.0 << 721 << QPointF(10, 0);
}

void TestHpglParser::circles() {
    QFETCH(QByteArray, stream);
    QFETCH(QPointF, center);
    QFETCH(double, radius);
    QFETCH(int, points);
    QFETCH(QPointF, first);
    const Plot plot = Parse(stream);
    QCOMPARE(plot.strokes.size(), std::size_t(1));
    const std::vector<PlotPoint>& ring = plot.strokes[0].points;
    QCOMPARE(int(ring.size()), points);
    // The ends must be exactly equal, not merely near, so that the ring closes without a gap.
    // Position and radius, which are computed, get the tolerance.
    QVERIFY(ring.front() == ring.back());
    QVERIFY(Near(ring.front().x, first.x()) && Near(ring.front().y, first.y()));
    for (const PlotPoint& p : ring)
        QVERIFY2(Near(std::hypot(p.x - center.x(), p.y - center.y()), radius),
                 qPrintable(Number(p.x) + ',' + Number(p.y)));
}

// The index names the last label of the plot, and the test expects exactly index + 1 labels, so a
// row also proves that no extra label was made.
void TestHpglParser::labels_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("size"); // character width and height
    QTest::addColumn<QPointF>("direction");

    const QPointF right(1, 0);
    const QPointF cell(80, 120); // SI0.2,0.3: advance 120, line feed 240
    // The default character is 0.75 % of 10000 wide and 1.5 % of 7200 high, hence 75 by 108.
    QTest::newRow("label at the pen, default size of P2-P1")
        << QByteArray("SP1;PA1000,2000;LBHELLO\x03") << 0 << "HELLO" << QPointF(1000, 2000)
        << QPointF(75, 108) << right;
    QTest::newRow("SI in centimetres")
        << QByteArray("SI0.5,1;LBA\x03") << 0 << "A" << QPointF(0, 0) << QPointF(200, 400) << right;
    // The percentages are kept and resolved late: IP comes after SR, yet 2 % of 2000 and 3 % of
    // 1000 give 40 by 30.
    QTest::newRow("SR in percent of P2-P1, taken when the label is drawn")
        << QByteArray("SR2,3;IP0,0,2000,1000;LBA\x03") << 0 << "A" << QPointF(0, 0)
        << QPointF(40, 30) << right;
    QTest::newRow("DI direction") << QByteArray("DI0,1;LBA\x03") << 0 << "A" << QPointF(0, 0)
                                  << QPointF(75, 108) << QPointF(0, 1);
    // The rise is 2 % of 1000 = 20 and the run 1 % of 2000 = 20, so the direction is 45 degrees,
    // stored as a unit vector.
    QTest::newRow("DR direction in percent of P2-P1")
        << QByteArray("IP0,0,2000,1000;SI0.2,0.3;DR1,2;LBA\x03") << 0 << "A" << QPointF(0, 0)
        << cell << QPointF(M_SQRT1_2, M_SQRT1_2);
    // Three characters are 2 * 120 + 80 = 320 wide, as the gap after the last one is not counted.
    // Half of that and half the height 120 are taken off: 1000 - 160, 1000 - 60.
    QTest::newRow("LO 5 centres the label") << QByteArray("SI0.2,0.3;PA1000,1000;LO5;LBABC\x03")
                                            << 0 << "ABC" << QPointF(840, 940) << cell << right;
    // The text is 120 + 80 = 200 wide; with half a character width, 40, the start is 1000 - 240 =
    // 760. Below the point go the height 120 and half of it, 60, which gives 820.
    QTest::newRow("LO 19 right and top, half a cell in")
        << QByteArray("SI0.2,0.3;PA1000,1000;LO19;LBAB\x03") << 0 << "AB" << QPointF(760, 820)
        << cell << right;
    // The height is dropped at right angles to the text. With the text running up the paper, its
    // own downward side is +x, so the start moves to 1120 and y stays.
    QTest::newRow("LO 3 turns with the direction")
        << QByteArray("SI0.2,0.3;DI0,1;PA1000,1000;LO3;LBA\x03") << 0 << "A" << QPointF(1120, 1000)
        << cell << QPointF(0, 1);
    QTest::newRow("CP moves by cells and lines")
        << QByteArray("SI0.2,0.3;PA1000,1000;CP2,1;LBA\x03") << 0 << "A" << QPointF(1240, 1240)
        << cell << right;
    QTest::newRow("CR LF starts a new label a line down")
        << QByteArray("SI0.2,0.3;PA1000,1000;LBAB\r\nCD\x03") << 1 << "CD" << QPointF(1000, 760)
        << cell << right;
    QTest::newRow("a label goes on after the last one")
        << QByteArray("SI0.2,0.3;PA1000,1000;LBAB\x03LBC\x03") << 1 << "C" << QPointF(1240, 1000)
        << cell << right;
    QTest::newRow("CP alone is a carriage return and line feed")
        << QByteArray("SI0.2,0.3;PA1000,1000;LBAB\x03;CP;LBC\x03") << 1 << "C" << QPointF(1000, 760)
        << cell << right;
    // The new terminator replaces the old one, so \x03 is now an ordinary control character and is
    // dropped from the text, while the semicolon is kept as a character.
    QTest::newRow("DT sets the terminator") << QByteArray("DT*;PA0,0;LBA;B\x03*") << 0 << "A;B"
                                            << QPointF(0, 0) << QPointF(75, 108) << right;
    QTest::newRow("pen 0 stores no label but moves the pen")
        << QByteArray("SI0.2,0.3;SP0;LBAB\x03SP1;LBC\x03") << 0 << "C" << QPointF(240, 0) << cell
        << right;
    // The literal is split before B, which would otherwise be read as another digit of the \x1b
    // escape.
    QTest::newRow("control characters in the text are dropped")
        << QByteArray("LBA\x07\x1b"
                      "B\x03")
        << 0 << "AB" << QPointF(0, 0) << QPointF(75, 108) << right;
}

void TestHpglParser::labels() {
    QFETCH(QByteArray, stream);
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QPointF, start);
    QFETCH(QPointF, size);
    QFETCH(QPointF, direction);
    const Plot plot = Parse(stream);
    // This comes before the indexing below: a failed QCOMPARE returns from the test, so a missing
    // label is not read out of range.
    QCOMPARE(int(plot.labels.size()), index + 1);
    const PlotLabel& label = plot.labels[std::size_t(index)];
    QCOMPARE(QString::fromStdString(label.text), text);
    QCOMPARE(QPointF(label.start.x, label.start.y), start);
    QCOMPARE(QPointF(label.charWidth, label.charHeight), size);
    QCOMPARE(label.advance, 1.5 * label.charWidth);
    QCOMPARE(QPointF(label.directionX, label.directionY), direction);
}

// A screen plot the way an 8753-style network analyser sends it: its
// identity first, then initialise, scale to 0..1000, a border, a dashed
// grid line, a trace with blanks between its numbers, a marker circle and
// annotation labels; separators, line ends and none between instructions.
void TestHpglParser::analyserPlot() {
    const QByteArray stream =
        "HP8753C,0,4.13\r\n"
        "IN;DF;\r\nSP1;IP250,279,10250,7479;SC0,1000,0,1000;\r\n"
        "PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU;\r\n"
        "LT2;PU100,0PD100,1000;LT;\r\n"
        "SP2;PU0,500;PD 100 520 200 480,300,510 400,495;\n"
        "PU500,500;CI25;\r\n"
        "SP3;DI1,0;SI.19,.27;PU20,960;LBCH1: S21 log MAG 10 dB/ REF 0 dB\x03\r\n"
        "PU20,40;LBSTART 0.300 000 MHz\x03PU600,40LBSTOP 3 000.000 000 MHz\x03\r\n"
        "SP0;PG;";
    // The identity line is 14 characters plus CR and LF, so the plot starts at 16. Parsing from
    // there keeps the identity from being counted as an unknown instruction.
    const auto start = FindPlotStart(Span(stream));
    QCOMPARE(start, std::optional<std::size_t>(16));
    const Plot plot = Parse(stream.mid(qsizetype(*start)));
    QCOMPARE(plot.unknownInstructions, 0);
    QCOMPARE(plot.strokes.size(), std::size_t(4));
    // The border and the grid line share a scale of 10 in x and 7.2 in y from P1 250,279, so x 100
    // becomes 1250. The dashes take the default 4 % of the diagonal 12322.3, which is 492.89.
    QCOMPARE(StrokesText({plot.strokes[0], plot.strokes[1]}),
             QString("1:250,279 10250,279 10250,7479 250,7479 250,279 | "
                     "1L2/492.89:1250,279 1250,7479"));
    QCOMPARE(plot.strokes[2].points.size(), std::size_t(5));
    // Index 0 is the pen-up start 0,500, so this is the pair 200,480: 250 + 2000 and 279 + 3456.
    QCOMPARE(plot.strokes[2].points[2], (PlotPoint{2250, 3735}));
    QCOMPARE(plot.strokes[3].points.size(), std::size_t(73)); // the marker, 250 units round
    QCOMPARE(plot.strokes[3].points[0], (PlotPoint{5500, 3879}));
    // A stroke of n points has n - 1 vectors: four for the border, one for the grid line, four for
    // the trace and 72 for the marker.
    QCOMPARE(plot.Vectors(), std::size_t(4 + 1 + 4 + 72));

    QCOMPARE(plot.labels.size(), std::size_t(3));
    QCOMPARE(plot.labels[0].text, std::string("CH1: S21 log MAG 10 dB/ REF 0 dB"));
    QCOMPARE(plot.labels[2].text, std::string("STOP 3 000.000 000 MHz"));
    // No separator stands between PU600,40 and LB, yet the move is complete before the label
    // starts: 250 + 6000, 279 + 288.
    QCOMPARE(plot.labels[2].start, (PlotPoint{6250, 567}));
    QCOMPARE(plot.labels[2].pen, 3);
    QVERIFY(Near(plot.labels[2].charWidth, 76) && Near(plot.labels[2].charHeight, 108));
}

void TestHpglParser::unknownInstructions_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("unknown");
    QTest::addColumn<QString>("strokes");

    QTest::newRow("skipped to the semicolon") << QByteArray("SP1;ZZ10;PD5,5;") << 1 << "1:0,0 5,5";
    // A known instruction may carry quoted text, and the semicolons inside the quotes must not end
    // it; otherwise the rest of the text would be read as instructions.
    QTest::newRow("instructions that draw nothing are known")
        << QByteArray("SP1;VS10;IM223;BP1,\"A;B\",5,1;CO \"x;y\";ES.5;PD5,5;") << 0 << "1:0,0 5,5";
    QTest::newRow("skipped to the line end") << QByteArray("SP1\nXX1,2\nPD5,5") << 1 << "1:0,0 5,5";
    QTest::newRow("skipped to the next known pair of capitals")
        << QByteArray("SP1;ZZ 3 4PD5,5") << 1 << "1:0,0 5,5";
    // Lower-case mnemonics are accepted where an instruction begins, but within a skip only
    // capitals count. Here pd9,9 is passed over with ZZ, so the line starts at 0,0.
    QTest::newRow("a known pair in lower case does not end the skip")
        << QByteArray("SP1;ZZpd9,9;PD5,5;") << 1 << "1:0,0 5,5";
    QTest::newRow("queries a plotter answers are not unknown")
        << QByteArray("OI;OP;SP1;PD5,5;OS;") << 0 << "1:0,0 5,5";
    QTest::newRow("the instrument's identity")
        << QByteArray("HP8753C,0,1.2\r\nSP1;PD5,5") << 1 << "1:0,0 5,5";
    QTest::newRow("stray bytes between instructions are no instruction")
        << QByteArray("SP1;\x1b.(;#PD5,5") << 0 << "1:0,0 5,5";
}

void TestHpglParser::unknownInstructions() {
    QFETCH(QByteArray, stream);
    QFETCH(int, unknown);
    QFETCH(QString, strokes);
    const Plot plot = Parse(stream);
    QCOMPARE(plot.unknownInstructions, unknown);
    QCOMPARE(StrokesText(plot), strokes);
}

// Each output instruction is answered as a 7470A answers it, from the
// plotter's state at that point of the stream, and reading OS, OP and OE
// clears the status bits they report.
void TestHpglParser::plotterAnswers_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("answers");

    QTest::newRow("identity, factors, hard clip, default P1 P2")
        << QByteArray("OI;OF;OH;OP;") << "7470A|40,40|0,0,10900,7650|250,279,10250,7479";
    // The status is a sum of bits: 16 for ready and 8 for initialised. Reading it clears the 8 and
    // leaves 16.
    QTest::newRow("power-up status is initialised and ready, cleared by reading")
        << QByteArray("OS;OS;") << "24|16";
    QTest::newRow("IN sets initialised again") << QByteArray("OS;IN;OS;") << "24|24";
    // Setting P1 and P2 adds bit 2, giving 16 + 2 = 18. The last OS is back at 16 because OP has
    // reported the new points.
    QTest::newRow("IP changes P1 P2 until OP reads them")
        << QByteArray("OS;IP100,200,5100,4200;OS;OP;OS") << "24|18|100,200,5100,4200|16";
    // The 25 is the power-up 24 plus 1 for the pen being down; OA gives the same pen state as its
    // third number.
    QTest::newRow("pen down and actual position")
        << QByteArray("PA300,400;PD;OA;OS;PU;OA") << "300,400,1|25|300,400,0";
    QTest::newRow("commanded position in user units while scaled")
        << QByteArray("IP0,0,1000,1000;SC0,10,0,10;PA5,5;OC;OA") << "5,5,0|500,500,0";
    // An error adds 32 to the ready 16. The first OE returns the number 1 and clears it, so the
    // second answers 0 and the status falls to 16.
    QTest::newRow("an unknown instruction is error 1 until OE reads it")
        << QByteArray("OS;ZZ;OS;OE;OE;OS") << "24|48|1|0|16";
    QTest::newRow("lower case and no terminators")
        << QByteArray("oiop") << "7470A|250,279,10250,7479";
    QTest::newRow("query letters inside a label are text")
        << QByteArray("LBOI OP\x03OI") << "7470A";
}

void TestHpglParser::plotterAnswers() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, answers);
    QStringList got;
    std::size_t lastEnd = 0;
    ParseHpgl(Span(stream), [&](const PlotterQueryEvent& event) {
        // Each query must end further on than the one before and within the stream; the end may
        // equal the size when nothing follows the last mnemonic. QVERIFY returns only from this
        // lambda, so after a failure parsing goes on and that answer is left out of the list.
        QVERIFY(event.end > lastEnd && event.end <= static_cast<std::size_t>(stream.size()));
        lastEnd = event.end;
        got << QString::fromStdString(PlotterAnswer(event.query, event.state));
    });
    QCOMPARE(got.join('|'), answers);
}

// Counts stop at their caps and coordinates at the clamp, whatever the
// stream asks for.
void TestHpglParser::capsAndClamps() {
    QByteArray labels;
    // The condition is <= so that one label more than the cap is sent.
    for (std::size_t i = 0; i <= kMaxPlotLabels; ++i)
        labels += "LBA\x03";
    QCOMPARE(Parse(labels).labels.size(), kMaxPlotLabels);

    const Plot longLabel = Parse("LB" + QByteArray(1500, 'x') + "\x03LBY\x03");
    QCOMPARE(longLabel.labels.size(), std::size_t(2));
    QCOMPARE(longLabel.labels[0].text.size(), kMaxLabelLength);
    // Text beyond the cap is not stored but still moves the pen: 1500 characters at 1.5 * 75 =
    // 112.5 each, so the next label stands where it would on paper.
    QCOMPARE(longLabel.labels[1].start.x, 1500 * 112.5); // the pen went on

    QByteArray points = "SP1;PD";
    points.reserve(qsizetype(kMaxPlotPoints) * 4 + 100);
    // Ten pairs more than the cap are sent, alternating so that no two neighbours are equal. The
    // circle and rectangle after them must add nothing once the cap is reached.
    for (std::size_t i = 0; i < kMaxPlotPoints + 10; ++i)
        points += (i % 2 ? "1,1," : "2,2,");
    points += ";CI10;PU;EA5,5;";
    const Plot capped = Parse(points);
    std::size_t stored = 0;
    for (const PlotStroke& stroke : capped.strokes)
        stored += stroke.points.size();
    QCOMPARE(stored, kMaxPlotPoints);

    const Plot far = Parse("SP1;PD99999999999,-99999999999;SC0,0.00001,0,1;PD5,5;"
                           "SI1e9,1;CI99999999999;");
    // The first pair is clamped to a million either way. In the second, x overflows the limit
    // again because of the tiny scale, while y stays in range and is exact: 279 + 5 * 7200 =
    // 36279.
    QCOMPARE(StrokesText({far.strokes[0]}), QString("1:0,0 1000000,-1000000 1000000,36279"));
    for (const PlotStroke& stroke : far.strokes)
        for (const PlotPoint& p : stroke.points)
            QVERIFY(std::abs(p.x) <= kMaxPlotCoordinate && std::abs(p.y) <= kMaxPlotCoordinate);
}

// Runs the tests without creating an application object, as nothing here needs an event loop. The
// class is declared in a source file, so its moc output has to be included below it.
QTEST_APPLESS_MAIN(TestHpglParser)
#include "test_hpgl_parser.moc"
