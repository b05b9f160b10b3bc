// The network printer's jobs over real loopback connections: raw and LPD
// jobs from the simulator playing a LAN instrument, four at once each kept
// apart while a fifth is refused, a job over the limit refused, a sender
// that stalls or resets keeping what it sent, and a connection that brings
// nothing is no job.
#include <QtTest>
#include <poll.h>

#include "core/net_printer_jobs.h"
#include "support/loopback_tcp.h"
#include "support/sim_process.h"
#include "support/test_support.h"

using TestSupport::ConnectTcp;
using TestSupport::SimPrintBytes;
using TestSupport::SimProcess;
using TestSupport::TcpSocket;
using Event = NetPrinterJobs::Event;

namespace {

// Services the jobs as a mode does, until `done` says so or waitMs passed;
// every event on the way is kept.
class Driver {
public:
    explicit Driver(NetPrinterJobs& jobs) : m_jobs(jobs) {}

    bool Until(const std::function<bool()>& done, int waitMs = 15000) {
        QDeadlineTimer deadline(waitMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            std::vector<pollfd> fds;
            for (int fd : m_jobs.Descriptors())
                fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            m_jobs.Service(NetPrinterJobs::Clock::now());
            for (Event& event : m_jobs.TakeEvents())
                events.push_back(std::move(event));
        }
        return true;
    }
    bool UntilPrints(int count, int waitMs = 15000) {
        return Until([&] { return Count(Event::Kind::Print) >= count; }, waitMs);
    }
    int Count(Event::Kind kind) const {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.kind == kind; }));
    }
    QList<QByteArray> Prints() const {
        QList<QByteArray> prints;
        for (const Event& e : events)
            if (e.kind == Event::Kind::Print)
                prints << QByteArray(reinterpret_cast<const char*>(e.bytes.data()),
                                     qsizetype(e.bytes.size()));
        return prints;
    }
    QString Texts(Event::Kind kind) const {
        QStringList texts;
        for (const Event& e : events)
            if (e.kind == kind)
                texts << QString::fromStdString(e.text);
        return texts.join('\n');
    }

    std::vector<Event> events;

private:
    NetPrinterJobs& m_jobs;
};

std::unique_ptr<NetPrinterJobs> Listen(const NetPrinterOptions& options) {
    auto jobs = NetPrinterJobs::Listen(options);
    if (!jobs)
        qWarning("%s", jobs.error().c_str());
    return jobs ? std::move(*jobs) : nullptr;
}

QString Port(const std::string& listening) {
    return QString::fromStdString(listening.substr(listening.rfind(' ') + 1));
}

} // namespace

class TestNetPrinterJobs : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
    }
    void rawAndLpdJobs();
    void fourAtOnceAndAFifthRefused();
    void jobsOverTheLimit();
    void sendersThatStallOrBreakOff();
};

// The simulator prints to both ports: each print arrives whole, from its
// sender's address, and the ports are listed as given.
void TestNetPrinterJobs::rawAndLpdJobs() {
    auto jobs = Listen({.raw = "127.0.0.1:0", .lpd = "127.0.0.1:0"});
    QVERIFY(jobs);
    const std::vector<std::string> lines = jobs->ListeningLines();
    QCOMPARE(lines.size(), std::size_t(2));
    QVERIFY(QString::fromStdString(lines[0]).startsWith("listening raw 127.0.0.1:"));
    QVERIFY(QString::fromStdString(lines[1]).startsWith("listening lpd 127.0.0.1:"));

    SimProcess raw({"--lan-printer", "raw", Port(lines[0]), "--print-on-connect"});
    SimProcess lpd({"--lan-printer", "lpd", Port(lines[1]), "--print-on-connect", "--plot"});
    Driver driver(*jobs);
    QVERIFY(driver.UntilPrints(2));
    QList<QByteArray> prints = driver.Prints();
    std::sort(prints.begin(), prints.end());
    QList<QByteArray> sent{SimPrintBytes(1), SimPrintBytes(1, {"--plot"})};
    std::sort(sent.begin(), sent.end());
    QCOMPARE(prints, sent);
    QVERIFY(driver.Count(Event::Kind::Receiving) >= 2);
    for (const Event& e : driver.events)
        QCOMPARE(e.peer, std::string("127.0.0.1"));
    QCOMPARE(jobs->JobsInHand(), std::size_t(0));
}

// Four senders at once, their bytes interleaved: four prints, each its own;
// a fifth sender is turned away at once.
void TestNetPrinterJobs::fourAtOnceAndAFifthRefused() {
    auto jobs = Listen({.raw = "127.0.0.1:0"});
    QVERIFY(jobs);
    const QString port = Port(jobs->ListeningLines()[0]);
    Driver driver(*jobs);
    std::vector<std::unique_ptr<TcpSocket>> senders;
    QList<QByteArray> sent;
    for (int n = 1; n <= 4; ++n) {
        senders.push_back(ConnectTcp(port));
        QVERIFY(senders.back());
        sent << SimPrintBytes(n);
        QVERIFY(senders.back()->Send(sent.back().left(1000)));
        QVERIFY(driver.Until([&] { return jobs->JobsInHand() == std::size_t(n); }));
    }
    const auto fifth = ConnectTcp(port);
    QVERIFY(fifth);
    QVERIFY(driver.Until([&] { return driver.Count(Event::Kind::Refused) == 1; }));
    QVERIFY(fifth->PeerClosed(2000));
    QVERIFY(driver.Texts(Event::Kind::Refused).contains("4 jobs are arriving already"));

    for (int n = 3; n >= 0; --n)
        QVERIFY(senders[std::size_t(n)]->Send(sent[n].mid(1000)));
    senders.clear();
    QVERIFY(driver.UntilPrints(4));
    QList<QByteArray> prints = driver.Prints();
    std::sort(prints.begin(), prints.end());
    std::sort(sent.begin(), sent.end());
    QCOMPARE(prints, sent);
}

// A raw job past the limit, and an LPD job that announces more than it: both
// refused, nothing handed on.
void TestNetPrinterJobs::jobsOverTheLimit() {
    auto jobs = Listen({.raw = "127.0.0.1:0", .lpd = "127.0.0.1:0", .maxJobBytes = 4000});
    QVERIFY(jobs);
    Driver driver(*jobs);
    const auto raw = ConnectTcp(Port(jobs->ListeningLines()[0]));
    QVERIFY(raw && raw->Send(SimPrintBytes(1)));
    SimProcess lpd({"--lan-printer", "lpd", Port(jobs->ListeningLines()[1]), "--print-on-connect"});
    QVERIFY(driver.Until([&] { return driver.Count(Event::Kind::Refused) == 2; }));
    QVERIFY(raw->PeerClosed(2000));
    const QString why = driver.Texts(Event::Kind::Refused);
    QVERIFY2(why.contains("the job from 127.0.0.1 is over the limit of 4000 bytes: refused") &&
                 why.contains("the job from 127.0.0.1 was refused: a job of") &&
                 why.contains("bytes is over the limit of 4000 bytes"),
             qPrintable(why));
    QVERIFY(driver.Until([&] { return jobs->JobsInHand() == 0; }));
    QCOMPARE(driver.Count(Event::Kind::Print), 0);
}

// A sender that stalls is ended after the idle limit with what it sent; one
// that resets keeps every byte it sent; one that sends nothing is no job.
void TestNetPrinterJobs::sendersThatStallOrBreakOff() {
    auto jobs = Listen({.raw = "127.0.0.1:0", .idleLimit = std::chrono::milliseconds(300)});
    QVERIFY(jobs);
    const QString port = Port(jobs->ListeningLines()[0]);
    Driver driver(*jobs);
    const QByteArray print = SimPrintBytes(1);

    const auto stalls = ConnectTcp(port);
    QVERIFY(stalls && stalls->Send(print.left(12905)));
    QVERIFY(driver.UntilPrints(1, 5000));
    QCOMPARE(driver.Prints().last(), print.left(12905));
    QVERIFY(driver.Texts(Event::Kind::Failed).contains("sent nothing for 300 ms"));

    auto resets = ConnectTcp(port);
    QVERIFY(resets && resets->Send(print.left(12905)));
    resets->Reset();
    QVERIFY(driver.UntilPrints(2, 5000));
    QCOMPARE(driver.Prints().last(), print.left(12905));

    { const auto silent = ConnectTcp(port); }
    QVERIFY(driver.Until([&] { return jobs->JobsInHand() == 0; }, 3000));
    QTest::qWait(400);
    QVERIFY(driver.Until([] { return true; }));
    QCOMPARE(driver.Count(Event::Kind::Print), 2);
}

QTEST_GUILESS_MAIN(TestNetPrinterJobs)
#include "test_net_printer_jobs.moc"
