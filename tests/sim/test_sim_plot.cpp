// zorvik-sim's plots read from its pseudo-terminal through the program's
// own serial port: the HP-GL a plotting instrument sends as a talker, and
// as the bus controller the plotter queries, one at a time, each waiting
// for its answer, before the plot; and the trace a plot holds, read back
// point by point against the simulator's known numbers.
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "capture/hpgl_parser.h"
#include "capture/plot_detector.h"
#include "capture/plot_trace.h"
#include "link/serial_port.h"
#include "sim/trace_levels.h"
#include "support/sim_process.h"
#include "support/test_support.h"

using TestSupport::SimProcess;

namespace {

// The client's end of the simulator's line.
class Client {
public:
    explicit Client(const QString& port) { m_port.Open(port.toStdString()); }
    void Send(const QByteArray& line) { m_port.Write(line.constData(), std::size_t(line.size())); }
    // Reads until the bytes read so far end with `end` or waitMs passed.
    QByteArray ReadUntil(const QByteArray& end, int waitMs = 5000) {
        QDeadlineTimer deadline(waitMs);
        while (!m_read.endsWith(end) && !deadline.hasExpired())
            Poll();
        return Take();
    }
    // Everything that comes within waitMs.
    QByteArray ReadFor(int waitMs) {
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired())
            Poll();
        return Take();
    }

private:
    void Poll() {
        char buffer[4096];
        const std::size_t n = m_port.ReadAvailable(buffer, sizeof buffer);
        if (n == 0)
            QTest::qWait(5);
        m_read.append(buffer, qsizetype(n));
    }
    QByteArray Take() { return std::exchange(m_read, {}); }

    CSerialPort m_port;
    QByteArray m_read;
};

void Trigger(SimProcess& sim) {
    ::kill(static_cast<pid_t>(sim.Process().processId()), SIGUSR1);
}

const QByteArray kPlotEnd = "PU;SP0;\r\n";

// What the plot of print 1 must hold: the set-up, both pens, the trace's
// pairs, the labels ended by ETX and the separator habits.
void CheckPlot(const QByteArray& plot) {
    QVERIFY2(plot.startsWith("IN;DF;SP1;"), plot.left(40).constData());
    QVERIFY(plot.endsWith(kPlotEnd));
    QVERIFY(plot.contains("PU;SP2;"));
    QCOMPARE(plot.count("LB"), 7);
    QCOMPARE(plot.count('\x03'), 7);
    QVERIFY(plot.contains("LBPRINT #0001\x03"));
    QVERIFY(plot.contains("LBHP 8563E  ZORVIK-SIM\x03\r\n"));
    // Four pairs to the frame's PD, eight to each of the trace's.
    QVERIFY(QRegularExpression("PD\\d+,\\d+,\\d+,\\d+,\\d+,\\d+,\\d+,\\d+;")
                .match(QString::fromLatin1(plot))
                .hasMatch());
    QVERIFY(QRegularExpression("PD(\\d+\\.\\d,\\d+\\.\\d,){7}\\d+\\.\\d,\\d+\\.\\d\r\n")
                .match(QString::fromLatin1(plot))
                .hasMatch());
    // Blanks and line ends as separators, and none at all.
    QVERIFY(QRegularExpression("\nPU \\d+ \\d+\nPD \\d+ \\d+\n")
                .match(QString::fromLatin1(plot))
                .hasMatch());
    QVERIFY(QRegularExpression("\\dPU\\d+,\\d+PD\\d").match(QString::fromLatin1(plot)).hasMatch());
    QVERIFY(plot.contains("PR-60,120;"));
    QVERIFY(plot.contains("DI0,1;"));
}

} // namespace

class TestSimPlot : public QObject {
    Q_OBJECT

private slots:
    void talker();
    void controller();
    void knownTrace();
};

void TestSimPlot::talker() {
    if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-sim is not built");
    SimProcess sim({"--plot"});
    QVERIFY(!sim.Port().isEmpty());
    Client client(sim.Port());
    Trigger(sim);
    const QByteArray plot = client.ReadUntil(kPlotEnd);
    CheckPlot(plot);
    if (QTest::currentTestFailed())
        return;

    // The same bytes as the print written to a file.
    QTemporaryDir dir;
    const QString file = dir.filePath("plot.hpgl");
    QCOMPARE(QProcess::execute(TestSupport::BuiltProgram("ZORVIK_SIM"),
                               {"--plot", "--write-print", file}),
             0);
    QCOMPARE(TestSupport::ReadFile(file), plot);

    // The next plot differs (its print number and trace).
    Trigger(sim);
    const QByteArray second = client.ReadUntil(kPlotEnd);
    QVERIFY(second.contains("LBPRINT #0002\x03"));
}

void TestSimPlot::controller() {
    if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-sim is not built");
    SimProcess sim({"--plot-controller"});
    QVERIFY(!sim.Port().isEmpty());
    Client client(sim.Port());
    // No plotter on the bus: the instrument does not plot.
    Trigger(sim);
    QCOMPARE(client.ReadFor(300), QByteArray());
    // The adapter listens as the plotter at 5.
    client.Send("++mode 0\r\n++addr 5\r\n");
    Trigger(sim);
    const std::pair<QByteArray, QByteArray> exchange[] = {
        {"OI;", "7470A\r\n"},
        {"OP;", "250,279,10250,7479\r\n"},
        {"OH;", "0,0,10900,7650\r\n"},
        {"OF;", "40,40\r\n"},
        {"OS;", "24\r\n"},
    };
    for (const auto& [query, answer] : exchange) {
        QCOMPARE(client.ReadUntil(query), query);
        // Nothing more until the plotter answers.
        QCOMPARE(client.ReadFor(200), QByteArray());
        client.Send(answer);
    }
    CheckPlot(client.ReadUntil(kPlotEnd));
}

// The plot of print 3 holds the simulator's known trace: every point at its
// column's frequency and its level within a plotter unit, the pen lifted
// before the trace so that no stray line joins it, and the marker's
// read-out on the trace.
void TestSimPlot::knownTrace() {
    const QString sim = TestSupport::BuiltProgram("ZORVIK_SIM");
    if (sim.isEmpty())
        QSKIP("zorvik-sim is not built");
    QTemporaryDir dir;
    const QString path = dir.filePath("plot.hpgl");
    QCOMPARE(QProcess::execute(sim, {"--plot", "--write-print", path, "--print-number", "3"}), 0);
    const QByteArray bytes = TestSupport::ReadFile(path);
    const std::span<const uint8_t> stream(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                          std::size_t(bytes.size()));
    const auto start = FindPlotStart(stream);
    QVERIFY(start);
    const Plot plot = ParseHpgl(stream.subspan(*start));
    const auto trace2 = std::find_if(plot.strokes.begin(), plot.strokes.end(),
                                     [](const PlotStroke& s) { return s.pen == 2; });
    QVERIFY(trace2 != plot.strokes.end());
    QCOMPARE(trace2->points.front().x, 1000.0); // no line from the graticule into the trace
    const PlotTraces traces = ExtractTraces(plot);
    QVERIFY(traces.graticule);
    QCOMPARE(traces.graticule->columns, 10);
    QCOMPARE(traces.graticule->rows, 8);
    QCOMPARE(traces.traces.size(), std::size_t(1));
    const std::vector<TracePoint>& trace = traces.traces[0];
    const std::vector<double> levels = TraceLevels(3);
    QCOMPARE(trace.size(), levels.size());
    for (std::size_t i = 0; i < trace.size(); ++i) {
        const double hz = 1.4e9 + 0.2e9 * double(i) / kTraceColumns;
        QVERIFY2(std::abs(*TraceFrequency(traces, trace[i]) - hz) < 1,
                 qPrintable(QString::number(i)));
        QVERIFY2(
            std::abs(*TraceLevel(traces, trace[i]) - levels[i]) < 0.01,
            qPrintable(
                QString("%1: %2 for %3").arg(i).arg(*TraceLevel(traces, trace[i])).arg(levels[i])));
    }
    QVERIFY(traces.marker);
    const std::size_t at = std::size_t(std::lround((traces.marker->frequencyHz - 1.4e9) / 0.4e6));
    QVERIFY(std::abs(*TraceLevel(traces, trace[at]) - traces.marker->level) < 0.5);
}

QTEST_GUILESS_MAIN(TestSimPlot)
#include "test_sim_plot.moc"
