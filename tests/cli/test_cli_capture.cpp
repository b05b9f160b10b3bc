// zorvik-cli capture against zorvik-sim over a real pseudo-terminal: the
// saved image equals the simulator's print under the drawing rules, also
// when the print trickles in, comes wrapped in noise, or has its rows
// compressed or split into colour planes; a vanishing adapter
// ends the capture with an error and without a hang; SIGTERM ends it
// cleanly; a port another process holds is refused.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <thread>

#include "core/zorvik_app.h"
#include "link/adapter_lines.h"
#include "link/serial_port.h"
#include "present/postscript.h"
#include "present/raster_image.h"
#include "support/loopback_tcp.h"
#include "support/pdf_page.h"
#include "support/pty_pair.h"
#include "support/run_cli.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

using TestSupport::CliRun;
using TestSupport::OwnFolders;
using TestSupport::RunCli;
using TestSupport::SimProcess;
using TestSupport::StartCli;

constexpr int kStartMs = 10000;

// A saved plot as a picture: an image read back, an SVG drawn by
// QSvgRenderer, a PDF page rendered by poppler.
QImage PlotPicture(const QString& path) {
    if (path.endsWith(".pdf"))
        return PdfPage::Render(path, 72, QRect(0, 0, 595, 842));
    if (path.endsWith(".svg")) {
        QSvgRenderer svg(path);
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        return image;
    }
    return QImage(path);
}
constexpr int kCaptureMs = 60000;

// A capture on port saving its pictures in dir, with a quick tick.
QStringList CaptureArgs(const QString& dir, const QString& port, const QStringList& extra) {
    return QStringList{"capture",   "--port", port, "--pattern", dir + "/dump%03d.png",
                       "--tick-ms", "50"} +
           extra;
}

QString SettingsFile(const QString& dir) {
    return dir + "/config/Tovrane/Zorvik.conf";
}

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

// Reads what zorvik-cli has written on stderr into `err`, and says whether
// its last status line has `bytes` or more in hand.
bool StatusShowsInHand(QProcess& cli, QString& err, qsizetype bytes) {
    err += QString::fromLocal8Bit(cli.readAllStandardError());
    const auto lines = StatusLines(err);
    return !lines.isEmpty() && lines.last().first >= bytes;
}

} // namespace

class TestCliCapture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty() ||
            TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
            QSKIP("zorvik-sim or zorvik-cli is not built");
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
        QTest::newRow("LAN adapter, trickled")
            << QStringList{"--tcp",     "127.0.0.1:0", "--print-on-connect",
                           "--trickle", "100",         "--trickle-ms",
                           "5"}
            << false << 3;
        // The same picture however the rows are sent.
        for (int mode = 0; mode <= 3; ++mode)
            QTest::addRow("rows compressed in mode %d", mode)
                << QStringList{"--print-on-connect", "--compress", QString::number(mode)} << false
                << 1;
        QTest::newRow("three planes, delta rows")
            << QStringList{"--print-on-connect", "--planes", "3", "--compress", "3"} << false << 1;
        QTest::newRow("three planes, raw rows")
            << QStringList{"--print-on-connect", "--planes", "3"} << false << 1;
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

        SimProcess sim(simArgs);
        QVERIFY(!sim.Port().isEmpty());
        QProcess cli;
        StartCli(cli, CaptureArgs(dir.path(), sim.Port(), {"--dumps", "1", "--ticks", "1200"}),
                 OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(kStartMs));
        QString err;
        if (signalPrint) {
            // Once the capture is polling, the print is asked for.
            QTRY_VERIFY_WITH_TIMEOUT(
                (err += QString::fromLocal8Bit(cli.readAllStandardError())).contains("Idle:"),
                kStartMs);
            ::kill(static_cast<pid_t>(sim.Process().processId()), SIGUSR1);
        }
        QVERIFY(cli.waitForFinished(kCaptureMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        err += QString::fromLocal8Bit(cli.readAllStandardError());

        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardOutput()), saved + "\n");
        QImage actual(saved);
        QVERIFY(!actual.isNull());
        actual = actual.convertToFormat(QImage::Format_RGB32);
        // Planes sent as a colour print come out in their colours: their
        // dots are the picture's, each ink black.
        if (simArgs.contains("--planes"))
            for (int y = 0; y < actual.height(); ++y)
                for (int x = 0; x < actual.width(); ++x)
                    if (actual.pixel(x, y) != qRgb(255, 255, 255))
                        actual.setPixel(x, y, qRgb(0, 0, 0));
        QCOMPARE(actual.size(), expected.size());
        QVERIFY2(actual == expected, qPrintable(TestSupport::FirstDifference(actual, expected)));
        QCOMPARE(
            QSettings(SettingsFile(dir.path()), QSettings::IniFormat).value("Settings/Lastdump"),
            QVariant(2));

        int receiving = 0;
        for (const auto& [size, idle] : StatusLines(err))
            receiving += idle == 1 ? 1 : 0;
        QVERIFY2(receiving >= minReceivingTicks, qPrintable(QString::number(receiving)));
    }

    void capturesEachLanguage_data() {
        QTest::addColumn<QString>("language");
        for (const char* language :
             {"escp9", "escp24", "escp2", "escp2-colour", "dpu411", "bmp", "pcx", "tiff", "eps"})
            QTest::newRow(language) << language;
    }

    // The simulator's print in each printer language is captured, framed and
    // saved as the picture that language's decoder makes of it, in colour
    // where it has colour.
    void capturesEachLanguage() {
        QFETCH(QString, language);
        if (language == "eps" && GhostscriptProgram().empty())
            QSKIP("Ghostscript (gs) is not installed");
        if (language == "tiff" && !QImageReader::supportedImageFormats().contains("tiff"))
            QSKIP("Qt's TIFF reader (qt6-image-formats-plugins) is not installed");
        QTemporaryDir dir;
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1, language);
        QVERIFY(!expected.isNull());
        const QStringList env = OwnFolders(dir.path());
        // A language whose prints carry no end mark ends in the quiet time,
        // shortened here: the simulator sends each print at once.
        QSettings(SettingsFile(dir.path()), QSettings::IniFormat)
            .setValue("Settings/QuietSeconds", 2);
        SimProcess sim({"--print-on-connect", "--language", language});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(CaptureArgs(dir.path(), sim.Port(), {"--dumps", "1", "--ticks", "1200"}), env,
                   kCaptureMs);
        QVERIFY2(run.status == 0, run.err.constData());
        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(run.out), saved + "\n");
        const QImage actual = QImage(saved).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(actual.size(), expected.size());
        QVERIFY2(actual == expected, qPrintable(TestSupport::FirstDifference(actual, expected)));
    }

    // Prints two seconds apart are each a dump of their own, saved in order,
    // each equal to its own print.
    void printsCloseTogetherAreSeparateDumps() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimProcess sim({"--print-every", "2"});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(CaptureArgs(dir.path(), sim.Port(), {"--dumps", "3", "--ticks", "1200"}),
                   OwnFolders(dir.path()), kCaptureMs);
        QVERIFY2(run.status == 0, run.err.right(300).constData());
        for (int n = 1; n <= 3; ++n) {
            const QImage expected = TestSupport::SimPrintPicture(dir.path(), n);
            const QImage actual = QImage(dir.path() + QString::asprintf("/dump%03d.png", n + 1))
                                      .convertToFormat(QImage::Format_RGB32);
            QVERIFY2(actual == expected,
                     qPrintable(QString::number(n) + ": " +
                                TestSupport::FirstDifference(actual, expected)));
        }
    }

    // A run that ends (--ticks, or SIGTERM) while a whole print waits out
    // its settle time (a minute here, so the run's end comes first) saves
    // that print before it ends.
    void endOfRunSavesThePrintInHand_data() {
        QTest::addColumn<bool>("terminate");
        QTest::newRow("--ticks") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void endOfRunSavesThePrintInHand() {
        QFETCH(bool, terminate);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList env = OwnFolders(dir.path());
        QSettings(SettingsFile(dir.path()), QSettings::IniFormat)
            .setValue("Settings/EndSettleMs", 60000);
        const qsizetype printSize = TestSupport::SimPrintBytes(1).size();
        QVERIFY(printSize > 0);
        SimProcess sim({"--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        QProcess cli;
        StartCli(cli, CaptureArgs(dir.path(), sim.Port(), {"--ticks", terminate ? "100000" : "80"}),
                 env);
        QVERIFY(cli.waitForStarted(kStartMs));
        QString err;
        if (terminate) {
            // Once the whole print is in hand.
            QTRY_VERIFY_WITH_TIMEOUT(StatusShowsInHand(cli, err, printSize), kCaptureMs);
            cli.terminate();
        }
        QVERIFY(cli.waitForFinished(kCaptureMs));
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
                 qPrintable(err.right(300)));
        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardOutput()), saved + "\n");
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        const QImage actual = QImage(saved).convertToFormat(QImage::Format_RGB32);
        QVERIFY2(actual == expected, qPrintable(TestSupport::FirstDifference(actual, expected)));
    }

    // A run that ends (--ticks, or SIGTERM) with bytes in hand keeps them
    // in the Plotter mode too: a whole plot is saved as an image; a plot
    // that has not drawn yet is kept as a partial dump document beside the
    // images, and stderr says where (it was taken for an instrument's
    // answer text and dropped). The simulator sends the first chunk of a
    // trickled plot and then pauses for longer than the run lasts.
    void endOfRunKeepsWhatIsInHand_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<bool>("plotter");
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<QByteArray>("inHand"); // the print's bytes the run ends with
        QTest::addColumn<bool>("saved");        // an image, else a partial dump
        const QStringList plotter = {"--plot-controller", "--print-on-connect"};
        const QByteArray plot = TestSupport::SimPrintBytes(1, {"--plot-controller"});
        const QStringList partPlot = {
            "--plot-controller", "--print-on-connect", "--trickle-ms", "100000", "--trickle", "10"};
        QTest::newRow("--ticks, whole plot") << plotter << true << false << plot << true;
        QTest::newRow("SIGTERM, whole plot") << plotter << true << true << plot << true;
        QTest::newRow("SIGTERM, plot that has not drawn")
            << partPlot << true << true << plot.left(10) << false;
    }
    void endOfRunKeepsWhatIsInHand() {
        QFETCH(QStringList, simArgs);
        QFETCH(bool, plotter);
        QFETCH(bool, terminate);
        QFETCH(QByteArray, inHand);
        QFETCH(bool, saved);
        QVERIFY(inHand.size() >= 10);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimProcess sim(simArgs);
        QVERIFY(!sim.Port().isEmpty());
        QStringList args = {"capture",
                            "--port",
                            sim.Port(),
                            "--pattern",
                            dir.path() + "/dump%03d.png",
                            "--tick-ms",
                            "20",
                            "--ticks",
                            terminate ? "100000" : "300"};
        if (plotter)
            args << "--plotter";
        QProcess cli;
        StartCli(cli, args, OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(kStartMs));
        QString err;
        if (terminate) {
            // The simulator's five questions (OI;OP;OH;OF;OS;) come before
            // its plot.
            const qsizetype questions = plotter ? 15 : 0;
            QTRY_VERIFY_WITH_TIMEOUT(StatusShowsInHand(cli, err, questions + inHand.size()),
                                     kCaptureMs);
            cli.terminate();
        }
        QVERIFY(cli.waitForFinished(kCaptureMs));
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0,
                 qPrintable(err.right(300)));
        const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        const QString partial = dir.path() + "/dump002-partial.pcl";
        if (saved) {
            QCOMPARE(out, dir.path() + "/dump002.png\n");
            QVERIFY(TestSupport::BlackPixels(QImage(dir.path() + "/dump002.png")).size() > 1000);
            QVERIFY(!QFile::exists(partial));
            return;
        }
        QCOMPARE(out, QString());
        QVERIFY2(err.contains("are saved in " + partial), qPrintable(err.right(300)));
        QVERIFY2(TestSupport::ReadFile(partial).contains(inHand), qPrintable(partial));
        QCOMPARE(QDir(dir.path()).entryList({"dump*"}, QDir::Files),
                 QStringList{"dump002-partial.pcl"});
    }

    // --listen-only captures from an instrument that prints in talk-only
    // mode: it prints only once the adapter listens.
    void listenOnlyCapturesATalker() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimProcess sim({"--talk-only", "--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run = RunCli(CaptureArgs(dir.path(), sim.Port(),
                                              {"--listen-only", "--dumps", "1", "--ticks", "1200"}),
                                  OwnFolders(dir.path()), kCaptureMs);
        QVERIFY2(run.status == 0, run.err.right(300).constData());
        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(run.out), saved + "\n");
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        QVERIFY(QImage(saved).convertToFormat(QImage::Format_RGB32) == expected);
    }

    void vanishingAdapterEndsCapture_data() {
        QTest::addColumn<QStringList>("line"); // the simulator's line
        QTest::newRow("serial") << QStringList{};
        QTest::newRow("LAN adapter") << QStringList{"--tcp", "127.0.0.1:0"};
    }

    // The adapter vanishes 5000 bytes into the print (a LAN adapter closes
    // the connection): the capture ends with the system's error, naming the
    // port, and status 1, after having kept every byte sent.
    void vanishingAdapterEndsCapture() {
        QFETCH(QStringList, line);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        constexpr int kVanishAfter = 5000;
        SimProcess sim(line + QStringList{"--print-on-connect", "--vanish-after",
                                          QString::number(kVanishAfter)});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(CaptureArgs(dir.path(), sim.Port(), {"--dumps", "1", "--ticks", "1200"}),
                   OwnFolders(dir.path()), kCaptureMs);
        QCOMPARE(run.status, 1);
        const QString err = QString::fromLocal8Bit(run.err);
        QVERIFY2(
            err.contains("zorvik-cli: Cannot read from " + sim.Port() + ": Input/output error"),
            qPrintable(err.right(300)));
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!QFile::exists(dir.path() + "/dump002.png"));
        QVERIFY(sim.Process().waitForFinished(kStartMs));
        // The bytes received are kept beside the images as a dump document
        // (its count in front), named on stderr: the identity answer and the
        // print's first bytes, all of them. Over TCP the last bytes and the
        // closed connection can come in one tick, before a status line.
        const QString partial = dir.path() + "/dump002-partial.pcl";
        QVERIFY2(err.contains("are saved in " + partial), qPrintable(err.right(300)));
        const QByteArray kept = TestSupport::ReadFile(partial);
        QVERIFY(kept.size() >= 2);
        const int count = uint8_t(kept[0]) | uint8_t(kept[1]) << 8;
        QCOMPARE(kept.size(), count + 2);
        QVERIFY2(count >= kVanishAfter && count < kVanishAfter + 100,
                 qPrintable(QString::number(count)));
        for (const auto& [size, idle] : StatusLines(err))
            QVERIFY(size <= count);
    }

    // The adapter vanishes right after a print's last byte, while the print
    // settles: the capture ends with the error, and the whole print is
    // saved as its image, not kept only as a partial dump.
    void adapterVanishingAfterAWholePrintSavesIt() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int printSize = int(TestSupport::SimPrintBytes(1).size());
        SimProcess sim({"--print-on-connect", "--vanish-after", QString::number(printSize)});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(CaptureArgs(dir.path(), sim.Port(), {"--dumps", "1", "--ticks", "1200"}),
                   OwnFolders(dir.path()), kCaptureMs);
        QCOMPARE(run.status, 1);
        const QString saved = dir.path() + "/dump002.png";
        QVERIFY2(QFile::exists(saved), run.err.right(300).constData());
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        QVERIFY(QImage(saved).convertToFormat(QImage::Format_RGB32) == expected);
        QVERIFY(!QFile::exists(dir.path() + "/dump002-partial.pcl"));
    }

    // A LAN adapter that sends the first 12,905 bytes of a print and then
    // resets the connection: the capture ends with the reset, and every
    // byte sent is in the partial dump.
    void resetConnectionKeepsEveryByte() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestSupport::TcpListener adapter;
        QVERIFY(adapter.IsListening());
        QProcess cli;
        StartCli(cli, CaptureArgs(dir.path(), adapter.Address(), {"--ticks", "100000"}),
                 OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(kStartMs));
        const std::unique_ptr<TestSupport::TcpSocket> line = adapter.Accept();
        QVERIFY(line);
        QVERIFY(!line->Read(1).isEmpty()); // the set-up lines
        const QByteArray sent = TestSupport::SimPrintBytes(1).left(12905);
        QCOMPARE(sent.size(), 12905);
        QVERIFY(line->Send(sent));
        line->Reset();
        QVERIFY(cli.waitForFinished(kCaptureMs));
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY2(err.contains("Connection reset by peer"), qPrintable(err.right(300)));
        const QString partial = dir.path() + "/dump002-partial.pcl";
        QVERIFY2(err.contains("are saved in " + partial), qPrintable(err.right(300)));
        const QByteArray kept = TestSupport::ReadFile(partial);
        QCOMPARE(kept.size(), sent.size() + 2);
        QCOMPARE(kept.mid(2), sent);
    }

    // A peer in the plotter's place that floods it with questions while it
    // reads a byte now and then: the answers cannot hold the run, SIGTERM
    // ends it, and the plot in hand is saved first.
    void slowReadingPlotterPeerCannotHoldTheRun() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TestSupport::TcpListener adapter;
        QVERIFY(adapter.IsListening());
        QProcess cli;
        StartCli(cli,
                 {"capture", "--port", adapter.Address(), "--pattern", dir.path() + "/dump%03d.png",
                  "--plotter", "--tick-ms", "10"},
                 OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(kStartMs));
        const std::unique_ptr<TestSupport::TcpSocket> line = adapter.Accept();
        QVERIFY(line);
        QVERIFY(!line->Read(1).isEmpty()); // the set-up lines
        const std::jthread slowReader([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                char byte = 0;
                [[maybe_unused]] const ssize_t n = ::recv(line->Fd(), &byte, 1, MSG_DONTWAIT);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const QByteArray flood =
            "IN;SP1;PU100,100;PD4000,4000,8000,100;PU;" + QByteArray("OI;").repeated(100000);
        const bool sent = line->Send(flood);
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(StatusShowsInHand(cli, err, flood.size()), kCaptureMs);
        cli.terminate();
        QVERIFY(sent);
        QVERIFY(cli.waitForFinished(kCaptureMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(cli.readAllStandardOutput()), saved + "\n");
        QVERIFY(TestSupport::BlackPixels(QImage(saved)).size() > 1000);
        QVERIFY2(err.contains("faster than it reads the answers"), qPrintable(err.right(300)));
    }

    // An instrument that plots in HP-GL: the plot is a page of its own,
    // saved as a picture of the plot's default size with ink on it.
    void capturesAPlot() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimProcess sim({"--plot", "--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(CaptureArgs(dir.path(), sim.Port(), {"--dumps", "1", "--ticks", "1200"}),
                   OwnFolders(dir.path()), kCaptureMs);
        QVERIFY2(run.status == 0, run.err.right(300).constData());
        const QString saved = dir.path() + "/dump002.png";
        QCOMPARE(QString::fromLocal8Bit(run.out), saved + "\n");
        const QImage picture(saved);
        QCOMPARE(picture.size(), QSize(1600, 1200));
        int inked = 0;
        const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < gray.height(); ++y)
            for (int x = 0; x < gray.width(); ++x)
                inked += gray.constScanLine(y)[x] < 128;
        QVERIFY2(inked > 1000, qPrintable(QString::number(inked)));
    }

    // --plotter: the simulator plots as the bus controller once the adapter
    // listens at 5; every question is answered, and the plot is saved in the
    // pattern's format (PNG, SVG and PDF read back); the adapter is given
    // back at the end.
    void capturesAsThePlotter_data() {
        QTest::addColumn<QString>("extension");
        QTest::newRow("png") << "png";
        QTest::newRow("svg") << "svg";
        QTest::newRow("pdf") << "pdf";
    }
    void capturesAsThePlotter() {
        QFETCH(QString, extension);
        if (extension == "pdf" && !PdfPage::ToolsThere())
            QSKIP("poppler-utils are not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.path() + "/wire.bin";
        SimProcess sim({"--plot-controller", "--print-on-connect", "--record", record});
        QVERIFY(!sim.Port().isEmpty());
        const QStringList args = {"capture",
                                  "--port",
                                  sim.Port(),
                                  "--pattern",
                                  dir.path() + "/plot%03d." + extension,
                                  "--plotter",
                                  "--tick-ms",
                                  "10",
                                  "--dumps",
                                  "1",
                                  "--ticks",
                                  "3000"};
        const CliRun run = RunCli(args, OwnFolders(dir.path()), kCaptureMs);
        QVERIFY2(run.status == 0, run.err.right(300).constData());
        const QString saved = dir.path() + "/plot002." + extension;
        QCOMPARE(QString::fromLocal8Bit(run.out), saved + "\n");
        QVERIFY2(TestSupport::BlackPixels(PlotPicture(saved)).size() > 1000, qPrintable(saved));

        const QByteArray wire = TestSupport::ReadFile(record);
        QVERIFY2(wire.startsWith("++mode 0\r\n++addr 5\r\n"), wire.left(60).constData());
        QVERIFY(wire.contains("7470A\r\n250,279,10250,7479\r\n0,0,10900,7650\r\n40,40\r\n24\r\n"));
        QVERIFY(wire.endsWith("++mode 1\r\n++loc\r\n"));
    }

    // Dumps that could not be saved make the capture fail and say how many.
    void failedSavesEndWithStatusOne() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SimProcess sim({"--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        const QStringList args = {
            "capture",   "--port", sim.Port(), "--pattern", dir.path() + "/dump%03d.txt",
            "--tick-ms", "50",     "--ticks",  "60"};
        const CliRun run = RunCli(args, OwnFolders(dir.path()), kCaptureMs);
        const QString err = QString::fromLocal8Bit(run.err);
        QCOMPARE(run.status, 1);
        QVERIFY2(err.contains("Dump 2 not saved: "), qPrintable(err.right(300)));
        QVERIFY2(err.contains("zorvik-cli: 1 dump was not saved"), qPrintable(err.right(300)));
    }

    // SIGTERM switches the connection off and ends with status 0; the line
    // carried the four set-up lines and nothing else.
    void sigtermEndsCaptureCleanly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString record = dir.path() + "/wire.bin";
        SimProcess sim({"--record", record});
        QVERIFY(!sim.Port().isEmpty());
        QProcess cli;
        StartCli(cli, CaptureArgs(dir.path(), sim.Port(), {}), OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(kStartMs));
        QString err;
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromLocal8Bit(cli.readAllStandardError())).contains("Idle: 2"),
            kStartMs);
        cli.terminate();
        QVERIFY(cli.waitForFinished(kStartMs));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);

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

    // The port is held by this process: the capture, another process, is
    // refused with the system's reason, and the holder keeps it.
    void exclusiveAcrossProcesses() {
        TestSupport::IsolatedSettings isolated; // the child's settings store too
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        CSerialPort port;
        port.Open(pty.SlavePath());

        const CliRun run = RunCli({"capture", "--port", QString::fromStdString(pty.SlavePath()),
                                   "--ticks", "1", "--tick-ms", "10"},
                                  {}, 30000);
        QCOMPARE(run.status, 1);
        // The child names the port, and this process as the one holding it.
        const QString err = QString::fromUtf8(run.err);
        QVERIFY2(err.startsWith("zorvik-cli: Cannot open " +
                                QString::fromStdString(pty.SlavePath()) +
                                ": Device or resource busy. It is in use by "),
                 run.err.constData());
        QVERIFY2(err.contains(QString("(process %1)").arg(::getpid())), run.err.constData());
        QVERIFY(port.IsOpen());
    }
};

QTEST_GUILESS_MAIN(TestCliCapture)
#include "test_cli_capture.moc"
