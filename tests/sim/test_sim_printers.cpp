// zorvik-sim as the instruments that print with no controller: talk-only
// on the bus (it prints only while the adapter listens in device mode), and
// to a network printer, raw or as an LPD job, received here by a plain TCP
// server and the program's own LPD receiver.
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "link/lpd_receiver.h"
#include "support/loopback_tcp.h"
#include "support/sim_process.h"
#include "support/test_support.h"

using TestSupport::SimProcess;
using TestSupport::TcpListener;
using TestSupport::TcpSocket;

namespace {

QByteArray PrintBytes(int number, const QStringList& options = {}) {
    return TestSupport::SimPrintBytes(number, options);
}

void Trigger(SimProcess& sim) {
    ::kill(static_cast<pid_t>(sim.Process().processId()), SIGUSR1);
}

// The client's end of the simulator's pseudo-terminal, raw.
class Terminal {
public:
    explicit Terminal(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios mode{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(m_fd, TCSANOW, &mode);
        }
    }
    ~Terminal() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }
    void Send(const QByteArray& lines) const {
        QCOMPARE(::write(m_fd, lines.constData(), std::size_t(lines.size())),
                 ssize_t(lines.size()));
    }
    // What comes within waitMs, or until `want` bytes have come.
    QByteArray Read(int waitMs, qsizetype want = -1) const {
        QByteArray got;
        QDeadlineTimer deadline(waitMs);
        while (!deadline.hasExpired() && (want < 0 || got.size() < want)) {
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, qsizetype(n));
            else
                QTest::qWait(5);
        }
        return got;
    }

private:
    int m_fd;
};

// A network printer for one connection: what the simulator sent, read
// until it closed.
QByteArray RawJob(const TcpListener& printer) {
    const std::unique_ptr<TcpSocket> job = printer.Accept();
    return job ? job->ReadToClose() : QByteArray();
}

// An LPD printer for one connection, through the program's own receiver;
// `refuse` answers the job command with a refusal instead.
struct LpdJob {
    QByteArray data;
    int jobsEnded = 0;
    QByteArray queue, jobName;
};
LpdJob ReceiveLpd(const TcpListener& printer, bool refuse = false) {
    LpdJob job;
    const std::unique_ptr<TcpSocket> socket = printer.Accept();
    if (!socket)
        return job;
    LpdReceiver receiver(64u << 20);
    QDeadlineTimer deadline(10000);
    while (!receiver.Finished() && !deadline.hasExpired()) {
        const QByteArray bytes = socket->Read(1, 10000);
        if (bytes.isEmpty()) {
            receiver.PeerClosed();
            break;
        }
        receiver.Feed(
            {reinterpret_cast<const uint8_t*>(bytes.constData()), std::size_t(bytes.size())});
        const std::string reply = refuse ? std::string(1, '\x01') : receiver.TakeReply();
        socket->Send(QByteArray(reply.data(), qsizetype(reply.size())));
        if (refuse)
            break;
        for (const LpdReceiver::Event& event : receiver.TakeEvents()) {
            if (event.kind == LpdReceiver::Event::Kind::Data)
                job.data.append(reinterpret_cast<const char*>(event.bytes.data()),
                                qsizetype(event.bytes.size()));
            else if (event.kind == LpdReceiver::Event::Kind::JobEnd)
                ++job.jobsEnded;
        }
    }
    job.queue = QByteArray::fromStdString(receiver.Queue());
    job.jobName = QByteArray::fromStdString(receiver.JobName());
    return job;
}

} // namespace

class TestSimPrinters : public QObject {
    Q_OBJECT

private slots:
    void init() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
    }
    void talkOnlyPrintsOnlyToAListener();
    void rawPrinter();
    void lpdPrinter();
    void refusedAndUnreachablePrinters();
};

// Talk-only: nothing while the adapter is the controller; the print once it
// listens in device mode; nothing again once it is the controller again.
void TestSimPrinters::talkOnlyPrintsOnlyToAListener() {
    SimProcess sim({"--talk-only", "--print-on-connect"}, true);
    QVERIFY(!sim.Port().isEmpty());
    Terminal line(sim.Port());
    QVERIFY(line.IsOpen());
    line.Send("++eot_enable 0\r\n++auto 1\r\n++loc\r\n");
    Trigger(sim);
    QCOMPARE(line.Read(700), QByteArray());

    const QByteArray print = PrintBytes(1);
    QVERIFY(!print.isEmpty());
    line.Send("++mode 0\r\n++lon 1\r\n++eoi 1\r\n++eos 3\r\n");
    QCOMPARE(line.Read(10000, print.size()), print);
    Trigger(sim);
    QCOMPARE(line.Read(10000, print.size()), PrintBytes(2));

    line.Send("++lon 0\r\n++mode 1\r\n++loc\r\n");
    QTest::qWait(200);
    Trigger(sim);
    QCOMPARE(line.Read(700), QByteArray());
    sim.Process().terminate();
    sim.Process().waitForFinished(5000);
    QVERIFY(sim.Process().readAllStandardError().contains("++lon 1"));
}

// Raw: one connection a print, the print's bytes and a close; a print cut
// off by --vanish-after ends with the bytes sent.
void TestSimPrinters::rawPrinter() {
    TcpListener printer;
    QVERIFY(printer.IsListening());
    SimProcess sim({"--lan-printer", "raw", printer.Address(), "--print-on-connect"});
    QCOMPARE(sim.Port(), "raw " + printer.Address());
    QCOMPARE(RawJob(printer), PrintBytes(1));
    Trigger(sim);
    QCOMPARE(RawJob(printer), PrintBytes(2));

    SimProcess cut({"--lan-printer", "raw", printer.Address(), "--print-on-connect", "--plot",
                    "--vanish-after", "1000", "--trickle", "300", "--trickle-ms", "5"});
    QCOMPARE(RawJob(printer), PrintBytes(1, {"--plot"}).left(1000));
}

// LPD: the receive-job exchange, answered by the program's receiver: the
// data file is the print, in queue "lp", with the job's name.
void TestSimPrinters::lpdPrinter() {
    TcpListener printer;
    QVERIFY(printer.IsListening());
    SimProcess sim(
        {"--lan-printer", "lpd", printer.Address(), "--print-on-connect", "--compress", "2"});
    QCOMPARE(sim.Port(), "lpd " + printer.Address());
    const LpdJob job = ReceiveLpd(printer);
    QCOMPARE(job.data, PrintBytes(1, {"--compress", "2"}));
    QCOMPARE(job.jobsEnded, 1);
    QCOMPARE(job.queue, QByteArray("lp"));
    QCOMPARE(job.jobName, QByteArray("Screen 1"));
}

// A printer that refuses the job, or none at all: the simulator says so
// on stderr and goes on with the next print.
void TestSimPrinters::refusedAndUnreachablePrinters() {
    TcpListener printer;
    QVERIFY(printer.IsListening());
    SimProcess sim({"--lan-printer", "lpd", printer.Address(), "--print-on-connect"}, true);
    QVERIFY(ReceiveLpd(printer, true).data.isEmpty());
    Trigger(sim);
    QCOMPARE(ReceiveLpd(printer).data, PrintBytes(2));
    const QString address = printer.Address();
    printer.Close();
    Trigger(sim);
    QTest::qWait(500);
    sim.Process().terminate();
    QVERIFY(sim.Process().waitForFinished(5000));
    QCOMPARE(sim.Process().exitCode(), 0);
    const QByteArray errors = sim.Process().readAllStandardError();
    QVERIFY2(errors.contains("print 1 to lpd " + address.toUtf8() + ": the printer refused"),
             errors.constData());
    QVERIFY2(errors.contains("print 3 to lpd " + address.toUtf8() + ": cannot connect"),
             errors.constData());
}

QTEST_GUILESS_MAIN(TestSimPrinters)
#include "test_sim_printers.moc"
