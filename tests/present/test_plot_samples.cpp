// Every real plot among the shared samples and every plot of the
// simulator, read by the test's own small reader of the instructions they
// use (PU, PD, PA, PR, SP, SC, IP, IN, DF, LB), must come out of the
// parser as the same segments and labels, and the picture saved from it
// must show ink on every solid segment.

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "capture/hpgl_parser.h"
#include "capture/plot_detector.h"
#include "present/image_export.h"
#include "present/plot_render.h"
#include "support/test_support.h"

namespace {

// One straight pen-down line, with both ends in plotter units after any scaling. Segments are
// compared index by index, so their order matters as much as their ends.
struct Segment {
    int pen;
    PlotPoint a, b;
};

// What ReadPlainly gets from a plot, in stream order. Labels holding nothing but blanks are left
// out.
struct Reading {
    std::vector<Segment> segments;
    QStringList labels;
};

// The instructions plots mostly consist of, read the plain way: two
// capitals, then numbers; LB's text up to ETX.
Reading ReadPlainly(const QByteArray& bytes) {
    Reading reading;
    int pen = 1;
    bool down = false, relative = false, scaled = false;
    PlotPoint pos, p1{250, 279}, p2{10250, 7479};
    double sc[4] = {0, 1, 0, 1};
    // Maps a user coordinate linearly from the SC ranges onto the rectangle p1 to p2. With the
    // default corners and SC 0,100,0,100 the point 50,50 becomes 250 + 50 * 10000 / 100 = 5250 and
    // 279 + 50 * 7200 / 100 = 3879.
    auto toPlotter = [&](double x, double y) {
        if (!scaled)
            return PlotPoint{x, y};
        return PlotPoint{p1.x + (x - sc[0]) * (p2.x - p1.x) / (sc[1] - sc[0]),
                         p1.y + (y - sc[2]) * (p2.y - p1.y) / (sc[3] - sc[2])};
    };
    qsizetype i = 0;
    while (i + 1 < bytes.size()) {
        const char a = bytes[i], b = bytes[i + 1];
        if (!(a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z')) {
            ++i;
            continue;
        }
        const QByteArray name = bytes.mid(i, 2);
        i += 2;
        if (name == "LB") {
            // Without an ETX the label runs to the end of the data. Control characters inside it,
            // such as CR and LF, are dropped.
            const qsizetype end = bytes.indexOf('\x03', i);
            QString text;
            for (qsizetype k = i; k < (end < 0 ? bytes.size() : end); ++k)
                if (bytes[k] >= ' ')
                    text += QChar(bytes[k]);
            if (!text.trimmed().isEmpty())
                reading.labels << text;
            // Stepping past the whole text keeps capitals inside a label from being read as
            // instructions.
            i = end < 0 ? bytes.size() : end + 1;
            continue;
        }
        qsizetype end = i;
        // A semicolon is not in the set, so it ends the numbers, and the outer loop then steps
        // over it.
        while (end < bytes.size() && QByteArray("0123456789+-., \t\r\n").contains(bytes[end]))
            ++end;
        QList<double> n;
        for (const QByteArray& part : bytes.mid(i, end - i)
                                          .replace('\t', ' ')
                                          .replace('\r', ' ')
                                          .replace('\n', ' ')
                                          .replace(',', ' ')
                                          .split(' '))
            if (!part.isEmpty())
                n << part.toDouble();
        i = end;
        // Both end scaling, but only IN also restores the corners, the origin, pen up and absolute
        // moves. The selected pen survives either.
        if (name == "IN" || name == "DF") {
            scaled = false;
            if (name == "IN")
                p1 = {250, 279}, p2 = {10250, 7479}, pos = {}, down = false, relative = false;
        } else if (name == "IP" && n.size() == 4) {
            p1 = {n[0], n[1]}, p2 = {n[2], n[3]};
        } else if (name == "SC") {
            // SC with fewer than four numbers switches scaling off.
            scaled = n.size() >= 4;
            for (int k = 0; k < 4 && scaled; ++k)
                sc[k] = n[k];
        } else if (name == "SP") {
            // SP without a number selects pen 0, which moves but leaves no segments.
            pen = n.isEmpty() ? 0 : int(n[0]);
        } else if (name == "PU" || name == "PD" || name == "PA" || name == "PR") {
            if (name == "PU" || name == "PD")
                down = name == "PD";
            if (name == "PA" || name == "PR")
                relative = name == "PR";
            // Coordinates may follow any of the four, and use the pen and mode state as just
            // updated. Each pair starts where the last ended, so a PD with three pairs gives three
            // segments; an odd last number is ignored.
            for (qsizetype k = 0; k + 1 < n.size(); k += 2) {
                // A relative move is an offset, so it takes only the scale factor and not the
                // origin: with the default corners and SC 0,100,0,100, PR 10,0 moves 1000 units
                // right.
                PlotPoint to =
                    relative
                        ? PlotPoint{pos.x + n[k] * (scaled ? (p2.x - p1.x) / (sc[1] - sc[0]) : 1),
                                    pos.y +
                                        n[k + 1] * (scaled ? (p2.y - p1.y) / (sc[3] - sc[2]) : 1)}
                        : toPlotter(n[k], n[k + 1]);
                if (down && pen > 0)
                    reading.segments.push_back({pen, pos, to});
                // Pen-up moves must update the position too, as the next segment starts from it.
                pos = to;
            }
        }
    }
    return reading;
}

// Flattens the strokes in order: n points give n - 1 segments, and a single point gives none. The
// ink check in plots() relies on this order to find each segment's stroke again.
std::vector<Segment> Segments(const Plot& plot) {
    std::vector<Segment> segments;
    for (const PlotStroke& stroke : plot.strokes)
        for (std::size_t k = 1; k < stroke.points.size(); ++k)
            segments.push_back({stroke.pen, stroke.points[k - 1], stroke.points[k]});
    return segments;
}

// The tolerance, in plotter units on each axis, absorbs rounding in the scaling arithmetic.
bool Same(const PlotPoint& a, const PlotPoint& b) {
    return std::abs(a.x - b.x) < 0.01 && std::abs(a.y - b.y) < 0.01;
}

} // namespace

class TestPlotSamples : public QObject {
    Q_OBJECT

private slots:
    void plots_data();
    void plots();
};

void TestPlotSamples::plots_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString samples = TestSupport::SamplesDir();
    if (!samples.isEmpty())
        for (const QString& name : QDir(samples).entryList({"*.hpgl"}, QDir::Files))
            QTest::newRow(qPrintable(name)) << TestSupport::ReadSample(name);
    const QString sim = TestSupport::BuiltProgram("ZORVIK_SIM");
    if (!sim.isEmpty())
        for (const int print : {1, 2, 7}) {
            // The folder is deleted at the end of each pass, so the file must be read into its row
            // before then; execute() waits for the simulator to finish.
            QTemporaryDir dir;
            const QString path = dir.filePath("plot.hpgl");
            QProcess::execute(
                sim, {"--plot", "--write-print", path, "--print-number", QString::number(print)});
            QTest::newRow(qPrintable(QString("zorvik-sim plot %1").arg(print)))
                << TestSupport::ReadFile(path);
        }
    if (samples.isEmpty() && sim.isEmpty())
        QSKIP("neither the sample print-outs nor zorvik-sim are there");
}

void TestPlotSamples::plots() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const std::span<const uint8_t> stream(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                          std::size_t(bytes.size()));
    const auto start = FindPlotStart(stream);
    QVERIFY(start);
    const Plot plot = ParseHpgl(stream.subspan(*start));
    // Both readers start at the same byte, so anything ahead of the plot cannot make them differ.
    const Reading reading = ReadPlainly(bytes.mid(qsizetype(*start)));

    const std::vector<Segment> parsed = Segments(plot);
    // Equal sizes keep the index into reading.segments in range below.
    QCOMPARE(parsed.size(), reading.segments.size());
    for (std::size_t k = 0; k < parsed.size(); ++k)
        QVERIFY2(parsed[k].pen == reading.segments[k].pen &&
                     Same(parsed[k].a, reading.segments[k].a) &&
                     Same(parsed[k].b, reading.segments[k].b),
                 qPrintable(QString("segment %1").arg(k)));
    QStringList labels;
    // Blank labels are skipped here as in ReadPlainly, or the lists would not line up.
    for (const PlotLabel& label : plot.labels)
        if (!QString::fromLatin1(label.text).trimmed().isEmpty())
            labels << QString::fromLatin1(label.text);
    QCOMPARE(labels, reading.labels);

    QTemporaryDir dir;
    const QString path = dir.filePath("plot.png");
    const auto result = SavePlotImage(plot, path.toStdString());
    QVERIFY2(result, TestSupport::FailureText(result));
    const QImage image = QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(1600, 1200));
    const QTransform toPixels = PlotToTarget(plot, QRectF(0, 0, 1600, 1200), {});
    std::size_t stroke = 0, checked = 0;
    std::size_t inStroke = 0;
    for (const Segment& segment : parsed) {
        // inStroke counts the segments already taken from this stroke: with three points, the
        // third pass finds 2 + 1 >= 3 and moves on. A loop is needed because strokes of a single
        // point have no segment and must be passed over.
        while (inStroke + 1 >= plot.strokes[stroke].points.size()) {
            ++stroke;
            inStroke = 0;
        }
        const bool solid = plot.strokes[stroke].lineType < 0;
        // Counted before broken lines are skipped, or the walk would fall out of step with parsed.
        ++inStroke;
        if (!solid)
            continue;
        const QPointF mid =
            toPixels.map(QPointF((segment.a.x + segment.b.x) / 2, (segment.a.y + segment.b.y) / 2));
        bool inked = false;
        // Looks at the 3 by 3 pixels around the midpoint, as int() cuts off the fraction and the
        // line may fall on a neighbour. White is 255, so below 230 counts as ink even for a pale
        // line.
        for (int dy = -1; dy <= 1 && !inked; ++dy)
            for (int dx = -1; dx <= 1 && !inked; ++dx)
                inked = qGray(image.pixel(QPoint(int(mid.x()) + dx, int(mid.y()) + dy))) < 230;
        QVERIFY2(inked,
                 qPrintable(QString("segment %1 at %2,%3").arg(checked).arg(mid.x()).arg(mid.y())));
        ++checked;
    }
    // Otherwise a plot without solid segments would pass with no pixel looked at.
    QVERIFY(checked > 0);
}

QTEST_MAIN(TestPlotSamples)
#include "test_plot_samples.moc"
