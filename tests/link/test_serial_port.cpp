// CSerialPort against real pseudo-terminals: opening, exclusivity (also
// from another process), the line settings, bytes waiting, reads that return
// at once, a far end that vanishes, and the error texts, which name the port
// and what was being done and say what the user can do about a failure to
// open (also as another user than root, who is never denied).

#include <QProcess>
#include <QTest>
#include <cerrno>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include "link/port_list.h"
#include "link/serial_port.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

// The error code and text of the failure op raised; -1 and empty when it
// raised none.
struct Raised {
    long long code = -1;
    QString text;
};

template <class Op> Raised RaisedBy(Op op) {
    try {
        op();
    } catch (const CSerialException& error) {
        return {error.m_dwError, QString::fromStdString(error.ReportText())};
    }
    return {};
}

template <class Op> long long RaisedCode(Op op) {
    return RaisedBy(op).code;
}

// What a failure to open a missing port adds: the ports that exist here.
QString MissingPortAdvice() {
    const std::vector<SerialPortEntry> ports = ListSerialPorts();
    if (ports.empty())
        return "No serial port is plugged in.";
    QStringList names;
    for (const SerialPortEntry& port : ports)
        names << QString::fromStdString(port.path);
    return (ports.size() == 1 ? "The serial port here is " : "The serial ports here are ") +
           names.join(", ") + ".";
}

// This process's command name as /proc shows it to others.
QString OwnCommandName() {
    return QString::fromLatin1(TestSupport::ReadFile("/proc/self/comm")).trimmed();
}

} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void openFailures_data();
    void openFailures();
    void permissionDeniedAsAnotherUser();
    void openTwiceOnOneObject();
    void closeClosedPort();
    void lineSettings();
    void exclusiveOpen();
    void exclusiveAcrossProcesses();
    void bytesWaitingAndRead();
    void readReturnsAtOnceWhenEmpty();
    void readWithTotalTimeout();
    void peerVanishes_data();
    void peerVanishes();
    void errorTexts();
    void throwTakesErrno();
};

void TestSerialPort::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("leftOpen");
    QTest::newRow("missing") << "/dev/does-not-exist" << ENOENT
                             << "Cannot open /dev/does-not-exist: No such file or directory. " +
                                    MissingPortAdvice()
                             << false;
    QTest::newRow("no name set")
        << "" << ENOENT
        << "Cannot open the serial port (no name set): No such file or directory. " +
               MissingPortAdvice()
        << false;
    // Opened, but it is no serial line: the port stays open, as when the
    // line settings fail on a real port.
    QTest::newRow("not a serial line")
        << "/dev/null" << ENOTTY
        << "Cannot set 19200 baud 8N1 on /dev/null: Inappropriate ioctl for device" << true;
}

void TestSerialPort::openFailures() {
    QFETCH(QString, name);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, leftOpen);
    CSerialPort port;
    const Raised raised = RaisedBy([&] { port.Open(name.toStdString()); });
    QCOMPARE(raised.code, code);
    QCOMPARE(raised.text, text);
    QCOMPARE(port.IsOpen(), leftOpen);
    QCOMPARE(port.Name(), name.toStdString());
}

// Root is never denied: a child process drops to nobody and opens a port
// that belongs to the dialout group, as /dev/ttyUSB0 does.
void TestSerialPort::permissionDeniedAsAnotherUser() {
    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    const group* dialout = ::getgrnam("dialout");
    if (!dialout)
        QSKIP("this system has no dialout group");
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    const std::string path = pty.SlavePath();
    QCOMPARE(::chown(path.c_str(), 0, dialout->gr_gid), 0);
    QCOMPARE(::chmod(path.c_str(), 0660), 0);

    int out[2];
    QCOMPARE(::pipe(out), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(out[0]);
        std::string text = "not denied";
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                CSerialPort port;
                port.Open(path);
            } catch (const CSerialException& error) {
                text = error.ReportText();
            }
        } else {
            text = "could not become nobody";
        }
        const ssize_t written = ::write(out[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(out[1]);
    QByteArray said;
    char buffer[1024];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QString expected = QString("Cannot open %1: Permission denied. To use serial ports, "
                                     "join the group \"dialout\": sudo usermod -aG dialout ")
                                 .arg(QString::fromStdString(path));
    QVERIFY2(said.startsWith(expected.toUtf8()), said.constData());
    QVERIFY2(said.endsWith(", then log out and back in."), said.constData());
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
    const Raised raised = RaisedBy([&] { second.Open(pty.SlavePath()); });
    QCOMPARE(raised.code, EBUSY);
    // The lock's holder is this very process.
    QCOMPARE(raised.text,
             QString("Cannot open %1: Device or resource busy. It is in use by %2 (process %3).")
                 .arg(QString::fromStdString(pty.SlavePath()), OwnCommandName())
                 .arg(::getpid()));
    QVERIFY(!second.IsOpen());
    QVERIFY(first.IsOpen());
    first.Close();
    second.Open(pty.SlavePath());
    QVERIFY(second.IsOpen());
}

void TestSerialPort::exclusiveAcrossProcesses() {
    const QString cli = qEnvironmentVariable("ZORVIK_CLI");
    if (cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    TestSupport::IsolatedSettings isolated; // the child's settings store too
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());

    QProcess child;
    child.start(cli, {"capture", "--port", QString::fromStdString(pty.SlavePath()), "--ticks", "1",
                      "--tick-ms", "10"});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    // The child names the port, and this process as the one holding it.
    const QString err = QString::fromUtf8(child.readAllStandardError());
    const QString expected =
        QString("zorvik-cli: Cannot open %1: Device or resource busy. It is in use by %2 "
                "(process %3).\n")
            .arg(QString::fromStdString(pty.SlavePath()), OwnCommandName())
            .arg(::getpid());
    QCOMPARE(err, expected);
    QVERIFY(port.IsOpen());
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
    QTest::addColumn<QString>("doing");
    QTest::newRow("ClearError") << "ClearError"
                                << "read from";
    QTest::newRow("Read") << "Read"
                          << "read from";
    QTest::newRow("Write") << "Write"
                           << "write to";
    QTest::newRow("Flush") << "Flush"
                           << "finish writing to";
}

void TestSerialPort::peerVanishes() {
    QFETCH(QString, operation);
    QFETCH(QString, doing);
    // Shared with the operation's thread, which a hang would leave behind.
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    port->Open(pty->SlavePath());
    port->SetTimeouts(kPollTimeouts);
    pty->CloseMaster();

    auto raised = std::make_shared<Raised>();
    QVERIFY(TestSupport::FinishesWithin([port, raised, op = operation.toStdString()] {
        *raised = RaisedBy([&] {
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
    QCOMPARE(raised->code, EIO);
    QCOMPARE(raised->text, QString("Cannot %1 %2: Input/output error")
                               .arg(doing, QString::fromStdString(pty->SlavePath())));
}

void TestSerialPort::errorTexts() {
    std::string text = "old";
    QVERIFY(!CSerialException(123456).GetErrorMessage(text));
    QVERIFY(text.empty());
    QCOMPARE(CSerialException(123456).ReportText(), std::string("Command failed."));
    QCOMPARE(CSerialException(EBUSY).ReportText(), std::string("Device or resource busy"));

    // A failure of a port operation always has a text, even for a code the
    // system has none for.
    CSerialException unknown(123456);
    unknown.m_strDoing = "write to";
    unknown.m_strPort = "/dev/ttyUSB0";
    QCOMPARE(unknown.ReportText(), std::string("Cannot write to /dev/ttyUSB0: error 123456"));
}

void TestSerialPort::throwTakesErrno() {
    QCOMPARE(RaisedCode([] { ThrowSerialException(EACCES); }), EACCES);
    QCOMPARE(::close(-1), -1); // fails with EBADF
    QCOMPARE(RaisedCode([] { ThrowSerialException(0); }), EBADF);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
