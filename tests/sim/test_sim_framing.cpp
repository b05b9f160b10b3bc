// The simulator's print in every printer language, as a live capture
// collects it: each print's own stream says where it ends, so it is whole
// the settle time after its last byte (not the quiet time), and two prints
// sent back to back are two prints, each as the simulator made it.
#include <QtTest>
#include <chrono>
#include <vector>

#include "capture/print_collector.h"
#include "support/bytes.h"
#include "support/sim_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = PrintCollector::Clock;

constexpr CollectorTiming kTiming{1000ms, 14000ms};

// The bytes arrive in pieces of a line's reads, 1 ms apart.
Clock::time_point Arrive(PrintCollector& collector, const QByteArray& bytes,
                         Clock::time_point start) {
    constexpr qsizetype kRead = 4096;
    Clock::time_point now = start;
    for (qsizetype at = 0; at < bytes.size(); at += kRead) {
        now += 1ms;
        collector.Arrived(TestSupport::Span(bytes.mid(at, kRead)), now);
    }
    return now;
}

} // namespace

class TestSimFraming : public QObject {
    Q_OBJECT

private slots:
    void eachLanguageEndsByItsContent_data();
    void eachLanguageEndsByItsContent();
};

void TestSimFraming::eachLanguageEndsByItsContent_data() {
    QTest::addColumn<QString>("language");
    for (const char* language :
         {"pcl", "escp9", "escp24", "escp2", "escp2-colour", "dpu411", "bmp", "pcx", "tiff", "eps"})
        QTest::newRow(language) << language;
}

void TestSimFraming::eachLanguageEndsByItsContent() {
    QFETCH(QString, language);
    const QByteArray first = TestSupport::SimPrintBytes(1, {"--language", language});
    const QByteArray second = TestSupport::SimPrintBytes(2, {"--language", language});
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    // One print: whole the settle time after its last byte.
    PrintCollector one(kTiming);
    const Clock::time_point last = Arrive(one, first, Clock::time_point{});
    QVERIFY(one.Ended());
    QVERIFY(one.CompleteAt() == last + kTiming.settle);
    one.Tick(last + kTiming.settle);
    QVERIFY(one.HasCompleted());
    QCOMPARE(TestSupport::ByteArray(one.TakeCompleted()), first);

    // Two back to back: the first is cut off as the second begins, and the
    // second ends by its content too.
    PrintCollector two(kTiming);
    const Clock::time_point end = Arrive(two, first + second, Clock::time_point{});
    QVERIFY(two.HasCompleted());
    QCOMPARE(TestSupport::ByteArray(two.TakeCompleted()), first);
    QVERIFY(!two.HasCompleted());
    QVERIFY(two.Ended());
    QVERIFY(two.CompleteAt() == end + kTiming.settle);
    QCOMPARE(TestSupport::ByteArray(two.InHand()), second);
}

QTEST_GUILESS_MAIN(TestSimFraming)
#include "test_sim_framing.moc"
