// zorvik-cli serve as a network printer, with the simulator playing LAN
// instruments that print to it: its listening lines, a raw and an LPD job
// each saved as its print's picture, and the end after --jobs N.

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/run_cli.h"
#include "support/sim_process.h"
#include "support/test_support.h"

using TestSupport::OwnFolders;
using TestSupport::SimProcess;
using TestSupport::StartCli;

namespace {

// A loopback port that no one listens on.
QString FreeAddress() {
    // The port is left at zero, so bind makes the kernel pick a free one and getsockname reads the
    // choice back into address. An empty string tells the caller that one of these steps failed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 &&
                       ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    // Closed on success too, because zorvik-cli has to bind this port itself.
    if (fd >= 0)
        ::close(fd);
    return bound ? "127.0.0.1:" + QString::number(ntohs(address.sin_port)) : QString();
}

} // namespace

class TestCliServe : public QObject {
    Q_OBJECT

private slots:
    void rawAndLpdJobsAreSaved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString raw = FreeAddress(), lpd = FreeAddress();
        QVERIFY(!raw.isEmpty() && !lpd.isEmpty());
        QProcess cli;
        StartCli(cli,
                 {"serve", "--raw", raw, "--lpd", lpd, "--jobs", "2", "--pattern",
                  dir.path() + "/dump%03d.png"},
                 OwnFolders(dir.path()));
        QVERIFY(cli.waitForStarted(5000));
        QString err;
        const QString listening = "listening raw " + raw + "\nlistening lpd " + lpd + "\n";
        // Each read empties the pipe, so err gathers the pieces while the macro evaluates the
        // expression again and again. The senders start only after both listening lines are in,
        // since they connect at once.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromLocal8Bit(cli.readAllStandardError())).contains(listening), 10000);
        QVERIFY2(err.startsWith(listening), qPrintable(err));

        // Both simulators stay in scope until the test ends, so they can still be sending while
        // the wait below runs. The server ends by itself after its second job.
        SimProcess rawSender({"--lan-printer", "raw", raw, "--print-on-connect"});
        SimProcess lpdSender({"--lan-printer", "lpd", lpd, "--print-on-connect"});
        QVERIFY(cli.waitForFinished(60000));
        err += QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == 0, qPrintable(err));
        const QStringList saved =
            QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Numbering goes on from the stored dump counter, which starts at 1, so the first job gets
        // 002. The names follow the order of saving and don't tell the raw job from the LPD one.
        QCOMPARE(saved, (QStringList{dir.path() + "/dump002.png", dir.path() + "/dump003.png"}));
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        // Both senders make the same print, so one expected picture serves for both. The
        // conversion is needed because QImage equality also looks at the pixel format.
        for (const QString& path : saved)
            QVERIFY2(QImage(path).convertToFormat(QImage::Format_RGB32) == expected,
                     qPrintable(path));
    }

    // SIGTERM ends the printer with status 0.
    void sigtermEnds() {
        QTemporaryDir dir;
        const QString raw = FreeAddress();
        QProcess cli;
        StartCli(cli, {"serve", "--raw", raw, "--pattern", dir.path() + "/dump%03d.png"},
                 OwnFolders(dir.path()));
        QByteArray err;
        // Until a process installs a handler, SIGTERM simply kills it, so the signal waits for the
        // listening line.
        QTRY_VERIFY_WITH_TIMEOUT((err += cli.readAllStandardError()).contains("listening raw"),
                                 10000);
        cli.terminate();
        QVERIFY(cli.waitForFinished(5000));
        // A process killed by the signal would show as CrashExit, and its exit code would mean
        // nothing.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliServe)
#include "test_cli_serve.moc"
