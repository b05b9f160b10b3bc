// The print tracker that tells a print-out from an answer on the line: where
// a print's last control ends, whether a print is under way, data bytes that
// look like controls, an answer with escapes in it after a print, the real
// print-outs of five instrument modes, and feeding in pieces.

#include <QTest>
#include <span>

#include "capture/print_tracker.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Esc;
using TestSupport::Span;

// The tracker after the whole stream, and after it came in pieces of n.
PrintTracker Tracked(const QByteArray& stream, qsizetype piece = 0) {
    PrintTracker tracker;
    if (piece <= 0) {
        tracker.Feed(Span(stream));
        return tracker;
    }
    for (qsizetype at = 0; at < stream.size(); at += piece)
        tracker.Feed(Span(stream.mid(at, piece)));
    return tracker;
}

const char* const kSamples[] = {"hp8563e_print.pcl", "tek_tds420a_thinkjet.pcl",
                                "advantest_r3273_mono.pcl", "tek_tds420a_laserjet.pcl",
                                "advantest_r3273_color.pcl"};

} // namespace

class TestPrintTracker : public QObject {
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void realPrintsEndWhereTheyEnd();
};

void TestPrintTracker::streams_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("inPrint");
    QTest::addColumn<int>("controlsEnd"); // -1: the whole stream

    const QByteArray print = Esc("*rA") + Esc("*b2W") + "\x01\x02" + '\x0c';
    QTest::newRow("no print") << QByteArray("HP8563E\r\n") << false << 0;
    QTest::newRow("escapes without a print") << (Esc("E") + "ab" + Esc("&l6D")) << false << 0;
    QTest::newRow("print ended by a form feed, then the answer")
        << (print + "ID\r\n") << false << int(print.size());
    QTest::newRow("row under way") << (Esc("*rA") + Esc("*b4W") + "\x01\x02") << true << 4;
    QTest::newRow("rows without a raster start")
        << (Esc("*b1W") + QByteArray(1, '\0') + Esc("*b1V") + "\x07") << true << -1;
    QTest::newRow("data holding ESC and FF stays data")
        << (Esc("*rA") + Esc("*b3W") + "\x1b\x0c\x1b" + "x") << true << 4 + 5 + 3;
    QTest::newRow("raster end with paper moves")
        << (Esc("*rA") + Esc("*rB") + "\n\n\r\nANS") << false << 4 + 4 + 4;
    QTest::newRow("raster end, page length, line end")
        << (Esc("*rA") + Esc("*rB") + Esc("&l6D") + "\r\nANS") << false << 4 + 4 + 5 + 2;
    QTest::newRow("raster end and reset")
        << (Esc("*rA") + Esc("*rB") + Esc("E") + "A") << false << 4 + 4 + 2;
    QTest::newRow("reset ends a print") << (Esc("*rA") + Esc("E") + "A") << false << 4 + 2;
    QTest::newRow("escapes in an answer after a print are the answer's")
        << (print + "ab" + Esc("E") + Esc("*rB") + "\r\n") << false << int(print.size());
    QTest::newRow("a form feed outside a print is text") << QByteArray("a\x0c\r\n") << false << 0;
    QTest::newRow("W data outside the raster, then a raster start")
        << (Esc("*v6W") + "121111" + Esc("*r1A")) << true << -1;
    QTest::newRow("combined parameters, data in the middle")
        << (Esc("*rA") + Esc("*b2w") + "\x1bW" + "0Y" + "T") << true << 4 + 7 + 2;
    QTest::newRow("sequence without a group character")
        << (print + Esc("(8U") + "x") << false << int(print.size()) + 4;
    QTest::newRow("broken sequence is text")
        << (Esc("*rA") + Esc("*b2W") + "\x01\x02" + Esc("*b2!") + "\x0c") << false << -1;
}

void TestPrintTracker::streams() {
    QFETCH(QByteArray, stream);
    QFETCH(bool, inPrint);
    QFETCH(int, controlsEnd);
    const std::size_t end = controlsEnd < 0 ? std::size_t(stream.size()) : std::size_t(controlsEnd);
    for (qsizetype piece : {0, 1, 3}) {
        const PrintTracker tracker = Tracked(stream, piece);
        QCOMPARE(tracker.Fed(), std::size_t(stream.size()));
        QCOMPARE(tracker.InPrint(), inPrint);
        QCOMPARE(tracker.ControlsEnd(), end);
    }
}

// Each real print-out is a print from its first raster row to its last
// byte, and an answer after it is told apart.
void TestPrintTracker::realPrintsEndWhereTheyEnd() {
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    for (const char* name : kSamples) {
        const QByteArray sample = TestSupport::ReadSample(name);
        QVERIFY2(!sample.isEmpty(), name);
        QVERIFY2(Tracked(sample.left(sample.size() / 2)).InPrint(), name);
        for (qsizetype piece : {0, 509}) {
            const PrintTracker tracker = Tracked(sample + "HP8563E,1\r\n", piece);
            QVERIFY2(!tracker.InPrint(), name);
            QCOMPARE(tracker.ControlsEnd(), std::size_t(sample.size()));
        }
    }
}

QTEST_APPLESS_MAIN(TestPrintTracker)
#include "test_print_tracker.moc"
