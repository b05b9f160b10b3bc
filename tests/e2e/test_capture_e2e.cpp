// zorvik-cli capture against zorvik-sim over a real pseudo-terminal: the
// saved image equals the simulator's print under the drawing rules, also
// when the print trickles in or comes wrapped in noise; a vanishing adapter
// ends the capture with an error and without a hang; SIGTERM ends it
// cleanly.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

#include "core/zorvik_app.h"
#include "link/adapter_lines.h"
#include "support/simulator.h"

namespace {

using TestSupport::Binary;
using TestSupport::FirstDifference;
using TestSupport::Simulator;

constexpr int kStartMs = TestSupport::kSimStartMs;
constexpr int kCaptureMs = 60000;

// zorvik-cli with its settings store and home folder inside dir.
class Cli {
public:
    explicit Cli(const QString& dir) : m_dir(dir) {
        QDir(dir).mkpath("config");
        QDir(dir).mkpath("home");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", dir + "/config");
        env.insert("HOME", dir + "/home");
        m_process.setProcessEnvironment(env);
    }

    void StartCapture(const QString& port, const QStringList& extra) {
        m_process.start(Binary("ZORVIK_CLI"),
                        QStringList{"capture", "--port", port, "--pattern", m_dir + "/dump%03d.png",
                                    "--tick-ms", "50"} +
                            extra);
    }

    // Collects what stderr has given so far.
    QString Stderr() {
        m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_stderr;
    }
    QString Stdout() {
        m_stdout += QString::fromLocal8Bit(m_process.readAllStandardOutput());
        return m_stdout;
    }
    QProcess& Process() { return m_process; }
    QString SettingsFile() const { return m_dir + "/config/Tovrane/Zorvik.conf"; }

private:
    QString m_dir;
    QProcess m_process;
    QString m_stderr, m_stdout;
};

// Every "Buffer size: N Idle: I" status line, as (N, I).
QList<QPair<int, int>> StatusLines(const QString& text) {
    static const QRegularExpression line("Buffer size: (\\d+) Idle: (\\d+)");
    QList<QPair<int, int>> out;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out.append({match.captured(1).toInt(), match.captured(2).toInt()});
    }
    return out;
}

} // namespace

class TestCaptureE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (Binary("ZORVIK_SIM").isEmpty() || Binary("ZORVIK_CLI").isEmpty())
            QSKIP("ZORVIK_SIM and ZORVIK_CLI are not set");
    }

    void capturesOnePrint_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("signalPrint");
        QTest::addColumn<int>("minReceivingTicks");
        QTest::newRow("print on connect") << QStringList{"--print-on-connect"} << false << 1;
        QTest::newRow("print on SIGUSR1") << QStringList{} << true << 1;
        QTest::newRow("trickled over many ticks")
            << QStringList{"--print-on-connect", "--trickle", "100", "--trickle-ms", "5"} << false
            << 3;
        QTest::newRow("noise around the print")
            << QStringList{"--print-on-connect", "--garbage"} << false << 1;
    }

    // One print is saved as dump 2 (the stored counter starts at 1), and
    // its pixels are the print's picture.
    void capturesOnePrint() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, signalPrint);
        QFETCH(int, minReceivingTicks);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        QVERIFY(!expected.isNull());

        Simulator sim;
        QVERIFY(sim.Start(simArgs));
        Cli cli(dir.path());
        cli.StartCapture(sim.Port(), {"--dumps", "1", "--ticks", "1200"});
        QVERIFY(cli.Process().waitForStarted(kStartMs));
        if (signalPrint) {
            // Once the capture is polling, the print is asked for.
            QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().contains("Idle:"), kStartMs);
            ::kill(static_cast<pid_t>(sim.Process().processId()), SIGUSR1);
        }
        QVERIFY(cli.Process().waitForFinished(kCaptureMs));
        QCOMPARE(cli.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.Process().exitCode(), 0);

        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(cli.Stdout(), saved + "\n");
        QImage actual(saved);
        QVERIFY(!actual.isNull());
        actual = actual.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(actual.size(), expected.size());
        QVERIFY2(actual == expected, qPrintable(FirstDifference(actual, expected)));
        QCOMPARE(QSettings(cli.SettingsFile(), QSettings::IniFormat).value("Settings/Lastdump"),
                 QVariant(2));

        int receiving = 0;
        for (const auto& [size, idle] : StatusLines(cli.Stderr()))
            receiving += idle == 1 ? 1 : 0;
        QVERIFY2(receiving >= minReceivingTicks, qPrintable(QString::number(receiving)));
    }

    // The adapter vanishes 5000 bytes into the print: the capture ends with
    // the system's error and status 1, after having kept every byte sent.
    void vanishingAdapterEndsCapture() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int kVanishAfter = 5000;
        Simulator sim;
        QVERIFY(sim.Start({"--print-on-connect", "--vanish-after", QString::number(kVanishAfter)}));
        Cli cli(dir.path());
        cli.StartCapture(sim.Port(), {"--dumps", "1", "--ticks", "1200"});
        QVERIFY(cli.Process().waitForFinished(kCaptureMs));
        QCOMPARE(cli.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.Process().exitCode(), 1);
        const QString err = cli.Stderr();
        QVERIFY2(err.contains("zorvik-cli: Input/output error"), qPrintable(err.right(300)));
        int largest = 0;
        for (const auto& [size, idle] : StatusLines(err))
            largest = std::max(largest, size);
        // The identity answer and the print's first bytes, all kept.
        QVERIFY2(largest >= kVanishAfter && largest < kVanishAfter + 100,
                 qPrintable(QString::number(largest)));
        QCOMPARE(cli.Stdout(), QString());
        QVERIFY(!QFile::exists(dir.path() + "/dump002.png"));
        QVERIFY(sim.Process().waitForFinished(kStartMs));
    }

    // SIGTERM switches the connection off and ends with status 0; the line
    // carried the four set-up lines and nothing else.
    void sigtermEndsCaptureCleanly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.path() + "/wire.bin";
        Simulator sim;
        QVERIFY(sim.Start({"--record", record}));
        Cli cli(dir.path());
        cli.StartCapture(sim.Port(), {});
        QVERIFY(cli.Process().waitForStarted(kStartMs));
        QTRY_VERIFY_WITH_TIMEOUT(cli.Stderr().contains("Idle: 2"), kStartMs);
        cli.Process().terminate();
        QVERIFY(cli.Process().waitForFinished(kStartMs));
        QCOMPARE(cli.Process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.Process().exitCode(), 0);

        QByteArray setup;
        for (AdapterLine line : {AdapterLine::EotDisable, AdapterLine::AutoCrLf,
                                 AdapterLine::Identify, AdapterLine::LocalCrLf}) {
            const std::string_view bytes = AdapterLineBytes(line);
            setup.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
        }
        QFile wire(record);
        QVERIFY(wire.open(QIODevice::ReadOnly));
        QCOMPARE(wire.readAll(), setup);
    }
};

QTEST_GUILESS_MAIN(TestCaptureE2e)
#include "test_capture_e2e.moc"
