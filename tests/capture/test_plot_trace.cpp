// Trace data from plots: the graticule found by its grid lines or ticks
// (dotted, framed, lines rounded to the instrument's units), traces told
// from grid lines and joined across pen lifts, the scale read from the
// label forms spectrum analysers print, the marker read-out, the CSV; and
// the real plot among the samples.

#include <QTest>
#include <cmath>

#include "capture/plot_trace.h"
#include "plot_text.h"
#include "support/test_support.h"

namespace {

// A spectrum analyser's screen: a frame and grid of 10 x 8 divisions of
// 800 x 750 units from (1000,1000), a peak of 60 dB over a -70 dB floor at
// the centre in pen 2, and labels as the given lines.
QByteArray AnalyserPlot(const QStringList& labels, const QByteArray& grid = {}) {
    QByteArray out = "IN;SP1;PU1000,1000;PD1000,7000,9000,7000,9000,1000,1000,1000;PU;";
    // A null array asks for the full grid; one that is passed in, even with few or uneven lines,
    // replaces it completely. The test is for null, not for empty, so an empty but non-null array
    // gives a frame with no grid at all.
    if (grid.isNull()) {
        // Only the inner lines are drawn: nine verticals and seven horizontals, since the frame
        // already gives the outer two each way.
        for (int i = 1; i < 10; ++i)
            out += QString("PU%1,1000;PD%1,7000;").arg(1000 + i * 800).toLatin1();
        for (int i = 1; i < 8; ++i)
            out += QString("PU1000,%1;PD9000,%1;").arg(1000 + i * 750).toLatin1();
    } else {
        out += grid;
    }
    // The first point is put exactly on the floor: 70 dB below the top edge is 7 divisions of 750
    // units, so y = 7000 - 5250 = 1750. The PD left open here takes all the points that follow as
    // its parameters.
    out += "PU;SP2;PA1000,1750;PD";
    // Together with the starting point this makes 401 points, 20 units apart, and the point at
    // index i is the one drawn for i. At i = 200, d is 0 and the level is -70 + 60 = -10 dB, so
    // the peak stands at x = 5000, y = 7000 - 750 = 6250.
    for (int i = 1; i <= 400; ++i) {
        const double d = (i - 200) / 10.0;
        const double db = -70 + 60 / (1 + d * d);
        out += QString("%1,%2%3")
                   .arg(1000 + i * 20)
                   .arg(7000 + db / 10 * 750, 0, 'f', 1)
                   .arg(i < 400 ? "," : ";")
                   .toLatin1();
    }
    // The pen is lifted and changed back before the labels, so nothing after the trace is drawn in
    // its pen.
    out += "PU;SP1;SI.19,.27;";
    // Each label has its own baseline, 200 units above the one before and clear of the frame's top
    // at 7000, and ends with the ETX character that closes an LB instruction.
    for (int i = 0; i < labels.size(); ++i)
        out += QString("PU1000,%1;LB%2\x03").arg(7200 + 200 * i).arg(labels[i]).toLatin1();
    return out;
}

} // namespace

// Qt Test calls each slot by itself and fills its table first from the slot of the same name
// ending in _data, so the two must keep matching names and column types.
class TestPlotTrace : public QObject {
    Q_OBJECT

private slots:
    void graticules_data();
    void graticules();
    void scales_data();
    void scales();
    void markers_data();
    void markers();
    void spectrum();
    void csvWithoutScale();
    void csvOfSeveralPlots();
    void traceJoinedAcrossPenLifts();
    void realPlot();
    void manyLinesAndLabels();
};

void TestPlotTrace::graticules_data() {
    QTest::addColumn<QByteArray>("grid");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");

    // The null array makes AnalyserPlot draw its own full grid.
    QTest::newRow("grid lines") << QByteArray() << 10 << 8;
    QByteArray dotted;
    // Each vertical is 60 strokes of 10 units with gaps of 90, the last ending at 6910, so the
    // line has to be put together from its pieces and falls a little short of the frame's top.
    for (int i = 1; i < 10; ++i)
        for (int y = 1000; y < 7000; y += 100)
            dotted += QString("PU%1,%2;PD%1,%3;").arg(1000 + i * 800).arg(y).arg(y + 10).toLatin1();
    // The horizontals are single strokes in a dashed line type; the LT without parameters goes
    // back to solid lines for whatever is drawn next.
    for (int i = 1; i < 8; ++i)
        dotted += QString("LT1,1;PU1000,%1;PD9000,%1;LT;").arg(1000 + i * 750).toLatin1();
    QTest::newRow("dotted and short-dashed lines") << dotted << 10 << 8;
    QByteArray ticks;
    // Four ticks 1600 units apart split the width of 8000 into 5 columns, and three ticks 1500
    // apart split the height of 6000 into 4 rows. The bottom ticks are ordinary strokes of 100
    // units, the left ones come from the YT instruction.
    for (int i = 1; i < 5; ++i)
        ticks += QString("PU%1,1000;PD%1,1100;").arg(1000 + i * 1600).toLatin1();
    for (int i = 1; i < 4; ++i)
        ticks += QString("PU1000,%1;YT;").arg(1000 + i * 1500).toLatin1();
    QTest::newRow("ticks on the frame's edges") << ticks << 5 << 4;
    QByteArray rounded;
    // Exact tenths would be 1800, 2600, 3400 and so on; four of these lines are 10 units off,
    // which makes the steps 790 to 810 instead of 800.
    for (const int x : {1800, 2610, 3400, 4190, 5000, 5810, 6600, 7400, 8210})
        rounded += QString("PU%1,1000;PD%1,7000;").arg(x).toLatin1();
    for (int i = 1; i < 8; ++i)
        rounded += QString("PU1000,%1;PD9000,%1;").arg(1000 + i * 750).toLatin1();
    QTest::newRow("lines rounded to the instrument's units") << rounded << 10 << 8;
    QByteArray uneven;
    // With the frame's edges the steps are 800, 1200, 2000 and 4000 units, so no single division
    // fits them; the expected 0 by 0 stands for no graticule.
    for (const int x : {1800, 3000, 5000})
        uneven += QString("PU%1,1000;PD%1,7000;").arg(x).toLatin1();
    QTest::newRow("lines at unequal steps divide nothing") << uneven << 0 << 0;
}

void TestPlotTrace::graticules() {
    QFETCH(QByteArray, grid);
    QFETCH(int, columns);
    QFETCH(int, rows);
    const PlotTraces traces = ExtractTraces(PlotText::Parse(AnalyserPlot({}, grid)));
    QCOMPARE(traces.graticule ? traces.graticule->columns : 0, columns);
    QCOMPARE(traces.graticule ? traces.graticule->rows : 0, rows);
    // Without a graticule there is no box to look at, and reading it would dereference an empty
    // optional.
    if (columns == 0)
        return;
    QCOMPARE(traces.graticule->box, (PlotRect{{1000, 1000}, {9000, 7000}}));
    QCOMPARE(traces.traces.size(), std::size_t(1));
    // The starting point and the 400 points after it, none lost or merged.
    QCOMPARE(traces.traces[0].size(), std::size_t(401));
}

void TestPlotTrace::scales_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("startHz");
    QTest::addColumn<double>("stopHz");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("perDivision");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("source");

    QTest::newRow("HP, one label each")
        << QStringList{"REF .0 DBM  ATTEN 10 DB  10 DB/", "CENTER 1.500 GHZ", "SPAN 200.0 MHZ"}
        << 1.4e9 << 1.6e9 << 0.0 << 10.0 << "dBm"
        << "x from CENTER 1.500 GHZ SPAN 200.0 MHZ; y from REF .0 DBM 10 DB/";
    QTest::newRow("Advantest, on one line")
        << QStringList{"RL 0dBm 10dB/", "CENTER 460.000kHz SPAN 1.000kHz"} << 459500.0 << 460500.0
        << 0.0 << 10.0 << "dBm"
        << "x from CENTER 460.000kHz SPAN 1.000kHz; y from RL 0dBm 10dB/";
    QTest::newRow("start and stop, digits in groups")
        << QStringList{"START 0.300 000 MHz", "STOP 3 000.000 000 MHz", "REF LVL -10.0dBm",
                       "5 dB/DIV"}
        << 300000.0 << 3e9 << -10.0 << 5.0 << "dBm"
        << "x from START 0.300 000 MHz STOP 3 000.000 000 MHz; y from REF LVL -10.0dBm 5 dB/";
    QTest::newRow("Rohde & Schwarz, dB microvolt")
        << QStringList{"Ref 107.0 dBuV", "Center 1 GHz", "Span 10 MHz", "10 dB/"} << 995e6 << 1005e6
        << 107.0 << 10.0 << "dBuV"
        << "x from Center 1 GHz Span 10 MHz; y from Ref 107.0 dBuV 10 dB/";
    QTest::newRow("dB millivolt, start and stop on one line")
        << QStringList{"START 100 kHz  STOP 1.0000 GHz", "REF 60.0 dBmV  2 dB/"} << 1e5 << 1e9
        << 60.0 << 2.0 << "dBmV"
        << "x from START 100 kHz STOP 1.0000 GHz; y from REF 60.0 dBmV 2 dB/";
    // Neither key is followed directly by a value, so nothing is read: the numbers stay unset, the
    // unit stays at dBm and the source is empty.
    QTest::newRow("words that look like keys")
        << QStringList{"START COND AUTO", "Ref Imped 600"} << 0.0 << 0.0 << 0.0 << 0.0 << "dBm"
        << "";
}

void TestPlotTrace::scales() {
    QFETCH(QStringList, lines);
    QFETCH(double, startHz);
    QFETCH(double, stopHz);
    QFETCH(double, reference);
    QFETCH(double, perDivision);
    QFETCH(QString, unit);
    QFETCH(QString, source);
    std::vector<std::string> text;
    for (const QString& line : lines)
        text.push_back(line.toStdString());
    const TraceScale scale = ReadTraceScale(text);
    // An unset value compares as 0, the same as a reference level of 0 dBm; the source text
    // compared at the end is what tells the two apart.
    QCOMPARE(scale.startHz.value_or(0), startHz);
    QCOMPARE(scale.stopHz.value_or(0), stopHz);
    QCOMPARE(scale.referenceLevel.value_or(0), reference);
    QCOMPARE(scale.levelPerDivision.value_or(0), perDivision);
    QCOMPARE(QString::fromStdString(scale.levelUnit), unit);
    const QString got =
        scale.HasX() || scale.HasY()
            ? QString::fromStdString("x from " + scale.xSource + "; y from " + scale.ySource)
            : QString();
    QCOMPARE(got, source);
}

void TestPlotTrace::markers_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("frequency");

    QTest::newRow("level first") << "MKR -20.83dBm 460.000kHz" << -20.83 << 460000.0;
    QTest::newRow("frequency first") << "MKR 1.500 GHZ  -23.4 DBM" << -23.4 << 1.5e9;
    // No marker is expected here; the zeros match what the test puts in place of a missing one.
    QTest::newRow("no read-out") << "MKR ON" << 0.0 << 0.0;
}

void TestPlotTrace::markers() {
    QFETCH(QString, line);
    QFETCH(double, level);
    QFETCH(double, frequency);
    const std::optional<TraceMarker> marker = ReadTraceMarker({line.toStdString()});
    QCOMPARE(marker ? marker->level : 0, level);
    QCOMPARE(marker ? marker->frequencyHz : 0, frequency);
}

// The peak comes out at its frequency and level, the marker read-out
// agrees with the trace, and the CSV says where its scale came from.
void TestPlotTrace::spectrum() {
    const PlotTraces traces = ExtractTraces(PlotText::Parse(AnalyserPlot(
        {"CENTER 1.500 GHZ", "SPAN 200.0 MHZ", "REF .0 DBM  10 DB/", "MKR -10.00dBm 1.5000 GHz"})));
    QCOMPARE(traces.traces.size(), std::size_t(1));
    const std::vector<TracePoint>& trace = traces.traces[0];
    // Index 200 is the middle of the 401 points, where the peak was drawn: 5 of 10 divisions
    // across, so 1.4 GHz + 5 x 20 MHz = 1.5 GHz.
    const TracePoint peak = trace[200];
    QCOMPARE(*TraceFrequency(traces, peak), 1.5e9);
    // The reference level belongs to the top edge: y = 6250 is one division below it, so 0 - 10 =
    // -10 dBm.
    QVERIFY(std::abs(*TraceLevel(traces, peak) - -10.0) < 0.01);
    QVERIFY(std::abs(*TraceLevel(traces, trace[0]) - -70) < 0.01);
    QVERIFY(traces.marker);
    QCOMPARE(traces.marker->frequencyHz, 1.5e9);
    QVERIFY(std::abs(*TraceLevel(traces, peak) - traces.marker->level) < 0.5);

    const QStringList csv = QString::fromStdString(TracesCsv(traces)).split('\n');
    QCOMPARE(csv[0], "# x from CENTER 1.500 GHZ SPAN 200.0 MHZ; y from REF .0 DBM 10 DB/");
    QCOMPARE(csv[1], "trace,x_div,y_div,frequency_Hz,level_dBm");
    // Divisions count from the lower left corner: (1750 - 1000) / 750 = 1 up, which is 7 below the
    // reference, so -70 dBm.
    QCOMPARE(csv[2], "1,0.0000,1.0000,1400000000.0,-70.000");
    QCOMPARE(csv[202], "1,5.0000,7.0000,1500000000.0,-10.000");
    // The scale line, the column names, 401 points, and the empty piece that split leaves after
    // the last line end.
    QCOMPARE(csv.size(), 1 + 1 + 401 + 1);
}

void TestPlotTrace::csvWithoutScale() {
    const PlotTraces traces = ExtractTraces(PlotText::Parse(AnalyserPlot({"TRACE A"})));
    const QStringList csv = QString::fromStdString(TracesCsv(traces)).split('\n');
    QCOMPARE(csv[0], "# no scale in the plot's labels: x and y in graticule divisions only");
    QCOMPARE(csv[1], "trace,x_div,y_div");
    QCOMPARE(csv[2], "1,0.0000,1.0000");

    // With no graticule the CSV still has its column names, so a reader finds the same shape with
    // no rows.
    const PlotTraces none = ExtractTraces(PlotText::Parse("IN;SP1;PD100,100;"));
    QVERIFY(!none.graticule);
    QCOMPARE(QString::fromStdString(TracesCsv(none)),
             "# no graticule in the plot: no traces\ntrace,x_div,y_div\n");
}

// Plots with and without a scale, and in another level unit, share one
// header; each plot's columns are filled where it has values, and its
// traces are numbered on from the last plot's.
void TestPlotTrace::csvOfSeveralPlots() {
    const auto traces = [](const QStringList& labels) {
        return ExtractTraces(PlotText::Parse(AnalyserPlot(labels)));
    };
    // One plot for each case: both scales, none, a level only and in another unit, and no
    // graticule at all. The last has no trace and so takes no number.
    const std::vector<NamedTraces> plots{
        {"a.hpgl", traces({"START 1 MHZ", "STOP 2 MHZ", "RL 0dBm", "10 DB/"})},
        {"b.hpgl", traces({"TRACE A"})},
        {"c.hpgl", traces({"REF 97.0 dBuV", "10 dB/"})},
        {"d.hpgl", ExtractTraces(PlotText::Parse("IN;SP1;PD100,100;"))},
    };
    const QStringList csv = QString::fromStdString(TracesCsv(plots)).split('\n');
    QCOMPARE(
        csv.mid(0, 5),
        (QStringList{"# a.hpgl (trace 1): x from START 1 MHZ STOP 2 MHZ; y from RL 0dBm 10 DB/",
                     "# b.hpgl (trace 2): no scale in the plot's labels: x and y in "
                     "graticule divisions only",
                     "# c.hpgl (trace 3): no frequency scale in the plot's labels; y from "
                     "REF 97.0 dBuV 10 dB/",
                     "# d.hpgl: no graticule in the plot: no traces",
                     "trace,x_div,y_div,frequency_Hz,level_dBm,level_dBuV"}));
    // Every row has all six columns; the comma at the end is the empty dBuV column. The second
    // plot's first row comes 401 rows later, the third's 802.
    QCOMPARE(csv[5], "1,0.0000,1.0000,1000000.0,-70.000,");
    QCOMPARE(csv[5 + 401], "2,0.0000,1.0000,,,");
    // The floor is 7 divisions of 10 dB below the reference: 97 - 70 = 27 dBuV, with the frequency
    // and dBm columns empty.
    QCOMPARE(csv[5 + 802], "3,0.0000,1.0000,,,27.000");
    QCOMPARE(csv.size(), 5 + 3 * 401 + 1);
}

// A trace drawn in pieces, the pen lifted between them, is one trace; a
// line that turns back in x is a trace up to where it turns (what runs
// back is none); a line too short is none.
void TestPlotTrace::traceJoinedAcrossPenLifts() {
    QByteArray grid;
    for (int i = 1; i < 10; ++i)
        grid += QString("PU%1,1000;PD%1,7000;").arg(1000 + i * 800).toLatin1();
    for (int i = 1; i < 8; ++i)
        grid += QString("PU1000,%1;PD9000,%1;").arg(1000 + i * 750).toLatin1();
    QByteArray stream = AnalyserPlot({}, grid);
    stream += "SP3;";
    // Each piece starts exactly where the last one ended, so 100 pieces of two points share 99 of
    // them and leave 101.
    for (int i = 0; i < 100; ++i)
        stream += QString("PU%1,%2;PD%3,%4;")
                      .arg(1000 + i * 40)
                      .arg(2000 + (i % 7) * 10)
                      .arg(1000 + (i + 1) * 40)
                      .arg(2000 + ((i + 1) % 7) * 10)
                      .toLatin1();
    // The line runs right from x = 5000 to 6180, reaches 6200 as the first point of the second
    // loop, then runs back to 5020. The closing pair 6100,3600 ends the parameter list without a
    // comma.
    stream += "SP4;PU5000,3000;PD";
    for (int i = 0; i < 60; ++i)
        stream += QString("%1,%2,").arg(5000 + i * 20).arg(3000 + i % 3).toLatin1();
    for (int i = 0; i < 60; ++i)
        stream += QString("%1,%2,").arg(6200 - i * 20).arg(3500 + i % 3).toLatin1();
    stream += "6100,3600;PU;SP5;PA2000,2000;PD2100,2050,2200,2000;";
    const PlotTraces traces = ExtractTraces(PlotText::Parse(stream));
    // The analyser's own trace comes first, then those of pens 3 and 4; the 200 units drawn with
    // pen 5 are too short to count.
    QCOMPARE(traces.traces.size(), std::size_t(3));
    QCOMPARE(traces.traces[1].size(), std::size_t(101));
    // The pen-down position, the 60 points running right, whose first repeats that position, and
    // the turning point at 6200.
    QCOMPARE(traces.traces[2].size(), std::size_t(62));
}

// The Rohde & Schwarz analyser's plot: a framed grid of dotted lines
// rounded to its units, one trace, and no scale in a form read here.
void TestPlotTrace::realPlot() {
    const QByteArray sample = TestSupport::ReadSample("rs_audio_analyzer_plot.hpgl");
    if (sample.isEmpty())
        QSKIP("the sample print-outs are not there");
    const PlotTraces traces = ExtractTraces(PlotText::Parse(sample));
    QVERIFY(traces.graticule);
    QCOMPARE(traces.graticule->columns, 11);
    QCOMPARE(traces.graticule->rows, 11);
    QCOMPARE(traces.traces.size(), std::size_t(1));
    QVERIFY(traces.traces[0].size() > 1000);
    QVERIFY(!traces.scale.HasX() && !traces.scale.HasY());
}

// A plot of 100,000 long lines each way, every one of its own span, and
// 100,000 labels on one baseline: the graticule is still found among the
// longest lines, and the labels make lines of printed length.
void TestPlotTrace::manyLinesAndLabels() {
    Plot plot = PlotText::Parse(AnalyserPlot({"CENTER 1.500 GHZ", "SPAN 200.0 MHZ"}));
    // The lines go straight into the parsed plot. The remainder of i by 300 sets where a line
    // starts and the quotient its length, so no two spans are alike; the longest is 600 + 333 x 13
    // = 4929 units, shorter than the frame's 6000 and 8000. They lie above and to the right of the
    // frame.
    for (int i = 0; i < 100'000; ++i) {
        const double from = (i % 300) * 13.0, to = from + 600 + (i / 300) * 13.0;
        PlotStroke h, v;
        h.points = {{from, 8000.0 + i * 4}, {to, 8000.0 + i * 4}};
        v.points = {{10000.0 + i * 4, from}, {10000.0 + i * 4, to}};
        plot.strokes.push_back(std::move(h));
        plot.strokes.push_back(std::move(v));
        PlotLabel label;
        label.text = "LEVEL";
        label.start = {i * 100.0, 50};
        label.charWidth = 50;
        label.charHeight = 70;
        label.advance = 20;
        plot.labels.push_back(label);
    }
    const PlotTraces traces = ExtractTraces(plot);
    QVERIFY(traces.graticule);
    QCOMPARE(traces.graticule->columns, 10);
    QCOMPARE(traces.graticule->rows, 8);
    QCOMPARE(traces.traces.size(), std::size_t(1));
    QVERIFY(traces.scale.HasX());
    // Joined without a limit, the 100,000 labels would make one line of at least 500,000
    // characters. The 5 is the length of one "LEVEL".
    for (const std::string& line : PlotLabelLines(plot))
        QVERIFY(line.size() <= kMaxLabelLength + 5);
}

QTEST_APPLESS_MAIN(TestPlotTrace)
#include "test_plot_trace.moc"
