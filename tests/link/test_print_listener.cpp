// A network printer's ports: raw and LPD connections taken as lines of
// print bytes from real loopback sockets, the LPD exchange answered on the
// way, a job over the limit refused and said so, a connection refused at
// once, and ports that cannot be listened on, with what to do about them.
#include <QtTest>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/print_listener.h"
#include "link/serial_exception.h"
#include "support/loopback_tcp.h"

using TestSupport::ConnectTcp;
using TestSupport::TcpListener;
using TestSupport::TcpSocket;

namespace {

constexpr std::size_t kLimit = 1000;

// Reads the line until it ends (raises) or nothing more comes for a while;
// the failure's text, if any, goes to `why`.
QByteArray ReadJob(Line& line, QString* why = nullptr) {
    QByteArray got;
    try {
        for (;;) {
            uint8_t buffer[333];
            const std::size_t n =
                line.ReadArriving(buffer, LineClock::now() + std::chrono::seconds(5), {});
            if (n == 0)
                break;
            got.append(reinterpret_cast<const char*>(buffer), qsizetype(n));
        }
    } catch (const CSerialException& error) {
        if (why)
            *why = QString::fromStdString(error.ReportText());
    }
    return got;
}

std::optional<PrintJobConnection> AcceptWithin(PrintListener& listener, int waitMs = 5000) {
    QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        if (auto job = listener.Accept(kLimit))
            return job;
        QTest::qWait(5);
    }
    return std::nullopt;
}

QByteArray File(char code, const QByteArray& content, const char* name) {
    return code + QByteArray::number(content.size()) + ' ' + name + '\n';
}

} // namespace

class TestPrintListener : public QObject {
    Q_OBJECT

private slots:
    void rawJob();
    void lpdJob();
    void lpdJobOverTheLimit();
    void refusedAtOnce();
    void portsThatCannotBeListenedOn();
};

// Raw: the bytes as they come, from the peer named by its address, and the
// line ends when the peer closes.
void TestPrintListener::rawJob() {
    auto listener = PrintListener::Listen("127.0.0.1:0", PrintProtocol::Raw);
    QVERIFY2(listener, listener ? "" : listener.error().c_str());
    const QString address = QString::fromStdString((*listener)->Address());
    QVERIFY(address.startsWith("127.0.0.1:") && !address.endsWith(":0"));
    QVERIFY(!(*listener)->Accept(kLimit));

    const auto sender = ConnectTcp(address);
    QVERIFY(sender);
    auto job = AcceptWithin(**listener);
    QVERIFY(job);
    QCOMPARE(job->protocol, PrintProtocol::Raw);
    QCOMPARE(job->peer, std::string("127.0.0.1"));
    const QByteArray print = "\x1b*rA\x1b*b2W\x01\x02\x0c" + QByteArray(5000, '\x55');
    QVERIFY(sender->Send(print));
    sender->Reset();
    QString why;
    QCOMPARE(ReadJob(*job->line, &why), print);
    QVERIFY(!why.isEmpty());
}

// LPD: each step of the exchange is acknowledged, and the line gives the
// data file only.
void TestPrintListener::lpdJob() {
    auto listener = PrintListener::Listen("127.0.0.1:0", PrintProtocol::Lpd);
    QVERIFY(listener);
    const auto sender = ConnectTcp(QString::fromStdString((*listener)->Address()));
    QVERIFY(sender);
    auto job = AcceptWithin(**listener);
    QVERIFY(job);
    QCOMPARE(job->protocol, PrintProtocol::Lpd);

    const QByteArray control = "Hscope\nJScreen\nldfA001scope\n";
    const QByteArray print = "IN;SP1;PD10,10;PG;";
    QByteArray received;
    auto step = [&](const QByteArray& bytes) {
        QVERIFY(sender->Send(bytes));
        uint8_t buffer[64];
        // The line answers as it reads.
        QDeadlineTimer deadline(5000);
        QByteArray ack;
        while (ack.isEmpty() && !deadline.hasExpired()) {
            const std::size_t n = job->line->ReadAvailable(buffer);
            received.append(reinterpret_cast<const char*>(buffer), qsizetype(n));
            ack = sender->Read(1, 20);
        }
        QCOMPARE(ack, QByteArray(1, '\0'));
    };
    step("\x02lp\n");
    step(File('\x02', control, "cfA001scope"));
    step(control + '\0');
    step(File('\x03', print, "dfA001scope"));
    step(print + '\0');
    sender->Reset();
    received += ReadJob(*job->line);
    QCOMPARE(received, print);
}

// A data file over the limit is refused in the exchange, and the line says
// why.
void TestPrintListener::lpdJobOverTheLimit() {
    auto listener = PrintListener::Listen("127.0.0.1:0", PrintProtocol::Lpd);
    QVERIFY(listener);
    const auto sender = ConnectTcp(QString::fromStdString((*listener)->Address()));
    auto job = AcceptWithin(**listener);
    QVERIFY(sender && job);
    QVERIFY(sender->Send("\x02lp\n\x03"
                         "5000 dfA001scope\n"));
    QString why;
    QCOMPARE(ReadJob(*job->line, &why), QByteArray());
    QVERIFY2(why.contains("over the limit of 1000 bytes"), qPrintable(why));
    QCOMPARE(sender->Read(2, 2000), QByteArray("\0\x01", 2));
}

// A connection the printer has no room for is closed before a byte is read.
void TestPrintListener::refusedAtOnce() {
    auto listener = PrintListener::Listen("127.0.0.1:0", PrintProtocol::Raw);
    QVERIFY(listener);
    QVERIFY(!(*listener)->Refuse());
    const auto sender = ConnectTcp(QString::fromStdString((*listener)->Address()));
    QVERIFY(sender);
    std::optional<std::string> peer;
    QDeadlineTimer deadline(5000);
    while (!peer && !deadline.hasExpired())
        peer = (*listener)->Refuse();
    QCOMPARE(peer, std::optional<std::string>("127.0.0.1"));
    QVERIFY(sender->PeerClosed(2000));
}

void TestPrintListener::portsThatCannotBeListenedOn() {
    TcpListener taken;
    auto inUse = PrintListener::Listen(taken.Address().toStdString(), PrintProtocol::Raw);
    QVERIFY(!inUse);
    QVERIFY2(QString::fromStdString(inUse.error())
                 .startsWith("Cannot listen on " + taken.Address() + ": "),
             inUse.error().c_str());
    QVERIFY(inUse.error().find("Another program listens there.") != std::string::npos);

    for (const char* bad : {"9100", "[::1:9100", "host:port", "::1:9100", "1.2.3.4:70000"}) {
        auto refused = PrintListener::Listen(bad, PrintProtocol::Raw);
        QVERIFY2(!refused && refused.error().find("HOST:PORT") != std::string::npos, bad);
    }

    // A port below 1024, for a user the system does not let listen there.
    if (::geteuid() == 0) {
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            std::string text = "could not drop privileges";
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                auto low = PrintListener::Listen("127.0.0.1:515", PrintProtocol::Lpd);
                text = low ? "listened" : low.error();
            }
            (void)!::write(pipeEnds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray text;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, qsizetype(n));
        ::close(pipeEnds[0]);
        ::waitpid(child, nullptr, 0);
        QVERIFY2(text.contains("Permission denied") &&
                     text.contains("setcap cap_net_bind_service=+ep") &&
                     text.contains("a port from 1024 up"),
                 text.constData());
    }
}

QTEST_GUILESS_MAIN(TestPrintListener)
#include "test_print_listener.moc"
