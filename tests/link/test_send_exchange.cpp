// The Send exchange on a real pseudo-terminal: the typed line goes out with
// CR LF, the answer comes back as text with \xNN for unprintable bytes, the
// port is opened for the exchange and closed again unless a connection
// holds it, and a port failure becomes the text of the results area.
// Setting the adapter's address follows the same port rules.

#include <QTest>
#include <chrono>
#include <functional>
#include <thread>

#include "core/zorvik_app.h"
#include "link/adapter_address.h"
#include "link/send_exchange.h"
#include "support/app_on_pty.h"
#include "support/test_support.h"

namespace {

// Short waits keep the test quick; the rules are the same.
constexpr ExchangeTiming kTestTiming{300, 150, 2000, 4096};

// A far end that reads one line of `want` bytes and answers it.
class AnsweringPeer {
public:
    AnsweringPeer(const TestSupport::PtyPair& pty, qsizetype want, QByteArray answer)
        : m_thread([&pty, want, this, answer = std::move(answer)] {
              m_received = pty.Read(want);
              if (!answer.isEmpty())
                  pty.Write(answer);
          }) {}
    ~AnsweringPeer() { Join(); }
    const QByteArray& Received() {
        Join();
        return m_received;
    }

private:
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray m_received;
    std::thread m_thread;
};

// A far end that reads one line of `want` bytes, then writes the pieces
// with a pause between two (an empty piece only makes a pause).
class PacedPeer {
public:
    PacedPeer(const TestSupport::PtyPair& pty, qsizetype want, QList<QByteArray> pieces,
              int pauseMs)
        : m_thread([&pty, want, pieces = std::move(pieces), pauseMs] {
              pty.Read(want);
              for (qsizetype i = 0; i < pieces.size(); ++i) {
                  if (i > 0)
                      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                  pty.Write(pieces[i]);
              }
          }) {}
    ~PacedPeer() { m_thread.join(); }

private:
    std::thread m_thread;
};

// A reader that takes what lies between '<' and '>' for a print, and keeps
// every byte it is told.
struct AngleReader {
    bool inside = false;
    QByteArray seen;

    ExchangeRun operator()(std::span<const uint8_t> bytes) {
        seen.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        ExchangeRun run;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '<')
                inside = true;
            if (bytes[i] == '>') {
                inside = false;
                run.answerFrom = i + 1;
            }
        }
        if (inside)
            run.answerFrom = bytes.size();
        run.printGoesOn = inside;
        return run;
    }
};

} // namespace

class TestSendExchange : public QObject {
    Q_OBJECT

private slots:
    void showable_data();
    void showable();
    void opensAndClosesThePort_data();
    void opensAndClosesThePort();
    void usesTheOpenConnection();
    void answerCutAtLimit();
    void waitsThroughAPrint_data();
    void waitsThroughAPrint();
    void portFailures();
    void setAdapterAddress_data();
    void setAdapterAddress();
    void setAdapterAddressFails();
};

void TestSendExchange::showable_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("printable") << QByteArray("HP8590E, 1.2") << QString("HP8590E, 1.2");
    QTest::newRow("CR LF starts a new line") << QByteArray("a\r\nb\r\n") << QString("a\nb\n");
    QTest::newRow("lone LF shown, and breaks the line")
        << QByteArray("a\nb") << QString("a\\x0A\nb");
    QTest::newRow("lone CR shown") << QByteArray("a\rb\r") << QString("a\\x0Db\\x0D");
    QTest::newRow("LF CR is no line end") << QByteArray("a\n\rb") << QString("a\\x0A\n\\x0Db");
    QTest::newRow("backslash escaped") << QByteArray("\\x") << QString("\\x5Cx");
    QTest::newRow("control and high bytes")
        << QByteArray("\x00\x1b\x7f\x80\xff", 5) << QString("\\x00\\x1B\\x7F\\x80\\xFF");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestSendExchange::showable() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(ShowableAnswer(bytes.toStdString())), shown);
}

void TestSendExchange::opensAndClosesThePort_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("answer") << QByteArray("HP8590E\r\n") << QString("HP8590E\n");
    QTest::newRow("no answer") << QByteArray() << QString("(sent; no answer)");
}

void TestSendExchange::opensAndClosesThePort() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    TestSupport::AppOnPty rig;
    QVERIFY(rig.pty.IsValid());
    CZorvikApp& app = rig.app;

    AnsweringPeer peer(rig.pty, 5, answer);
    const std::string result =
        RunSendExchange(app.Port(), app.Settings().m_strPort, "ID;", kTestTiming);
    QCOMPARE(peer.Received(), QByteArray("ID;\r\n"));
    QCOMPARE(QString::fromStdString(result), shown);
    QVERIFY(!app.Port().IsOpen());
    // Closed for real: another opener gets the port.
    CSerialPort other;
    other.Open(rig.pty.SlavePath());
    QVERIFY(other.IsOpen());
}

// While "Comm" holds the port, the exchange uses it and leaves it open for
// the poll, which reads what has arrived.
void TestSendExchange::usesTheOpenConnection() {
    TestSupport::AppOnPty rig;
    QVERIFY(rig.pty.IsValid());
    CZorvikApp& app = rig.app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = "/dev/not-this-one"; });
    app.Port().Open(rig.pty.SlavePath());

    AnsweringPeer peer(rig.pty, 7, "OK\n");
    const std::string result =
        RunSendExchange(app.Port(), app.Settings().m_strPort, "++ver", kTestTiming);
    QCOMPARE(peer.Received(), QByteArray("++ver\r\n"));
    QCOMPARE(result, std::string("OK\\x0A\n"));
    QVERIFY(app.Port().IsOpen());
    auto byte = std::make_shared<char>();
    auto got = std::make_shared<std::size_t>(99);
    CSerialPort* port = &app.Port();
    QVERIFY(TestSupport::FinishesWithin([=] { *got = port->ReadAvailable(byte.get(), 1); }, 1000));
    QCOMPARE(*got, 0u);
}

void TestSendExchange::answerCutAtLimit() {
    TestSupport::AppOnPty rig;
    QVERIFY(rig.pty.IsValid());
    ExchangeTiming timing = kTestTiming;
    timing.maxBytes = 4;
    AnsweringPeer peer(rig.pty, 3, "abcdefgh");
    QCOMPARE(RunSendExchange(rig.app.Port(), rig.app.Settings().m_strPort, "X", timing),
             std::string("abcd"));
}

void TestSendExchange::waitsThroughAPrint_data() {
    QTest::addColumn<bool>("printUnderWay");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("seen");
    // Every pause (400 ms) is longer than the wait for an answer's first
    // byte, and all of them together longer than an answer may take.
    QTest::newRow("answer after the print")
        << false << QList<QByteArray>{"<", "xx", "xx", "xx", ">OK\r\n"} << QString("OK\n")
        << QByteArray("<xxxxxx>OK\r\n");
    QTest::newRow("print under way when sent") << true << QList<QByteArray>{"", "xx", "xx>OK\r\n"}
                                               << QString("OK\n") << QByteArray("xxxx>OK\r\n");
    QTest::newRow("no print: the answer's own waits")
        << false << QList<QByteArray>{"", "late"} << QString("(sent; no answer)") << QByteArray();
    QTest::newRow("stalled print ends the wait")
        << false << QList<QByteArray>{"<x"} << QString("(sent; no answer)") << QByteArray("<x");
}

// The instrument answers after a print under way: the exchange waits
// through the print, hands every byte to the reader and keeps as answer
// only what the reader does not count as print.
void TestSendExchange::waitsThroughAPrint() {
    QFETCH(bool, printUnderWay);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, shown);
    QFETCH(QByteArray, seen);
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
    ExchangeTiming timing = kTestTiming;
    timing.totalMs = 600;
    timing.printQuietMs = 700;
    timing.printTotalMs = 10000;

    AngleReader reader{printUnderWay, {}};
    std::string result;
    {
        PacedPeer peer(pty, 5, pieces, 400);
        result =
            RunSendExchange(app.Port(), app.Settings().m_strPort, "ID;", timing, std::ref(reader));
    }
    QCOMPARE(QString::fromStdString(result), shown);
    QCOMPARE(reader.seen, seen);
}

void TestSendExchange::portFailures() {
    TestSupport::AppOnPty rig;
    QVERIFY(rig.pty.IsValid());
    CZorvikApp& app = rig.app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = "/dev/does-not-exist"; });
    const std::string result =
        RunSendExchange(app.Port(), app.Settings().m_strPort, "ID;", kTestTiming);
    QVERIFY2(result.starts_with("Cannot open /dev/does-not-exist: No such file or directory. "),
             result.c_str());
    QVERIFY(!app.Port().IsOpen());

    // The adapter vanished while the connection holds the port.
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = rig.pty.SlavePath(); });
    app.Port().Open(rig.pty.SlavePath());
    rig.pty.CloseMaster();
    QCOMPARE(RunSendExchange(app.Port(), app.Settings().m_strPort, "ID;", kTestTiming),
             "Cannot write to " + rig.pty.SlavePath() + ": Input/output error");
    QVERIFY(app.Port().IsOpen()); // the poll's next tick reports it and switches off
}

void TestSendExchange::setAdapterAddress_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("port opened for it") << false;
    QTest::newRow("connection's port borrowed") << true;
}

// "++addr N" goes out with CR LF, and the port is left as it was found.
void TestSendExchange::setAdapterAddress() {
    QFETCH(bool, connected);
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
    if (connected)
        app.Port().Open(pty.SlavePath());

    const auto sent = SetAdapterAddress(app.Port(), app.Settings().m_strPort, 7);
    QVERIFY2(sent, TestSupport::FailureText(sent));
    QCOMPARE(pty.Read(10), QByteArray("++addr 7\r\n"));
    QCOMPARE(app.Port().IsOpen(), connected);
    if (connected) {
        // Still open for the poll, which reads what has arrived.
        auto byte = std::make_shared<char>();
        auto got = std::make_shared<std::size_t>(99);
        CSerialPort* port = &app.Port();
        QVERIFY(
            TestSupport::FinishesWithin([=] { *got = port->ReadAvailable(byte.get(), 1); }, 1000));
        QCOMPARE(*got, 0u);
    }
}

void TestSendExchange::setAdapterAddressFails() {
    CZorvikApp app;
    const auto sent = SetAdapterAddress(app.Port(), "/dev/does-not-exist", 7);
    QVERIFY(!sent);
    QVERIFY2(
        sent.error().starts_with("Cannot open /dev/does-not-exist: No such file or directory. "),
        sent.error().c_str());
    QVERIFY(!app.Port().IsOpen());
}

QTEST_APPLESS_MAIN(TestSendExchange)
#include "test_send_exchange.moc"
