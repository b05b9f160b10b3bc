// The instruments' wider vocabulary: the 7475A's windows, ticks, wedges,
// fills, polygon mode, symbols, slant, turned coordinates, character sets
// and user-defined characters, and HP-GL/2's plot size, pen widths and
// colours, line attributes, curves, three-point arcs and encoded
// polylines; a plot cut into pieces that goes on across the cut; where
// pages end. Every drawing is the same whole or fed a byte at a time.

#include <QTest>

#include "plot_text.h"

using PlotText::Parse;
using PlotText::StrokesText;

// Feeds short HP-GL streams to the parser and compares the resulting plot with a compact text or
// with its fields. Each _data method fills a table whose columns the test of the same name fetches
// by name and type, so the two must change together. Drawing rows are parsed whole and again byte
// by byte, so an instruction has to give the same strokes when its letters and numbers arrive
// split. The other tests look directly at windows, pen attributes, query answers, state kept
// across ClearDrawing and page offsets.
class TestHpglInstructions : public QObject {
    Q_OBJECT

private slots:
    void drawing_data();
    void drawing();
    void windows();
    void penAttributes();
    void labels_data();
    void labels();
    void plotterAnswers_data();
    void plotterAnswers();
    void continuesAcrossACut();
    void pageEnds();
};

// The expected text puts the pen number first, then marks such as f for a fill or L for a line
// type, a colon and the points; a bar parts the strokes. Points are in plotter units on the paper,
// after scaling and rotation.
void TestHpglInstructions::drawing_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("strokes");

    // Ticks: 0.5 % of P2-P1 up and down by default (P2-P1 is 10000 x 7200).
    QTest::newRow("XT") << QByteArray("IN;SP1;PA100,100;XT;") << "1:100,64 100,136";
    // The positive half is 2 % of 10000 = 200 and the negative half 1 % = 100, so the tick through
    // x 100 runs from 0 to 300.
    QTest::newRow("YT with TL") << QByteArray("IN;SP1;TL2,1;PA100,100;YT;") << "1:0,100 300,100";
    QTest::newRow("ticks leave the pen where it was")
        << QByteArray("IN;SP1;PA100,100;PD;XT;PD200,100;")
        << "1:100,64 100,136 | 1:100,100 200,100";
    QTest::newRow("EW outlines a wedge")
        << QByteArray("IN;SP1;PA0,0;EW100,0,90,45;") << "1:0,0 100,0 70.71,70.71 0,100 0,0";
    QTest::newRow("WG fills it, a negative radius starting opposite")
        << QByteArray("IN;SP1;PA0,0;WG-100,0,90,90;") << "1f:0,0 -100,0 0,-100 0,0";
    // Unlike the 90 degree wedge, a full turn has no lines to the centre: the outline is the
    // closed ring alone.
    QTest::newRow("a full turn is a circle")
        << QByteArray("IN;SP1;PA0,0;EW10,0,360,90;") << "1:10,0 0,10 -10,0 0,-10 10,0";
    QTest::newRow("FT 3 hatches at its spacing and angle")
        << QByteArray("IN;SP1;FT3,200,30;RA4000,4000;")
        << "1fh200@30:0,0 4000,0 4000,4000 0,4000 0,0";
    // One user unit is 10000 / 100 = 100 plotter units in x, so a spacing of 10 becomes 1000. The
    // far corner 50,50 lands on 250 + 5000, 279 + 3600, while the near corner is the pen's own
    // place, still 0,0 on the paper.
    QTest::newRow("FT 4 cross-hatches, spacing in user units")
        << QByteArray("IN;SC0,100,0,100;SP1;FT4,10,45;RA50,50;")
        << "1fx1000@45:0,0 5250,0 5250,3879 0,3879 0,0";
    // The default window's diagonal is sqrt(10000² + 7200²) = 12322.3, and 1 % of it gives the
    // 123.22.
    QTest::newRow("FT 3 alone: 1 % of the P1-P2 diagonal")
        << QByteArray("IN;SP1;FT3;RR10,10;") << "1fh123.22@0:0,0 10,0 10,10 0,10 0,0";
    QTest::newRow("FT 10 shades") << QByteArray("IN;SP1;FT10,30;RR10,10;")
                                  << "1fs30:0,0 10,0 10,10 0,10 0,0";
    QTest::newRow("FT 11 takes an RF pattern")
        << QByteArray("IN;SP1;RF1,2,2,1,0,0,1;FT11,1;RR10,10;") << "1fp0:0,0 10,0 10,10 0,10 0,0";
    QTest::newRow("FT alone is solid again")
        << QByteArray("IN;SP1;FT3;FT;RR10,10;") << "1f:0,0 10,0 10,10 0,10 0,0";
    // Both rings share one filled stroke, and R5 gives the index where the second begins: the
    // first holds five points, 0 to 4, its closing point included. EP turns the same rings into
    // separate strokes.
    QTest::newRow("polygon mode: two rings filled, then edged")
        << QByteArray("IN;SP1;PA0,0;PM0;PD100,0,100,100,0,100;PM1;PU20,20;PD80,20,80,80,20,80;"
                      "PM2;FP;EP;")
        << "1fR5:0,0 100,0 100,100 0,100 0,0 20,20 80,20 80,80 20,80 20,20 | "
           "1:0,0 100,0 100,100 0,100 0,0 | 1:20,20 80,20 80,80 20,80 20,20";
    QTest::newRow("polygon mode draws nothing by itself, FP 1 fills by winding")
        << QByteArray("IN;SP2;PM0;PD10,0,0,10;PM2;FP1;") << "2fw:0,0 10,0 0,10 0,0";
    QTest::newRow("a circle in polygon mode is a ring")
        << QByteArray("IN;SP1;PA50,50;PM0;CI10,90;PM2;FP;") << "1f:60,50 50,60 40,50 50,40 60,50";
    // The side from 10,0 to 10,10 was moved with the pen up, so it bounds the polygon but is not
    // edged; the closing side back to 0,0 is.
    QTest::newRow("EP edges what the pen drew and the ring's closing line")
        << QByteArray("IN;SP1;PM0;PD10,0;PU10,10;PD0,10;PM2;EP;")
        << "1:0,0 10,0 | 1:10,10 0,10 0,0";
    // A quarter turn maps x,y to 10900 - y, x on the paper: 100,50 becomes 10850,100.
    QTest::newRow("RO 90: x runs up the paper from its lower right")
        << QByteArray("IN;RO90;SP1;PA0,0;PD100,0,100,50;") << "1:10900,0 10900,100 10850,100";
    QTest::newRow("RO 180") << QByteArray("IN;RO180;SP1;PA0,0;PD100,0;")
                            << "1:10900,7650 10800,7650";
    QTest::newRow("RO 270") << QByteArray("IN;RO270;SP1;PA0,0;PD100,0;") << "1:0,7650 0,7550";
    // The pen stays at 100,200 on the paper, and only later moves are turned: 10 up in the new y
    // is 10 to the left, hence 90,200.
    QTest::newRow("RO keeps the pen where it is on the paper")
        << QByteArray("IN;SP1;PA100,200;RO90;PD;PR0,10;") << "1:100,200 90,200";
    QTest::newRow("an angle RO does not take is ignored")
        << QByteArray("IN;RO45;SP1;PD100,0;") << "1:0,0 100,0";
    // The curve is cut into four chords at equal steps of its parameter. At one quarter, x is
    // 0.140625 * 40 + 0.015625 * 40 = 6.25 and y is 0.5625 * 40 = 22.5.
    QTest::newRow("Bézier curve") << QByteArray("IN;SP1;PA0,0;PD;BZ0,40,40,40,40,0;")
                                  << "1:0,0 6.25,22.5 20,30 33.75,22.5 40,0";
    QTest::newRow("relative Bézier curves, each from its own start")
        << QByteArray("IN;SP1;PA0,0;PD;BR0,40,40,40,40,0,0,40,40,40,40,0;")
        << "1:0,0 6.25,22.5 20,30 33.75,22.5 40,0 46.25,22.5 60,30 73.75,22.5 80,0";
    QTest::newRow("three-point arc") << QByteArray("IN;SP1;PA100,0;PD;AT0,100,-100,0,45;")
                                     << "1:100,0 70.71,70.71 0,100 -70.71,70.71 -100,0";
    QTest::newRow("three-point arc the other way round")
        << QByteArray("IN;SP1;PA100,0;PD;AT0,-100,-100,0,90;") << "1:100,0 0,-100 -100,0";
    QTest::newRow("three points in a line") << QByteArray("IN;SP1;PD;AT5,0,10,0;") << "1:0,0 10,0";
    // 100 -> 200 = 3,8 in base 64 (G, 191+3); 200 -> 400 (O, 191+6);
    // 50 -> 100 (c, 191+1); -25 -> 51 (191+51).
    QTest::newRow("PE: a pen-up absolute move, then a relative line")
        << QByteArray("IN;SP1;PE<=G\xc2O\xc5"
                      "c\xc0\xf2;")
        << "1:100,200 150,175";
    // The same numbers with 32 as the base: 200 = 6 * 32 + 8, low digit first, is G (63 + 8) and
    // then e (95 + 6). A last digit starts at 95 here and not at 191, which keeps the data within
    // seven bits.
    QTest::newRow("PE in base 32") << QByteArray("IN;SP1;PE7<=GeOkCbR`;") << "1:100,200 150,175";
    // The colon's value 4 halves to pen 2, and the value 2 after > halves to one fraction bit.
    // Coordinates are then sent doubled: O\xc5 is 400, halved to 200 as a signed number and again
    // to 100 by the fraction bit. The literal is split because a d straight after \xc2 would be
    // read as part of the hex escape.
    QTest::newRow("PE with a fraction bit and a pen")
        << QByteArray("IN;PE:\xc3>\xc1<=O\xc5_\xcbG\xc2"
                      "d\xc0;")
        << "2:100,200 150,175";
    QTest::newRow("PE draws from the pen, blanks and line ends ignored")
        << QByteArray("IN;SP1;PA10,10;PE\r\n\xc7 \xc7;") << "1:10,10 14,14";
    QTest::newRow("PE in user units")
        << QByteArray("IN;IP0,0,1000,1000;SC0,10,0,10;SP1;PE\xc1\xc1;") << "1:0,0 100,100";
    // A 0.4 by 0.8 cm character is 160 by 320 units, so a grid step is 40 both ways. Moves are
    // relative and begin with the pen up until 99 lowers it: 4,7 goes to 160,280 undrawn. The next
    // cell starts 1.5 * 160 = 240 on.
    QTest::newRow("UC: a character in a 4 x 8 grid, then the next cell")
        << QByteArray("IN;SP1;SI0.4,0.8;UC4,7,99,0,1,-4,0;PD300,0;")
        << "1:160,280 160,320 0,320 | 1:240,0 300,0";
    QTest::newRow("UC with the pen lifted in the middle")
        << QByteArray("IN;SP1;SI0.4,0.8;UC99,4,0,-99,0,8,99,-4,0;")
        << "1:0,0 160,0 | 1:160,320 0,320";
    // SL takes the tangent of the slant, so with 1 a point 320 high shifts 320 to the right.
    QTest::newRow("SL leans a user-defined character")
        << QByteArray("IN;SP1;SI0.4,0.8;SL1;UC99,0,8;") << "1:0,0 320,320";
    // The P1-P2 diagonal is 5000 (3000 by 4000), and 10 % of it makes the pattern 500 long. In the
    // next row the third parameter 1 selects millimetres instead: 5 * 40 = 200.
    QTest::newRow("UL: a line type of one's own")
        << QByteArray("IN;IP0,0,3000,4000;UL2,50,10,30,10;LT2,10;SP1;PD100,0;")
        << "1L100/500:0,0 100,0";
    QTest::newRow("LT in millimetres")
        << QByteArray("IN;LT2,5,1;SP1;PD100,0;") << "1L2/200:0,0 100,0";
    // Both axes take the smaller scale, 1000 / 10 = 100 per unit. The drawing is then 1000 wide in
    // a window of 2000, and half of the spare width, 500, goes to the left.
    QTest::newRow("SC isotropic, centred")
        << QByteArray("IN;IP0,0,2000,1000;SC0,10,0,10,1;SP1;PA0,0;PD10,10;") << "1:500,0 1500,1000";
    // With type 2 the second and fourth numbers are plotter units per user unit, not upper limits,
    // so 1,1 is P1 plus 5,2 wherever P2 lies.
    QTest::newRow("SC by factors")
        << QByteArray("IN;IP100,100,200,200;SC0,5,0,2,2;SP1;PA0,0;PD1,1;") << "1:100,100 105,102";
    QTest::newRow("IR in percent of the paper")
        << QByteArray("IN;IR0,0,100,100;SC0,1,0,1;SP1;PA0,0;PD1,1;") << "1:0,0 10900,7650";
    // Without NP, pen 10 would wrap round to 2.
    QTest::newRow("SP past NP's pens keeps its number")
        << QByteArray("IN;NP16;SP10;PD1,1;") << "10:0,0 1,1";
}

void TestHpglInstructions::drawing() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, strokes);
    const Plot whole = Parse(stream);
    QCOMPARE(StrokesText(whole), strokes);
    QCOMPARE(whole.unknownInstructions, 0);
    QCOMPARE(StrokesText(PlotText::ParseByteByByte(stream)), strokes);
}

// IW clips what is drawn after it: each stroke and label keeps its
// window, on the paper (turned with RO); IW alone ends it.
void TestHpglInstructions::windows() {
    const Plot plot = Parse("IN;IW500,500,100,100;SP1;PD1000,1000;LBA\x03IW;PD0,0;"
                            "RO90;IW0,0,100,200;PD5,5;");
    // The corners come in descending order and are stored as minimum and maximum. Under RO90 the
    // second window's corners 0,0 and 100,200 map to 10900,0 and 10700,100, which are sorted
    // again. IW alone adds no entry.
    QCOMPARE(plot.windows.size(), std::size_t(2));
    QCOMPARE(plot.windows[0], (PlotRect{{100, 100}, {500, 500}}));
    QCOMPARE(plot.windows[1], (PlotRect{{10700, 0}, {10900, 100}}));
    QCOMPARE(plot.strokes.size(), std::size_t(3));
    QCOMPARE(plot.strokes[0].window, 0);
    QCOMPARE(plot.labels[0].window, 0);
    // A window of -1 means unclipped. The pen stays down throughout, so it is the change of window
    // that parts the line into strokes.
    QCOMPARE(plot.strokes[1].window, -1);
    QCOMPARE(plot.strokes[2].window, 1);
}

// PW and WU give a pen's width, LA its ends and joins, PT the width of
// hatching, NP, PC and CR the pens' colours, PS the paper.
void TestHpglInstructions::penAttributes() {
    const Plot plot = Parse("IN;PS20000,15000;SP1;PW0.5;LA1,1,2,5;PD10,0;"
                            "WU1;PW1,2;SP2;PD20,0;PW;SP1;PT1;FT3;RR5,5;"
                            "NP16;CR0,100,0,100,0,100;PC10,100,50,0;PC3,1,2,3;PC3;");
    QCOMPARE(plot.hardClipMax, (PlotPoint{20000, 15000}));
    QCOMPARE(plot.p2, (PlotPoint{20000, 15000}));
    QCOMPARE(plot.strokes.size(), std::size_t(3));
    // Widths are kept in plotter units, 40 to the millimetre: PW0.5 gives 20, and PT1 below gives
    // a hatching width of 40.
    QCOMPARE(plot.strokes[0].width, 20.0);
    QCOMPARE(plot.strokes[0].cap, PlotCap::Butt);
    QCOMPARE(plot.strokes[0].join, PlotJoin::Bevel);
    // WU1 makes widths a percentage of the P1-P2 diagonal. PS has moved P2, so that is 25000
    // (20000 by 15000), and 1 % is 250.
    QCOMPARE(PlotText::Number(plot.strokes[1].width), QString("250"));
    QCOMPARE(plot.strokes[2].width, 0.0);
    QCOMPARE(plot.strokes[2].fill.lineWidth, 40.0);
    // The size test comes first so that index 10 is not read past the end; a failed QVERIFY leaves
    // the function, which guards the reads below as well.
    QVERIFY(plot.penColourDefined.size() > 10 && plot.penColourDefined[10]);
    // CR sets the range of each component to 0..100, so 50 scales to 127.5 and rounds to 128. PC
    // with a pen number alone, as for pen 3, takes its colour back.
    QCOMPARE(plot.penColours[10], (PlotColour{255, 128, 0}));
    QVERIFY(!plot.penColourDefined[3]);
}

// Slant, symbols and the character sets: a character the font lacks is a
// box and is counted.
void TestHpglInstructions::labels_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("missing");

    const QString box = QString(QChar(kBoxGlyph));
    QTest::newRow("standard set") << QByteArray("LB[A]\x03") << QStringList{"[A]"} << 0;
    QTest::newRow("CS 33, German")
        << QByteArray("CS33;LB[A}~\x03") << QStringList{box + "A" + box + box} << 3;
    QTest::newRow("SO and SI switch to the alternate set and back")
        << QByteArray("CA33;LBA\x0e[\x0f[\x03") << QStringList{"A" + box + "["} << 1;
    QTest::newRow("SA and SS") << QByteArray("CA35;SA;LB#\x03SS;LB#\x03") << QStringList{box, "#"}
                               << 1;
    QTest::newRow("Roman extensions hold no ASCII letter")
        << QByteArray("CS7;LBA B\x03") << QStringList{box + " " + box} << 2;
    QTest::newRow("a place another ASCII character fills")
        << QByteArray("CS39;LB~\x03") << QStringList{"|"} << 0;
    QTest::newRow("a set the plotter does not have is passed over")
        << QByteArray("CS5;LB[\x03") << QStringList{"["} << 0;
    // One byte above 127 makes one box. The literal is split so that C is not taken as a further
    // digit of the hex escape.
    QTest::newRow("eight-bit characters") << QByteArray("LB5\xb0"
                                                        "C\x03")
                                          << QStringList{"5" + box + "C"} << 1;
    QTest::newRow("symbol mode marks each point")
        << QByteArray("SM*;PA1000,1000,2000,1000;SM;PA3000,1000;") << QStringList{"*", "*"} << 0;
}

void TestHpglInstructions::labels() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, texts);
    QFETCH(int, missing);
    const Plot plot = Parse(stream);
    QStringList got;
    // Latin-1 turns each byte into one character, so the box code compares equal to the box string
    // in the table; a UTF-8 conversion could not be relied on for a byte above 127.
    for (const PlotLabel& label : plot.labels)
        got << QString::fromLatin1(label.text.data(), qsizetype(label.text.size()));
    QCOMPARE(got, texts);
    QCOMPARE(plot.missingGlyphs, missing);
    QCOMPARE(plot.unknownInstructions, 0);
}

void TestHpglInstructions::plotterAnswers_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("answers");

    QTest::newRow("options and window") << QByteArray("OO;IW10,20,300,400;OW;IW;OW;")
                                        << "0,1,0,0,1,0,0,0|10,20,300,400|0,0,10900,7650";
    // OA answers in the turned coordinates. After RO alone the same spot on the paper reads 10900
    // - 200, 100, and the hard clip limits trade places while turned.
    QTest::newRow("turned a quarter, the paper's axes swap")
        << QByteArray("RO90;OH;PA100,200;OA;RO;OA") << "0,0,7650,10900|100,200,0|10700,100,0";
    QTest::newRow("plot size") << QByteArray("PS20000,15000;OH;OP")
                               << "0,0,20000,15000|0,0,20000,15000";
}

void TestHpglInstructions::plotterAnswers() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, answers);
    QStringList got;
    // The callback gets the plotter's state as it stood at each query, so one stream can show a
    // value before and after a change. Answers hold commas themselves, hence the bar between them.
    ParseHpgl(TestSupport::Span(stream), [&](const PlotterQueryEvent& event) {
        got << QString::fromStdString(PlotterAnswer(event.query, event.state));
    });
    QCOMPARE(got.join('|'), answers);
}

// A plot cut into pieces (a capture buffer filled up) goes on in the next
// piece: the pen, the scaling, the line being drawn and the label being
// written carry over; each piece holds what was drawn in it.
void TestHpglInstructions::continuesAcrossACut() {
    HpglParser parser;
    std::vector<Plot> pieces;
    // The first cut falls inside PD's parameter list and the second inside a label's text, so both
    // an unfinished instruction and an unfinished string have to survive ClearDrawing.
    for (const QByteArray& piece : {QByteArray("IN;IP0,0,1000,1000;SC0,10,0,10;SP2;PA0,0;PD1,0,"),
                                    QByteArray("1,1;PU;LBAB"), QByteArray("C\x03")}) {
        parser.Feed(TestSupport::Span(piece));
        // The copy must be taken before ClearDrawing empties the drawing, and before Finish, which
        // would otherwise act on an unfinished instruction.
        pieces.push_back(parser.Current());
        parser.ClearDrawing();
    }
    parser.Finish();
    QCOMPARE(StrokesText(pieces[0]), QString("2:0,0 100,0"));
    // The continued line repeats the last point of the piece before, 100,0, so the two pieces join
    // without a gap.
    QCOMPARE(StrokesText(pieces[1]), QString("2:100,0 100,100"));
    QVERIFY(pieces[1].labels.empty());
    QCOMPARE(pieces[2].labels.size(), std::size_t(1));
    QCOMPARE(pieces[2].labels[0].text, std::string("ABC"));
    QCOMPARE(pieces[2].labels[0].start, (PlotPoint{100, 100}));
}

// A plot ends just past a PG that follows drawing, or where an IN that
// follows drawing begins; with nothing drawn, neither ends one.
void TestHpglInstructions::pageEnds() {
    const QByteArray stream = "IN;IN;PG;SP1;PD10,10;PG;PD5,5;IN;SP1;PD1,1;IN;PG";
    std::vector<std::size_t> ends;
    HpglParser parser({}, [&](std::size_t offset) { ends.push_back(offset); });
    parser.Feed(TestSupport::Span(stream));
    parser.Finish();
    // The opening IN, IN and PG end nothing. 24 is just past the first PG's semicolon after
    // PD10,10, while 30 and 43 are the first letters of an IN, which belongs to the next plot. The
    // last PG follows an IN with nothing drawn since.
    QCOMPARE(ends, (std::vector<std::size_t>{24, 30, 43}));
}

QTEST_APPLESS_MAIN(TestHpglInstructions)
#include "test_hpgl_instructions.moc"
