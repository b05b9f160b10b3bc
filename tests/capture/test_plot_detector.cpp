// Which streams are plots, and where a plot begins: the chain of known
// instructions, what may stand before it, labels and comments in it, and
// raster sequences inside and outside labels; the same answers as the
// bytes arrive a few at a time; every real print-out read as what it is.

#include <QDir>
#include <QTest>

#include "capture/plot_detector.h"
#include "plot_text.h"
#include "support/test_support.h"

using TestSupport::Span;

class TestPlotDetector : public QObject {
    Q_OBJECT

private slots:
    void plotStreams_data();
    void plotStreams();
    void piecesAgree_data() { plotStreams_data(); }
    void piecesAgree();
    void drawnFromTheFirstInstruction_data();
    void drawnFromTheFirstInstruction();
    void samples();
};

void TestPlotDetector::plotStreams_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("start"); // -1: not a plot

    const QByteArray plot = "IN;SP1;PD1,1;";
    QTest::newRow("plot from its first byte") << plot << 0;
    QTest::newRow("no separators") << QByteArray("INSP1PA0,0") << 0;
    QTest::newRow("line ends and blanks") << QByteArray("IN\r\nSP 1 \nPA 0 0") << 0;
    QTest::newRow("after an identity answer") << ("HP8563E,004,007\r\n" + plot) << 17;
    QTest::newRow("after a byte count") << ("12345\n" + plot) << 6;
    QTest::newRow("after the plotter's device control")
        << ("\x1b.(;\x1b.I81;;17:\x1b.N;19:" + plot) << 21;
    QTest::newRow("a label in the run") << QByteArray("SP1;LBHI; there\x03PU0,0;") << 0;
    QTest::newRow("a label with DT's terminator") << QByteArray("DT@;LBHI\x03@PU0,0;") << 0;
    QTest::newRow("two instructions are not enough") << QByteArray("IN;SP1;") << -1;
    QTest::newRow("lower case is not taken") << QByteArray("in;sp1;pd1,1;") << -1;
    QTest::newRow("an unknown instruction ended by ';' joins the chain")
        << QByteArray("IN;XX;SP1;PD1,1;") << 0;
    QTest::newRow("every run broken by an unknown instruction")
        << QByteArray("IN;ZZ1;SP1;ZZ2;PD1,1;ZZ3;PU;") << 0;
    QTest::newRow("instructions that draw nothing")
        << QByteArray("IN;VS10;IM223;SP2;PA1000,1000;PD9000,7000;PU;") << 0;
    QTest::newRow("opens with a comment")
        << QByteArray("CO Concentric circles;PU 500,500;CI50,1;PW0.4;") << 0;
    QTest::newRow("opens with a quoted comment")
        << QByteArray("CO \"circles; two\";PU500,500;CI50;") << 0;
    QTest::newRow("hatched fill") << QByteArray("IN;SP1;FT3,200,30;RA0,0,4000,4000;") << 0;
    QTest::newRow("opens with a label") << ("LB" + QByteArray(900, 'x') + "\x03SP1;PU;") << 0;
    QTest::newRow("a long label after the first instruction")
        << ("SP1;LB" + QByteArray(2000, 'x') + "\x03PU;") << 0;
    QTest::newRow("an opening label with no terminator near")
        << ("LB" + QByteArray(2000, 'x') + "\x03SP1;PU;") << -1;
    QTest::newRow("a raster row inside a label") << QByteArray("IN;SP1;LBA\x1b*b3WB\x03PU;") << 0;
    QTest::newRow("encoded polyline") << QByteArray("IN;SP1;PE<=G\xc2O\xc5;") << 0;
    QTest::newRow("raster start before") << ("\x1b*r1A" + plot) << -1;
    QTest::newRow("raster row after, combined parameters") << (plot + "\x1b*b0m2W\x01\x02") << -1;
    QTest::newRow("other escapes are no raster") << ("\x1b"
                                                     "E\x1b*b2M" +
                                                     plot)
                                                 << 7;
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("text") << QByteArray("PASS: CAL OK, SPAN 10 MHz\r\n") << -1;
}

void TestPlotDetector::plotStreams() {
    QFETCH(QByteArray, stream);
    QFETCH(int, start);
    const auto found = FindPlotStart(Span(stream));
    QCOMPARE(found ? int(*found) : -1, start);
}

// Bytes arriving one at a time give the same verdict, and a plot is known
// as soon as its third instruction comes.
void TestPlotDetector::piecesAgree() {
    QFETCH(QByteArray, stream);
    QFETCH(int, start);
    PlotDetector detector;
    PlotDetector::Verdict verdict = PlotDetector::Verdict::Undecided;
    for (qsizetype n = 0; n <= stream.size(); ++n)
        verdict = detector.Scan(Span(stream.first(n)));
    verdict = detector.Finish(Span(stream));
    QCOMPARE(verdict == PlotDetector::Verdict::Plot ? int(detector.Start()) : -1, start);
}

// What the detector passes over is no part of the plot, and what it keeps
// is drawn: nothing before the chain is lost.
void TestPlotDetector::drawnFromTheFirstInstruction_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("strokes");

    QTest::newRow("the pen chosen before an instruction that draws nothing")
        << QByteArray("IN;SP2;VS10;PA1000,1000;PD9000,7000;PU;") << "2:1000,1000 9000,7000";
    QTest::newRow("scaling before an instruction that draws nothing")
        << QByteArray("IN;SC0,100,0,100;VS10;SP2;PA10,10;PD90,70;") << "2:1250,999 9250,5319";
    QTest::newRow("the pen chosen before an unknown instruction")
        << QByteArray("IN;SP3;ZZ;PA0,0;PD5,5;") << "3:0,0 5,5";
}

void TestPlotDetector::drawnFromTheFirstInstruction() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, strokes);
    const auto start = FindPlotStart(Span(stream));
    QVERIFY(start);
    QCOMPARE(PlotText::StrokesText(PlotText::Parse(stream.mid(qsizetype(*start)))), strokes);
}

// Every real print-out is what its name says: the plots are plots, the
// rasters and the other languages are not, with or without plot text
// after them.
void TestPlotDetector::samples() {
    const QString dir = TestSupport::SamplesDir();
    if (dir.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const QStringList names = QDir(dir).entryList(QDir::Files);
    int plots = 0;
    for (const QString& name : names) {
        if (name.startsWith("LICENSE") || name.endsWith(".md"))
            continue;
        const QByteArray sample = TestSupport::ReadSample(name);
        QVERIFY2(!sample.isEmpty(), qPrintable(name));
        const bool plot = name.endsWith(".hpgl");
        plots += plot;
        QVERIFY2(FindPlotStart(Span(sample)).has_value() == plot, qPrintable(name));
        if (!plot && name.endsWith(".pcl"))
            QVERIFY2(!FindPlotStart(Span(sample + "IN;SP1;PD1,1;")), qPrintable(name));
    }
    QVERIFY(plots > 0);
}

QTEST_APPLESS_MAIN(TestPlotDetector)
#include "test_plot_detector.moc"
