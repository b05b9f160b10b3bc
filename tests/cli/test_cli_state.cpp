// zorvik-cli's state commands: a state saved from one simulated instrument
// and restored into another arrives unchanged, Check CRC reads it, and a
// silent instrument, a missing port and a short file fail with the reason.
// A port that cannot be opened gives the same message in every command
// that uses the port.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <thread>

#include "state/crc.h"
#include "support/pty_pair.h"
#include "support/run_cli.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

using TestSupport::CliRun;
using TestSupport::ReadFile;
using TestSupport::RunCli;
using TestSupport::SimProcess;
using TestSupport::WriteFile;

// A state block as the instrument sends it: "#A", the length, the body and
// the body's checksum.
QByteArray StateBlock(const QByteArray& body) {
    const int length = int(body.size()) + 2;
    const uint16_t crc =
        CalcCrc(reinterpret_cast<const uint8_t*>(body.constData()), std::size_t(body.size()));
    QByteArray block("#A");
    block += char(length >> 8);
    block += char(length & 0xFF);
    block += body;
    block += char(crc >> 8);
    block += char(crc & 0xFF);
    return block;
}

// Waits until the file holds expected (the simulator writes it when its
// state changes).
bool WaitForFile(const QString& path, const QByteArray& expected) {
    for (int i = 0; i < 100; ++i) {
        if (ReadFile(path) == expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

class TestCliState : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;

    // Runs a command of missingPort_data with --port, its .dat files in
    // the test's folder and a state file there to send.
    CliRun RunOnPort(QStringList args, const QString& port) {
        WriteFile(m_dir.filePath("state.dat"), StateBlock("a configuration"));
        args.insert(1, "--port");
        args.insert(2, port);
        for (QString& arg : args)
            if (arg.endsWith(".dat"))
                arg = m_dir.filePath(arg);
        return RunCli(args);
    }

private slots:
    void init() {
        if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty() ||
            TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-cli or zorvik-sim is not built");
    }

    void saveCheckRestore_data() {
        QTest::addColumn<QStringList>("line"); // the simulators' line
        QTest::newRow("serial") << QStringList{};
        QTest::newRow("LAN adapter") << QStringList{"--tcp", "127.0.0.1:0"};
    }

    void saveCheckRestore() {
        QFETCH(QStringList, line);
        const QString stateA = m_dir.filePath("a-state.dat");
        SimProcess simA(line + QStringList{"--state-out", stateA});
        QVERIFY2(!simA.Port().isEmpty(), "simulator A did not start");
        const QByteArray original = ReadFile(stateA);
        QVERIFY(original.size() > 4);

        const QString saved = m_dir.filePath("saved.dat");
        const CliRun save = RunCli({"save-state", "--port", simA.Port(), "--tick-ms", "50",
                                    "--timeout", "20", "-o", saved});
        QVERIFY2(save.status == 0, save.err.constData());
        QCOMPARE(ReadFile(saved), original);

        const CliRun check = RunCli({"check-crc", saved});
        QVERIFY2(check.status == 0, check.err.constData());
        const QRegularExpressionMatch match =
            QRegularExpression(
                "^Length: (\\d+), File CRC: ([0-9A-F]+), Calculated CRC: ([0-9A-F]+)\n$")
                .match(QString::fromLatin1(check.out));
        QVERIFY2(match.hasMatch(), check.out.constData());
        QCOMPARE(match.captured(1).toInt(), int(original.size()) - 4);
        QCOMPARE(match.captured(2), match.captured(3));

        const QString startB = m_dir.filePath("b-start.dat");
        WriteFile(startB, StateBlock("a different configuration"));
        const QString stateB = m_dir.filePath("b-state.dat");
        SimProcess simB(line + QStringList{"--state", startB, "--state-out", stateB});
        QVERIFY2(!simB.Port().isEmpty(), "simulator B did not start");
        QVERIFY(WaitForFile(stateB, ReadFile(startB)));

        const CliRun restore = RunCli({"restore-state", "--port", simB.Port(), saved});
        QVERIFY2(restore.status == 0, restore.err.constData());
        QVERIFY2(WaitForFile(stateB, original), "simulator B did not take the saved state");
    }

    void saveWithoutAnswer() {
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        const QString target = m_dir.filePath("silent.dat");
        const CliRun save = RunCli({"save-state", "--port", QString::fromStdString(pty.SlavePath()),
                                    "--tick-ms", "50", "--timeout", "1", "-o", target});
        QCOMPARE(save.status, 1);
        QVERIFY2(save.err.contains("no answer"), save.err.constData());
        QVERIFY(!QFile::exists(target));
    }

    void missingPort_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("save-state") << QStringList{"save-state", "-o", "none.dat"};
        QTest::newRow("restore-state") << QStringList{"restore-state", "state.dat"};
        QTest::newRow("capture") << QStringList{"capture", "--ticks", "1", "--tick-ms", "10"};
    }

    // The message names the port and what was being done, and lists the
    // serial ports that exist (or says none is plugged in); nothing else.
    void missingPort() {
        QFETCH(QStringList, args);
        const QString port = m_dir.filePath("no-such-port");
        const CliRun run = RunOnPort(args, port);
        QCOMPARE(run.status, 1);
        const QString err = QString::fromUtf8(run.err);
        const QString expected =
            "zorvik-cli: Cannot open " + port + ": No such file or directory. ";
        QVERIFY2(err.startsWith(expected), qPrintable(err));
        QVERIFY2(err.endsWith(".\n") && err.count('\n') == 1, qPrintable(err));
        QVERIFY(!QFile::exists(m_dir.filePath("none.dat")));
    }

    void refusedLanAdapter_data() { missingPort_data(); }

    // A LAN adapter that refuses the connection: the message names the
    // adapter's address and the reason, in every command.
    void refusedLanAdapter() {
        QFETCH(QStringList, args);
        const QString port = TestSupport::RefusingLoopbackPort();
        const CliRun run = RunOnPort(args, port);
        QCOMPARE(run.status, 1);
        QCOMPARE(QString::fromUtf8(run.err),
                 "zorvik-cli: Cannot connect to " + port + ": Connection refused\n");
        QVERIFY(!QFile::exists(m_dir.filePath("none.dat")));
    }

    void checkCrcBadFile() {
        const QString path = m_dir.filePath("short.dat");
        WriteFile(path, "abc");
        const CliRun check = RunCli({"check-crc", path});
        QCOMPARE(check.status, 1);
        QVERIFY(check.out.isEmpty());
        QVERIFY2(check.err.contains("3 bytes long"), check.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliState)
#include "test_cli_state.moc"
