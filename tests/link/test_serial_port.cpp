// CSerialPort against real pseudo-terminals: opening, exclusivity, the line
// settings, bytes waiting, reads that return at once, a far end that
// vanishes, and the error texts. (Exclusivity across processes is tested
// with zorvik-cli, in tests/cli.)

#include <QTest>
#include <cerrno>
#include <memory>
#include <termios.h>

#include "link/serial_port.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

// Runs op and returns the error code it raised, or -1 when it raised none.
template <class Op> long long RaisedCode(Op op) {
    try {
        op();
    } catch (const CSerialException& error) {
        return error.m_dwError;
    }
    return -1;
}

std::string MessageOf(uint32_t code) {
    std::string text;
    CSerialException(code).GetErrorMessage(text);
    return text;
}

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void missingPort();
    void openTwiceOnOneObject();
    void closeClosedPort();
    void lineSettings();
    void exclusiveOpen();
    void bytesWaitingAndRead();
    void readReturnsAtOnceWhenEmpty();
    void readWithTotalTimeout();
    void peerVanishes_data();
    void peerVanishes();
    void errorTexts();
    void throwTakesErrno();
};

void TestSerialPort::missingPort() {
    CSerialPort port;
    QCOMPARE(RaisedCode([&] { port.Open("/dev/does-not-exist"); }), 2);
    QCOMPARE(MessageOf(2), std::string("No such file or directory"));
    QVERIFY(!port.IsOpen());
    QCOMPARE(port.m_hComm, -1);
}

void TestSerialPort::openTwiceOnOneObject() {
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CSerialPort port;
    port.Open(pty.SlavePath());
    port.Open(pty.SlavePath()); // the object's own earlier handle is closed first
    QVERIFY(port.IsOpen());
    port.Close();
    // No handle (and no lock) of the first opening was left behind.
    CSerialPort other;
    other.Open(pty.SlavePath());
    QVERIFY(other.IsOpen());
}

void TestSerialPort::closeClosedPort() {
    CSerialPort port;
    port.Close();
    port.Close();
    QVERIFY(!port.IsOpen());
}

void TestSerialPort::lineSettings() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    termios tio{};
    QCOMPARE(::tcgetattr(port.m_hComm, &tio), 0);
    QCOMPARE(::cfgetispeed(&tio), speed_t(B19200));
    QCOMPARE(::cfgetospeed(&tio), speed_t(B19200));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));

    // Raw both ways: CR, LF and control bytes pass unchanged.
    const QByteArray bytes("a\r\nb\x03\x1a\x7f\x11\x13", 10);
    QVERIFY(pty.Write(bytes));
    QVERIFY(TestSupport::WaitForBytes(port.m_hComm, int(bytes.size())));
    char in[32] = {};
    QCOMPARE(port.Read(in, sizeof in), std::size_t(bytes.size()));
    QCOMPARE(QByteArray(in, bytes.size()), bytes);
    port.Write(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(pty.Read(bytes.size()), bytes);
}

void TestSerialPort::exclusiveOpen() {
    TestSupport::PtyPair pty;
    CSerialPort first, second;
    first.Open(pty.SlavePath());
    QCOMPARE(RaisedCode([&] { second.Open(pty.SlavePath()); }), EBUSY);
    QCOMPARE(MessageOf(EBUSY), std::string("Device or resource busy"));
    QVERIFY(!second.IsOpen());
    QVERIFY(first.IsOpen());
    first.Close();
    second.Open(pty.SlavePath());
    QVERIFY(second.IsOpen());
}

void TestSerialPort::bytesWaitingAndRead() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    port.SetTimeouts(kPollTimeouts);
    QCOMPARE(port.ClearError().cbInQue, 0u);

    const QByteArray bytes("\x1b*b5W\x00\x01\x02\x03\x04 tail", 16);
    QVERIFY(pty.Write(bytes));
    QVERIFY(TestSupport::WaitForBytes(port.m_hComm, int(bytes.size())));
    QCOMPARE(port.ClearError().cbInQue, uint32_t(bytes.size()));

    char in[64] = {};
    QCOMPARE(port.Read(in, 6), 6u); // at most the capacity
    QCOMPARE(port.ClearError().cbInQue, uint32_t(bytes.size() - 6));
    QCOMPARE(port.Read(in + 6, sizeof in - 6), std::size_t(bytes.size() - 6));
    QCOMPARE(QByteArray(in, bytes.size()), bytes);
    QCOMPARE(port.ClearError().cbInQue, 0u);
}

void TestSerialPort::readReturnsAtOnceWhenEmpty() {
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    port->Open(pty->SlavePath());
    port->SetTimeouts(kPollTimeouts);
    auto got = std::make_shared<std::size_t>(99);
    QVERIFY(TestSupport::FinishesWithin([pty, port, got] {
        char in[2000];
        *got = port->Read(in, sizeof in);
    }));
    QCOMPARE(*got, 0u);
}

void TestSerialPort::readWithTotalTimeout() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    port.SetTimeouts(CommTimeouts{0, 0, 50, 0, 0});
    char in[8] = {};
    QCOMPARE(port.Read(in, sizeof in), 0u); // nothing came within the time-out: no error
    QVERIFY(pty.Write("abc"));
    port.SetTimeouts(CommTimeouts{0, 0, 5000, 0, 0});
    QCOMPARE(port.Read(in, 3), 3u);
    QCOMPARE(QByteArray(in, 3), QByteArray("abc"));
}

void TestSerialPort::peerVanishes_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("ClearError") << "ClearError";
    QTest::newRow("Read") << "Read";
    QTest::newRow("Write") << "Write";
    QTest::newRow("Flush") << "Flush";
}

void TestSerialPort::peerVanishes() {
    QFETCH(QString, operation);
    // Shared with the operation's thread, which a hang would leave behind.
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    port->Open(pty->SlavePath());
    port->SetTimeouts(kPollTimeouts);
    pty->CloseMaster();

    auto code = std::make_shared<long long>(0);
    QVERIFY(TestSupport::FinishesWithin([port, code, op = operation.toStdString()] {
        *code = RaisedCode([&] {
            char buffer[64] = {};
            if (op == "ClearError")
                port->ClearError();
            else if (op == "Read")
                port->Read(buffer, sizeof buffer);
            else if (op == "Write")
                port->Write("ID;\r\n", 5);
            else
                port->Flush();
        });
    }));
    QCOMPARE(*code, EIO);
}

void TestSerialPort::errorTexts() {
    std::string text = "old";
    QVERIFY(!CSerialException(123456).GetErrorMessage(text));
    QVERIFY(text.empty());
    QCOMPARE(CSerialException(123456).ReportText(), std::string("Command failed."));
    QCOMPARE(CSerialException(EBUSY).ReportText(), std::string("Device or resource busy"));
}

void TestSerialPort::throwTakesErrno() {
    QCOMPARE(RaisedCode([] { ThrowSerialException(EACCES); }), EACCES);
    QCOMPARE(::close(-1), -1); // fails with EBADF
    QCOMPARE(RaisedCode([] { ThrowSerialException(0); }), EBADF);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
