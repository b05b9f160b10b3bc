// LAN adapters through CSerialPort over loopback TCP: which port names are
// LAN addresses, connecting with the socket options that notice a vanished
// adapter, bytes both ways, a refused connection, an unknown name, a
// connection the adapter closes, which fails like a hung-up serial line,
// and one it resets, whose last bytes are still read.

#include <QElapsedTimer>
#include <QTest>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "link/lan_address.h"
#include "link/serial_port.h"
#include "link/tcp_line.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

// A socket descriptor closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A loopback listener on a free port, standing in for a LAN adapter.
class Listener {
public:
    Listener() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_socket.fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_socket.fd, 1) != 0 ||
            ::getsockname(m_socket.fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    int Port() const { return m_port; }
    QString Name() const { return QString("127.0.0.1:%1").arg(m_port); }
    // The next connection, or -1 when none comes within a second.
    int Accept() {
        pollfd pfd{m_socket.fd, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) != 1)
            return -1;
        return ::accept4(m_socket.fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    Fd m_socket;
    int m_port = 0;
};

int SocketOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(fd, level, name, &value, &size);
    return value;
}

QString FailureOf(const std::function<void()>& op) {
    try {
        op();
    } catch (const CSerialException& error) {
        return QString::fromStdString(error.ReportText());
    }
    return {};
}

} // namespace

class TestLanPort : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void connectsWithKeepAlive();
    void bytesBothWays();
    void refused();
    void unknownName();
    void closedByTheAdapter();
    void resetByTheAdapter();
    void slowConnectKeepsWaitingBounded();
};

void TestLanPort::parse_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host"); // empty: a serial port
    QTest::addColumn<int>("port");
    QTest::newRow("host and port") << "192.168.1.20:1234"
                                   << "192.168.1.20" << 1234;
    QTest::newRow("name and port") << "gpib-lan.local:5000"
                                   << "gpib-lan.local" << 5000;
    QTest::newRow("ipv6 in brackets") << "[fe80::1]:1234"
                                      << "fe80::1" << 1234;
    QTest::newRow("scheme, default port") << "tcp://bench-adapter"
                                          << "bench-adapter" << 1234;
    QTest::newRow("scheme and port") << "tcp://10.0.0.5:99"
                                     << "10.0.0.5" << 99;
    QTest::newRow("scheme, ipv6") << "tcp://[::1]"
                                  << "::1" << 1234;
    QTest::newRow("serial by path, with colons")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"
        << "" << 0;
    QTest::newRow("serial device") << "/dev/ttyUSB0"
                                   << "" << 0;
    QTest::newRow("bare name") << "adapter"
                               << "" << 0;
    QTest::newRow("port 0") << "adapter:0"
                            << "" << 0;
    QTest::newRow("port too large") << "adapter:65536"
                                    << "" << 0;
    QTest::newRow("port not a number") << "adapter:12a"
                                       << "" << 0;
    QTest::newRow("ipv6 without brackets") << "fe80::1:1234"
                                           << "" << 0;
    QTest::newRow("empty host") << ":1234"
                                << "" << 0;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestLanPort::parse() {
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(int, port);
    const std::optional<LanAddress> lan = ParseLanAddress(name.toStdString());
    QCOMPARE(lan.has_value(), !host.isEmpty());
    if (!lan)
        return;
    QCOMPARE(QString::fromStdString(lan->host), host);
    QCOMPARE(lan->port, port);
}

// TCP_NODELAY, and keep-alive probes after 5 s, every second, 5 of them.
void TestLanPort::connectsWithKeepAlive() {
    Listener adapter;
    QVERIFY(adapter.Port() > 0);
    CSerialPort port;
    port.Open(adapter.Name().toStdString());
    QVERIFY(port.IsOpen());
    QVERIFY(port.IsLan());
    const int fd = port.NativeHandle();
    QCOMPARE(SocketOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
    QCOMPARE(SocketOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    QCOMPARE(SocketOption(fd, IPPROTO_TCP, TCP_KEEPIDLE), kKeepAliveIdleS);
    QCOMPARE(SocketOption(fd, IPPROTO_TCP, TCP_KEEPINTVL), kKeepAliveIntervalS);
    QCOMPARE(SocketOption(fd, IPPROTO_TCP, TCP_KEEPCNT), kKeepAliveProbes);
    QCOMPARE(kKeepAliveIdleS + kKeepAliveIntervalS * kKeepAliveProbes, 10);
    port.Close();
    QVERIFY(!port.IsOpen());
    QVERIFY(!port.IsLan());
}

// The same calls as on a serial line: a write arrives whole, the bytes the
// adapter sends are reported waiting and read, and a flush returns.
void TestLanPort::bytesBothWays() {
    Listener listener;
    CSerialPort port;
    port.Open(("tcp://127.0.0.1:" + std::to_string(listener.Port())));
    const Fd adapter(listener.Accept());
    QVERIFY(adapter.fd >= 0);

    port.Write("++ver\r\n", 7);
    port.Flush();
    char got[16] = {};
    QCOMPARE(::recv(adapter.fd, got, sizeof got, 0), ssize_t{7});
    QCOMPARE(QByteArray(got, 7), QByteArray("++ver\r\n"));

    QCOMPARE(::send(adapter.fd, "Prologix\r\n", 10, 0), ssize_t{10});
    QTRY_COMPARE(TestSupport::BytesWaiting(port.NativeHandle()), 10);
    char answer[32] = {};
    QCOMPARE(port.ReadAvailable(answer, sizeof answer), std::size_t{10});
    QCOMPARE(QByteArray(answer, 10), QByteArray("Prologix\r\n"));
    QCOMPARE(port.ReadAvailable(answer, sizeof answer), std::size_t{0});
}

void TestLanPort::refused() {
    CSerialPort port;
    const QString name = TestSupport::RefusingLoopbackPort();
    QCOMPARE(FailureOf([&] { port.Open(name.toStdString()); }),
             "Cannot connect to " + name + ": Connection refused");
    QVERIFY(!port.IsOpen());
}

// A name that cannot be looked up is said plainly, naming the target.
void TestLanPort::unknownName() {
    CSerialPort port;
    const QString text = FailureOf([&] { port.Open("tcp://no-such-adapter.invalid"); });
    QVERIFY2(text.startsWith("Cannot connect to no-such-adapter.invalid:1234: the name "
                             "no-such-adapter.invalid "),
             qPrintable(text));
    QVERIFY(!port.IsOpen());
}

// The adapter closing the connection: the bytes it sent first are read,
// then the port fails as a vanished serial adapter does, and a write
// fails without a SIGPIPE.
void TestLanPort::closedByTheAdapter() {
    Listener listener;
    CSerialPort port;
    port.Open(listener.Name().toStdString());
    {
        const Fd adapter(listener.Accept());
        QVERIFY(adapter.fd >= 0);
        QCOMPARE(::send(adapter.fd, "\x1b*rA", 4, 0), ssize_t{4});
    }
    char got[8] = {};
    QTRY_COMPARE(TestSupport::BytesWaiting(port.NativeHandle()), 4);
    QCOMPARE(port.ReadAvailable(got, sizeof got), std::size_t{4});
    QCOMPARE(FailureOf([&] { port.ReadAvailable(got, sizeof got); }),
             "Cannot read from " + listener.Name() + ": Input/output error");
    QVERIFY(!FailureOf([&] {
                 for (int i = 0; i < 100; ++i)
                     port.Write("ID;\r\n", 5);
             }).isEmpty());
}

// The adapter resetting the connection after it sent bytes: the read that
// meets the reset returns them, and the next one says what happened.
void TestLanPort::resetByTheAdapter() {
    Listener listener;
    CSerialPort port;
    port.Open(listener.Name().toStdString());
    {
        const Fd adapter(listener.Accept());
        QVERIFY(adapter.fd >= 0);
        QCOMPARE(::send(adapter.fd, "\x1b*rB\f", 5, 0), ssize_t{5});
        QTRY_COMPARE(TestSupport::BytesWaiting(port.NativeHandle()), 5);
        const linger reset{1, 0};
        QCOMPARE(::setsockopt(adapter.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    }
    const auto resetArrived = [&] {
        pollfd pfd{port.NativeHandle(), POLLIN, 0};
        return ::poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLERR);
    };
    QTRY_VERIFY(resetArrived());
    char got[64] = {};
    QCOMPARE(port.ReadAvailable(got, sizeof got), std::size_t{5});
    QCOMPARE(QByteArray(got, 5), QByteArray("\x1b*rB\f"));
    QCOMPARE(FailureOf([&] { port.ReadAvailable(got, sizeof got); }),
             "Cannot read from " + listener.Name() + ": Connection reset by peer");
}

// An adapter whose backlog is full takes no more connections: the connect
// gives up at the limit, and the caller's hook runs all the while, so a
// window goes on painting.
void TestLanPort::slowConnectKeepsWaitingBounded() {
    Listener adapter;
    std::vector<std::unique_ptr<Fd>> queued;
    // Fill the backlog until a connect no longer completes at once.
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
        auto fd = std::make_unique<Fd>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(adapter.Port()));
        ::connect(fd->fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd pfd{fd->fd, POLLOUT, 0};
        full = ::poll(&pfd, 1, 200) == 0;
        queued.push_back(std::move(fd));
    }
    if (!full)
        QSKIP("this system completes loopback connections past the backlog");
    int hooks = 0;
    QElapsedTimer timer;
    timer.start();
    const QString text = FailureOf([&] {
        TcpLine::Connect({"127.0.0.1", adapter.Port()}, std::chrono::milliseconds(500),
                         [&] { ++hooks; });
    });
    QCOMPARE(text, QString("Connection timed out"));
    QVERIFY(timer.elapsed() >= 450 && timer.elapsed() < 5000);
    QVERIFY2(hooks >= 5, qPrintable(QString::number(hooks)));
}

QTEST_GUILESS_MAIN(TestLanPort)
#include "test_lan_port.moc"
