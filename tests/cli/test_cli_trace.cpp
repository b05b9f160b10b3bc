// zorvik-cli trace: the simulator's plot as CSV with its frequency and level
// columns, the marker's read-out on the trace; several plots in one file;
// a raster or a plot without a graticule named on stderr.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::CliRun;
using TestSupport::RunCli;

class TestCliTrace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void simulatorPlot();
    void severalFiles();
    void filesWithoutTraces();

private:
    QString WritePlot(int printNumber);

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
};

void TestCliTrace::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty() ||
        TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-cli or zorvik-sim is not built");
}

QString TestCliTrace::WritePlot(int printNumber) {
    const QString path = m_dir.filePath(QString("plot%1.hpgl").arg(printNumber));
    if (QProcess::execute(
            TestSupport::BuiltProgram("ZORVIK_SIM"),
            {"--plot", "--write-print", path, "--print-number", QString::number(printNumber)}) != 0)
        return {};
    return path;
}

// The header, the note on the labels the scale came from, 501 points from
// 1.4 to 1.6 GHz; the level at the marker's frequency is the marker's.
void TestCliTrace::simulatorPlot() {
    const QString plot = WritePlot(2);
    QVERIFY(!plot.isEmpty());
    const CliRun run = RunCli({"trace", plot});
    QVERIFY2(run.status == 0, run.err.constData());
    const QStringList lines = QString::fromLatin1(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines[0], "# x from CENTER 1.500 GHZ SPAN 200.0 MHZ; y from REF .0 DBM 10 DB/");
    QCOMPARE(lines[1], "trace,x_div,y_div,frequency_Hz,level_dBm");
    QCOMPARE(lines.size(), 2 + 501);
    QVERIFY(lines[2].startsWith("1,0.0000,") && lines[2].contains(",1400000000.0,"));
    QVERIFY(lines.last().startsWith("1,10.0000,") && lines.last().contains(",1600000000.0,"));

    // The marker's read-out, from the plot's own labels.
    const QByteArray bytes = TestSupport::ReadFile(plot);
    const QRegularExpressionMatch marker =
        QRegularExpression("MKR (-?[\\d.]+)dBm ([\\d.]+)GHz").match(QString::fromLatin1(bytes));
    QVERIFY(marker.hasMatch());
    const double level = marker.captured(1).toDouble();
    const double hz = marker.captured(2).toDouble() * 1e9;
    double nearest = 1e99, at = 0;
    for (const QString& line : lines.mid(2)) {
        const QStringList cells = line.split(',');
        if (std::abs(cells[3].toDouble() - hz) < nearest) {
            nearest = std::abs(cells[3].toDouble() - hz);
            at = cells[4].toDouble();
        }
    }
    QVERIFY2(std::abs(at - level) < 0.5,
             qPrintable(QString("%1 at the marker, %2").arg(at).arg(level)));

    // -o writes the same text as a file.
    const QString csv = m_dir.filePath("trace.csv");
    QCOMPARE(RunCli({"trace", plot, "-o", csv}).status, 0);
    QCOMPARE(TestSupport::ReadFile(csv), run.out);
}

// Two plots: one note each, named, the traces numbered on.
void TestCliTrace::severalFiles() {
    const QString first = WritePlot(1), second = WritePlot(4);
    const CliRun run = RunCli({"trace", first, second});
    QVERIFY2(run.status == 0, run.err.constData());
    const QStringList lines = QString::fromLatin1(run.out).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines[0].startsWith("# " + first + " (trace 1): x from CENTER"));
    QVERIFY(lines[1].startsWith("# " + second + " (trace 2): x from CENTER"));
    QCOMPARE(lines[2], "trace,x_div,y_div,frequency_Hz,level_dBm");
    QVERIFY(lines[3].startsWith("1,"));
    QVERIFY(lines.last().startsWith("2,"));
}

// A raster is no plot and fails; a plot without a graticule writes the
// note alone; no trace at all is a failure.
void TestCliTrace::filesWithoutTraces() {
    const QString raster = m_dir.filePath("raster.pcl");
    TestSupport::WriteFile(raster, QByteArray("\x1b*r0A\x1b*b1W\xff\x1b*rB\x0c"));
    const QString bare = m_dir.filePath("bare.hpgl");
    TestSupport::WriteFile(bare, QByteArray("IN;SP1;PA100,100;PD2000,2000;"));
    const QString plot = WritePlot(1);

    CliRun run = RunCli({"trace", raster, plot});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("raster.pcl holds a raster picture, not a plot"),
             run.err.constData());
    QVERIFY(run.out.contains("1,0.0000,"));

    run = RunCli({"trace", bare});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray("# no graticule in the plot: no traces\ntrace,x_div,y_div\n"));
    QVERIFY(run.err.contains("bare.hpgl: no trace in the plot"));

    QCOMPARE(RunCli({"trace"}).status, 2);
}

QTEST_GUILESS_MAIN(TestCliTrace)
#include "test_cli_trace.moc"
