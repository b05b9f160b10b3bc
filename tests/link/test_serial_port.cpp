// CSerialPort against real pseudo-terminals: opening, exclusivity, the line
// settings, reads of what has arrived and reads that wait for bytes, a far
// end that vanishes, writes and flushes to a far end that stops reading or
// reads slowly, a write's total deadline, a stop that ends every wait, and
// the error texts, which name the port and what was being done
// and say what the user can do about a failure to open (also as another
// user than root, who is never denied). Exclusivity across processes is
// tested with zorvik-cli, in tests/cli.

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <grp.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>

#include "link/port_list.h"
#include "link/serial_port.h"
#include "link/tcp_line.h"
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

// A far end that reads slowly: a few bytes at a time, with a pause between,
// on a thread of its own, until told to stop. What it read is kept.
class SlowReader {
public:
    SlowReader(int fd, std::size_t chunk)
        : m_thread([this, fd, chunk] {
              std::vector<char> buffer(chunk);
              while (!m_stop) {
                  const ssize_t n = ::read(fd, buffer.data(), chunk);
                  if (n > 0)
                      m_got.append(buffer.data(), n);
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~SlowReader() { Stop(); }

    // Ends the reading; returns everything read.
    QByteArray Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_got;
    }

private:
    std::atomic<bool> m_stop{false};
    QByteArray m_got;
    std::thread m_thread;
};

// A unix socket pair standing in for a line with a real output queue: a
// pseudo-terminal reports none (its queue is always empty to TIOCOUTQ), a
// socket's unread bytes are what SIOCOUTQ, the same request, reports.
struct QueuedLine {
    int near = -1, far = -1;
    QueuedLine() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0) {
            near = fds[0];
            far = fds[1];
        }
    }
    ~QueuedLine() {
        ::close(far); // near belongs to the port that took it over
    }
    // Queues bytes on the near end in separate chunks, as separate writes
    // of a port would; the far end has not read them yet.
    bool Queue(int chunks, int size) const {
        const QByteArray chunk(size, 'q');
        for (int i = 0; i < chunks; ++i)
            if (::write(near, chunk.constData(), std::size_t(size)) != size)
                return false;
        return true;
    }
};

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
    void readWhatHasArrived();
    void readReturnsAtOnceWhenEmpty();
    void readArriving_data();
    void readArriving();
    void peerVanishes_data();
    void peerVanishes();
    void writeToAFrozenPeerFails_data();
    void writeToAFrozenPeerFails();
    void slowReaderIsNotCutOff();
    void writeHasATotalDeadline();
    void farEndSlowerThanTheSlowestRate_data();
    void farEndSlowerThanTheSlowestRate();
    void stopEndsEveryWait_data();
    void stopEndsEveryWait();
    void flushWatchesTheOutputQueue_data();
    void flushWatchesTheOutputQueue();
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
    QCOMPARE(::tcgetattr(port.NativeHandle(), &tio), 0);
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
    QVERIFY(TestSupport::WaitForBytes(port.NativeHandle(), int(bytes.size())));
    char in[32] = {};
    QCOMPARE(port.ReadAvailable(in, sizeof in), std::size_t(bytes.size()));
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

void TestSerialPort::readWhatHasArrived() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    const QByteArray bytes("\x1b*b5W\x00\x01\x02\x03\x04 tail", 16);
    QVERIFY(pty.Write(bytes));
    QVERIFY(TestSupport::WaitForBytes(port.NativeHandle(), int(bytes.size())));

    char in[64] = {};
    QCOMPARE(port.ReadAvailable(in, 6), 6u); // at most the capacity
    QCOMPARE(TestSupport::BytesWaiting(port.NativeHandle()), int(bytes.size() - 6));
    QCOMPARE(port.ReadAvailable(in + 6, sizeof in - 6), std::size_t(bytes.size() - 6));
    QCOMPARE(QByteArray(in, bytes.size()), bytes);
    QCOMPARE(port.ReadAvailable(in, sizeof in), 0u);
}

void TestSerialPort::readReturnsAtOnceWhenEmpty() {
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    port->Open(pty->SlavePath());
    auto got = std::make_shared<std::size_t>(99);
    QVERIFY(TestSupport::FinishesWithin([pty, port, got] {
        char in[2000];
        *got = port->ReadAvailable(in, sizeof in);
    }));
    QCOMPARE(*got, 0u);
}

// A read that waits: for the first bytes until its deadline, then on
// through pauses shorter than its gap. The far end sends "ab", pauses,
// then sends "cd".
void TestSerialPort::readArriving_data() {
    QTest::addColumn<int>("pauseMs"); // -1: the far end sends nothing
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("nothing comes by the deadline") << -1 << 0 << QByteArray();
    QTest::newRow("no gap: what has arrived") << 400 << 0 << QByteArray("ab");
    QTest::newRow("pause longer than the gap") << 400 << 50 << QByteArray("ab");
    QTest::newRow("pause shorter than the gap") << 100 << 2000 << QByteArray("abcd");
}

void TestSerialPort::readArriving() {
    QFETCH(int, pauseMs);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, read);
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    std::jthread farEnd([&] {
        if (pauseMs < 0)
            return;
        pty.Write("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pty.Write("cd");
    });
    const int waitMs = pauseMs < 0 ? 100 : 5000;
    QElapsedTimer timer;
    timer.start();
    char in[8] = {};
    const std::size_t got =
        port.ReadArriving(in, sizeof in, LineClock::now() + std::chrono::milliseconds(waitMs),
                          std::chrono::milliseconds(gapMs));
    const qint64 took = timer.elapsed();
    farEnd.join();
    QCOMPARE(QByteArray(in, qsizetype(got)), read);
    if (pauseMs < 0)
        QVERIFY2(took >= waitMs, qPrintable(QString::number(took)));
    else
        QVERIFY2(took < waitMs, qPrintable(QString::number(took)));
}

void TestSerialPort::peerVanishes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("doing");
    QTest::newRow("ReadAvailable") << "ReadAvailable"
                                   << "read from";
    QTest::newRow("ReadArriving") << "ReadArriving"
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
    pty->CloseMaster();

    auto raised = std::make_shared<Raised>();
    QVERIFY(TestSupport::FinishesWithin([port, raised, op = operation.toStdString()] {
        *raised = RaisedBy([&] {
            char buffer[64] = {};
            if (op == "ReadAvailable")
                port->ReadAvailable(buffer, sizeof buffer);
            else if (op == "ReadArriving")
                port->ReadArriving(buffer, sizeof buffer,
                                   LineClock::now() + std::chrono::seconds(1));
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

void TestSerialPort::writeToAFrozenPeerFails_data() {
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("300 ms") << 300 << "The adapter took no byte for 300 ms.";
    QTest::newRow("whole seconds") << 1000 << "The adapter took no byte for 1 s.";
}

void TestSerialPort::writeToAFrozenPeerFails() {
    QFETCH(int, limitMs);
    QFETCH(QString, text);
    // The far end never reads: once the pty's buffer is full the line takes
    // nothing more. Shared with the write's thread, which a hang would leave.
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    port->Open(pty->SlavePath());
    port->SetStallLimit(std::chrono::milliseconds(limitMs));
    auto raised = std::make_shared<Raised>();
    auto took = std::make_shared<qint64>(0);
    QVERIFY(TestSupport::FinishesWithin(
        [port, raised, took] {
            const std::string bytes(256 * 1024, 'x'); // far more than the pty holds
            QElapsedTimer timer;
            timer.start();
            *raised = RaisedBy([&] { port->Write(bytes.data(), bytes.size()); });
            *took = timer.elapsed();
        },
        limitMs + 5000));
    QCOMPARE(raised->code, ETIMEDOUT);
    QCOMPARE(raised->text,
             "Cannot write to " + QString::fromStdString(pty->SlavePath()) + ": " + text);
    QVERIFY2(*took >= limitMs, qPrintable(QString::number(*took)));
    // The port closes at once; the bytes that did reach the line are there.
    QVERIFY(TestSupport::FinishesWithin([port] { port->Close(); }));
    QVERIFY(!pty->Read(1, 100).isEmpty());
}

void TestSerialPort::slowReaderIsNotCutOff() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    const auto limit = std::chrono::milliseconds(300);
    port.SetStallLimit(limit);
    QByteArray bytes;
    for (int i = 0; bytes.size() < 48 * 1024; ++i)
        bytes += QByteArray::number(i) + ' ';

    // 512 bytes every 20 ms: the write waits on a full buffer again and
    // again, and takes several stall limits in all, but bytes keep moving.
    SlowReader reader(pty.Master(), 512);
    QElapsedTimer timer;
    timer.start();
    port.Write(bytes.constData(), std::size_t(bytes.size()));
    const qint64 took = timer.elapsed();
    QVERIFY2(took > 2 * limit.count(), qPrintable(QString::number(took)));
    QByteArray got = reader.Stop();
    got += pty.Read(bytes.size() - got.size());
    QCOMPARE(got.size(), bytes.size());
    QVERIFY(got == bytes);
}

// A far end that reads on, slowly, never stalls a write; its deadline
// ends it all the same.
void TestSerialPort::writeHasATotalDeadline() {
    TestSupport::PtyPair pty;
    CSerialPort port;
    port.Open(pty.SlavePath());
    const std::string bytes(256 * 1024, 'x'); // far more than 300 ms of the slow reader
    SlowReader reader(pty.Master(), 512);
    QElapsedTimer timer;
    timer.start();
    const Raised raised = RaisedBy([&] {
        port.Write(bytes.data(), bytes.size(), LineClock::now() + std::chrono::milliseconds(300));
    });
    const qint64 took = timer.elapsed();
    QCOMPARE(raised.code, ETIMEDOUT);
    QCOMPARE(raised.text, "Cannot write to " + QString::fromStdString(pty.SlavePath()) +
                              ": Connection timed out");
    QVERIFY2(took >= 300 && took < CSerialPort::kStallLimit.count(),
             qPrintable(QString::number(took)));
    QVERIFY(!reader.Stop().isEmpty());
}

// A far end that reads on, but slower than the slowest rate, cannot hold
// a write or a flush for ever: it takes bytes within every stall limit, and
// is given up all the same once the bytes have had the time they take at
// that rate. The rate is raised here so as not to write much.
void TestSerialPort::farEndSlowerThanTheSlowestRate_data() {
    QTest::addColumn<bool>("flush");
    QTest::newRow("write") << false;
    QTest::newRow("flush") << true;
}

void TestSerialPort::farEndSlowerThanTheSlowestRate() {
    QFETCH(bool, flush);
    // A pty for the write: it holds a little and is read 512 bytes every
    // 20 ms. A socket for the flush, as a pty reports no output queue.
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto line = std::make_shared<QueuedLine>();
    QVERIFY(line->far >= 0);
    auto port = std::make_shared<CSerialPort>();
    if (flush) {
        port->Adopt(std::make_unique<TcpLine>(line->near), "the line");
        QVERIFY(line->Queue(32, 4096));
    } else {
        port->Open(pty->SlavePath());
    }
    port->SetStallLimit(std::chrono::milliseconds(300));
    port->SetSlowestRate(256 * 1024); // 256 KiB may take the stall limit and 1 s
    SlowReader reader(flush ? line->far : pty->Master(), 512);
    auto raised = std::make_shared<Raised>();
    QVERIFY(TestSupport::FinishesWithin(
        [port, raised, flush] {
            *raised = RaisedBy([&] {
                if (flush) {
                    port->Flush();
                } else {
                    const std::string bytes(256 * 1024, 'x');
                    port->Write(bytes.data(), bytes.size());
                }
            });
        },
        8000));
    QCOMPARE(raised->code, ETIMEDOUT);
    QVERIFY2(raised->text.contains(": The adapter took the bytes too slowly: they were not all "
                                   "out within "),
             qPrintable(raised->text));
    const qsizetype got = reader.Stop().size();
    QVERIFY2(got > 0 && got < (flush ? 128 : 256) * 1024, qPrintable(QString::number(got)));
}

// A byte in the stop pipe ends a wait at once, long before the stall
// limit or the deadline, and is left there for the pipe's owner.
void TestSerialPort::stopEndsEveryWait_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("doing");
    QTest::newRow("write to a frozen far end") << "Write"
                                               << "write to";
    QTest::newRow("read that waits") << "ReadArriving"
                                     << "read from";
}

void TestSerialPort::stopEndsEveryWait() {
    QFETCH(QString, operation);
    QFETCH(QString, doing);
    auto pty = std::make_shared<TestSupport::PtyPair>();
    auto port = std::make_shared<CSerialPort>();
    int stop[2];
    QCOMPARE(::pipe(stop), 0);
    port->SetStopDescriptor(stop[0]); // before Open: the port keeps it
    port->Open(pty->SlavePath());
    auto raised = std::make_shared<Raised>();
    std::jthread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        [[maybe_unused]] const ssize_t n = ::write(stop[1], "x", 1);
    });
    QVERIFY(TestSupport::FinishesWithin(
        [port, raised, op = operation.toStdString()] {
            *raised = RaisedBy([&] {
                if (op == "Write") {
                    const std::string bytes(256 * 1024, 'x');
                    port->Write(bytes.data(), bytes.size());
                } else {
                    char in[8];
                    port->ReadArriving(in, sizeof in, LineClock::now() + std::chrono::seconds(60));
                }
            });
        },
        3000));
    stopper.join();
    QCOMPARE(raised->code, ECANCELED);
    QCOMPARE(raised->text, QString("Cannot %1 %2: the program was asked to stop")
                               .arg(doing, QString::fromStdString(pty->SlavePath())));
    char byte = 0;
    QCOMPARE(::read(stop[0], &byte, 1), ssize_t{1});
    port->Close();
    ::close(stop[0]);
    ::close(stop[1]);
}

void TestSerialPort::flushWatchesTheOutputQueue_data() {
    QTest::addColumn<bool>("farEndReads");
    QTest::newRow("frozen far end") << false;
    QTest::newRow("slow far end") << true;
}

void TestSerialPort::flushWatchesTheOutputQueue() {
    QFETCH(bool, farEndReads);
    auto line = std::make_shared<QueuedLine>();
    QVERIFY(line->far >= 0);
    auto port = std::make_shared<CSerialPort>();
    port->Adopt(std::make_unique<TcpLine>(line->near), ""); // the port's own from here on
    const auto limit = std::chrono::milliseconds(200);
    port->SetStallLimit(limit);
    // 32 chunks: read one every 20 ms, they take three times the limit.
    QVERIFY(line->Queue(32, 4096));

    std::unique_ptr<SlowReader> reader;
    if (farEndReads)
        reader = std::make_unique<SlowReader>(line->far, 4096);
    auto raised = std::make_shared<Raised>();
    auto took = std::make_shared<qint64>(0);
    QVERIFY(TestSupport::FinishesWithin([port, raised, took] {
        QElapsedTimer timer;
        timer.start();
        *raised = RaisedBy([&] { port->Flush(); });
        *took = timer.elapsed();
    }));
    if (farEndReads) {
        QCOMPARE(raised->code, -1);
        QVERIFY2(*took > 2 * limit.count(), qPrintable(QString::number(*took)));
        QCOMPARE(reader->Stop().size(), 32 * 4096);
    } else {
        QCOMPARE(raised->code, ETIMEDOUT);
        QCOMPARE(raised->text, QString("Cannot finish writing to the serial port (no name set): "
                                       "The adapter took no byte for 200 ms."));
        QVERIFY(*took >= limit.count());
    }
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
    unknown.m_doing = "write to";
    unknown.m_port = "/dev/ttyUSB0";
    QCOMPARE(unknown.ReportText(), std::string("Cannot write to /dev/ttyUSB0: error 123456"));

    // Code that knows only std::exception reads the same texts, as they
    // stand when it asks.
    const std::exception& plain = unknown;
    QCOMPARE(std::string(plain.what()), unknown.ReportText());
    unknown.m_port = "/dev/ttyUSB1";
    QCOMPARE(std::string(plain.what()), std::string("Cannot write to /dev/ttyUSB1: error 123456"));
    QCOMPARE(std::string(static_cast<const std::exception&>(CSerialException(123456)).what()),
             std::string("Command failed."));
    QCOMPARE(
        std::string(static_cast<const std::exception&>(CMessageException("Too short.")).what()),
        std::string("Too short."));
}

void TestSerialPort::throwTakesErrno() {
    QCOMPARE(RaisedCode([] { ThrowSerialException(EACCES); }), EACCES);
    QCOMPARE(::close(-1), -1); // fails with EBADF
    QCOMPARE(RaisedCode([] { ThrowSerialException(0); }), EBADF);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "test_serial_port.moc"
