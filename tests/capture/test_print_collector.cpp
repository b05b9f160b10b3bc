// A live capture collected into whole prints, with the time given by the
// test: a print with an end mark completes after the settle time, one with
// none (or not yet) after the quiet time, every new byte starts the wait
// again, back-to-back prints are separate and in order, and the print in
// hand is there to take when the connection ends.

#include <QTest>
#include <span>

#include "capture/print_collector.h"
#include "support/test_support.h"

namespace {

using Clock = PrintCollector::Clock;
using std::chrono::milliseconds;

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

QByteArray Esc(const char* rest) {
    return QByteArray("\x1b") + rest;
}

std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QByteArray Bytes(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

const QByteArray kPrint =
    Esc("*rA") + Esc("*b2W") + "ab" + Esc("*b2W") + "cd" + Esc("*rB") + "\r\n\x0c";

// Print n: one row of its own.
QByteArray Print(int n) {
    return Esc("*rA") + Esc("*b1W") + char('0' + n) + Esc("*rB") + "\r\n";
}

// Every print the collector gives up to `until`, ticking each 100 ms.
QList<QByteArray> Completed(PrintCollector& collector, Clock::time_point from,
                            Clock::time_point until) {
    QList<QByteArray> prints;
    for (Clock::time_point now = from; now <= until; now += milliseconds(100)) {
        collector.Tick(now);
        while (collector.HasCompleted())
            prints << Bytes(collector.TakeCompleted());
    }
    return prints;
}

} // namespace

class TestPrintCollector : public QObject {
    Q_OBJECT

private slots:
    void whenAPrintIsComplete_data();
    void whenAPrintIsComplete();
    void printsAFewSecondsApartStaySeparate();
    void theConnectionEnds();
};

// Bytes arrive at the given times (ms); the print is complete at `doneMs`.
void TestPrintCollector::whenAPrintIsComplete_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<int>>("atMs");
    QTest::addColumn<int>("doneMs");

    QTest::newRow("end mark: the settle time")
        << QList<QByteArray>{kPrint} << QList<int>{0} << 1000;
    QTest::newRow("end mark in the last piece")
        << QList<QByteArray>{kPrint.left(9), kPrint.mid(9)} << QList<int>{0, 3000} << 4000;
    QTest::newRow("no end yet: the quiet time")
        << QList<QByteArray>{kPrint.left(12)} << QList<int>{0} << 14000;
    QTest::newRow("each byte starts the wait again")
        << QList<QByteArray>{kPrint.left(12), kPrint.mid(12, 3), kPrint.mid(15)}
        << QList<int>{0, 10000, 20000} << 21000;
    QTest::newRow("a plot with no end: the quiet time")
        << QList<QByteArray>{"IN;SP1;PD10,10;"} << QList<int>{0} << 14000;
    QTest::newRow("a plot with its page: the settle time")
        << QList<QByteArray>{"IN;SP1;PD10,10;PG;"} << QList<int>{0} << 1000;
    QTest::newRow("text alone: the quiet time")
        << QList<QByteArray>{"HP8563E,1\r\n"} << QList<int>{0} << 14000;
}

void TestPrintCollector::whenAPrintIsComplete() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<int>, atMs);
    QFETCH(int, doneMs);
    PrintCollector collector;
    QByteArray whole;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const Clock::time_point at = t0 + milliseconds(atMs[i]);
        QVERIFY(Completed(collector, at - milliseconds(atMs[i] > 0 ? 900 : 0), at).isEmpty());
        collector.Arrived(Span(pieces[i]), at);
        whole += pieces[i];
    }
    QCOMPARE(collector.CompleteAt(), std::optional(t0 + milliseconds(doneMs)));
    QVERIFY(Completed(collector, t0 + milliseconds(atMs.back()), t0 + milliseconds(doneMs - 100))
                .isEmpty());
    QCOMPARE(Completed(collector, t0 + milliseconds(doneMs), t0 + milliseconds(doneMs)),
             QList<QByteArray>{whole});
    QVERIFY(collector.InHand().empty());
    QVERIFY(!collector.CompleteAt());
}

// Prints 2 s apart, one in a single write with an answer between two: each
// its own print, in order, none merged with the next.
void TestPrintCollector::printsAFewSecondsApartStaySeparate() {
    PrintCollector collector;
    QList<QByteArray> sent, got;
    for (int n = 0; n < 4; ++n) {
        const QByteArray print = Print(n);
        collector.Arrived(Span(print), t0 + milliseconds(2000 * n));
        sent << print;
        got << Completed(collector, t0 + milliseconds(2000 * n),
                         t0 + milliseconds(2000 * n + 1900));
    }
    QCOMPARE(got, sent);

    const QByteArray two = kPrint + "HP8563E,1\r\n" + kPrint;
    collector.Arrived(Span(two), t0);
    QVERIFY(collector.HasCompleted());
    QCOMPARE(Bytes(collector.TakeCompleted()), kPrint);
    QVERIFY(!collector.HasCompleted());
    QCOMPARE(Completed(collector, t0, t0 + milliseconds(1000)),
             QList<QByteArray>{"HP8563E,1\r\n" + kPrint});

    // The real print-outs, back to back in one write.
    const QByteArray a = TestSupport::ReadSample("hp8563e_print.pcl");
    const QByteArray b = TestSupport::ReadSample("advantest_r3273_color.pcl");
    if (a.isEmpty() || b.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    collector.Arrived(Span(a + b), t0);
    QCOMPARE(Bytes(collector.TakeCompleted()), a);
    QCOMPARE(Completed(collector, t0, t0 + milliseconds(1000)), QList<QByteArray>{b});
}

// When the connection ends, the print in hand is taken as it is and the
// collector starts afresh.
void TestPrintCollector::theConnectionEnds() {
    PrintCollector collector;
    collector.Arrived(Span(kPrint.left(10)), t0);
    QVERIFY(collector.HoldsPrint() && !collector.Ended());
    QCOMPARE(Bytes(collector.TakeInHand()), kPrint.left(10));
    QVERIFY(!collector.CompleteAt() && !collector.HoldsPrint());
    collector.Arrived(Span(kPrint), t0 + milliseconds(5));
    QVERIFY(collector.Ended());
    QCOMPARE(collector.Language(), std::string_view("pcl"));
    QCOMPARE(Completed(collector, t0, t0 + milliseconds(1100)), QList<QByteArray>{kPrint});
}

QTEST_APPLESS_MAIN(TestPrintCollector)
#include "test_print_collector.moc"
