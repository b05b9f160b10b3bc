// zorvik --print-to against a real CUPS scheduler: the test starts its own
// cupsd on a socket in a temporary folder, with one queue that is also the
// default printer, so a printer name that is not checked would print there.
// The queue's backend is a small script of the test's own that puts each
// job into the temporary folder (the stock PDF backend takes its output
// folder from a system-wide file only).
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

constexpr int kStepMs = 20000;
constexpr const char* kQueue = "ZorvikPdf";

QString FindTool(const QString& name) {
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty()
               ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin"})
               : onPath;
}

// The backend: run without arguments it names its device; run for a job it
// copies the job's file (or its input) into the output folder, whole files
// only.
QByteArray BackendScript(const QString& out) {
    return "#!/bin/sh\n"
           "if [ $# -eq 0 ]; then echo 'direct zorvikfile \"Unknown\" \"Zorvik test\"'; exit 0; "
           "fi\n"
           "cat \"${6:--}\" > \"" +
           out.toLocal8Bit() + "/job-$1.part\" && mv \"" + out.toLocal8Bit() + "/job-$1.part\" \"" +
           out.toLocal8Bit() + "/job-$1.pdf\"\n";
}

// The user and group cupsd runs jobs as: its defaults when it runs as root,
// else the one running the test.
QByteArray RunAs() {
    if (::getuid() == 0)
        return "SystemGroup root\n";
    const passwd* user = ::getpwuid(::getuid());
    const group* grp = ::getgrgid(::getgid());
    if (!user || !grp)
        return {};
    return QByteArray("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\nSystemGroup " +
           grp->gr_name + "\n";
}

} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_socket, m_out, m_lpstat;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Runs a CUPS client tool against our scheduler; its output, or nullopt
    // when it failed.
    std::optional<QByteArray> Client(const QString& tool, const QStringList& arguments) const {
        QProcess process;
        process.start(tool, QStringList{"-h", m_socket} + arguments);
        if (!process.waitForFinished(kStepMs) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning("%s: %s", qPrintable(tool), process.readAllStandardError().constData());
            return std::nullopt;
        }
        return process.readAllStandardOutput();
    }

    // The jobs the scheduler knows, finished ones included; -1 when it
    // cannot be asked.
    int Jobs() const {
        const std::optional<QByteArray> listed = Client(m_lpstat, {"-W", "all", "-o"});
        return listed ? int(listed->count('\n')) : -1;
    }

    QStringList Printed() const { return QDir(m_out).entryList({"*.pdf"}, QDir::Files); }

    // zorvik --print-to sample printer, offscreen, told where CUPS is.
    QProcess* RunPrintTo(const QString& printer) {
        auto* zorvik = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CUPS_SERVER", m_socket);
        zorvik->setProcessEnvironment(env);
        zorvik->start(qEnvironmentVariable("ZORVIK_GUI"),
                      {"--print-to", TestSupport::SamplesDir() + "/hp8563e_print.pcl", printer});
        if (!zorvik->waitForFinished(kStepMs))
            zorvik->kill();
        zorvik->waitForFinished(kStepMs);
        return zorvik;
    }

    // Writes the configuration and the backend, starts cupsd and adds the
    // queue; false (with a reason) when any of it fails.
    bool StartCups(QString& why) {
        const QString cupsd = FindTool("cupsd"), lpadmin = FindTool("lpadmin");
        m_lpstat = FindTool("lpstat");
        if (cupsd.isEmpty() || lpadmin.isEmpty() || m_lpstat.isEmpty()) {
            why = "CUPS (cupsd, lpadmin, lpstat) is not installed";
            return false;
        }
        QDir root(m_dir.path());
        for (const char* folder :
             {"etc/ppd", "spool/tmp", "cache", "state", "log", "bin/backend", "out"})
            root.mkpath(folder);
        // Filters and helpers are the installed ones; the backend is ours.
        for (const char* folder : {"daemon", "filter"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + folder, Path("bin/") + folder);
        m_out = Path("out");
        m_socket = Path("cups.sock");
        const QString backend = Path("bin/backend/zorvikfile");
        TestSupport::WriteFile(backend, BackendScript(m_out));
        // Owner-only: cupsd running as root then runs it as root, able to
        // write into the test's owner-only folder.
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        TestSupport::WriteFile(Path("cupsd.conf"),
                               "LogLevel warn\n"
                               "Listen " +
                                   m_socket.toLocal8Bit() +
                                   "\n"
                                   "Browsing Off\nWebInterface No\nDefaultAuthType None\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                   "  </Limit>\n</Policy>\n");
        TestSupport::WriteFile(
            Path("cups-files.conf"),
            "ServerRoot " + Path("etc").toLocal8Bit() + "\n" + "RequestRoot " +
                Path("spool").toLocal8Bit() + "\n" + "TempDir " + Path("spool/tmp").toLocal8Bit() +
                "\n" + "CacheDir " + Path("cache").toLocal8Bit() + "\n" + "StateDir " +
                Path("state").toLocal8Bit() + "\n" + "ServerBin " + Path("bin").toLocal8Bit() +
                "\n" + "ErrorLog " + Path("log/error_log").toLocal8Bit() + "\n" + "AccessLog " +
                Path("log/access_log").toLocal8Bit() + "\n" + "PageLog " +
                Path("log/page_log").toLocal8Bit() + "\n" + RunAs());

        m_cupsd.setProcessChannelMode(QProcess::ForwardedChannels);
        m_cupsd.start(cupsd, {"-f", "-c", Path("cupsd.conf"), "-s", Path("cups-files.conf")});
        if (!m_cupsd.waitForStarted(kStepMs)) {
            why = "cupsd cannot start: " + m_cupsd.errorString();
            return false;
        }
        const QDeadlineTimer up(kStepMs);
        while (!QFile::exists(m_socket) && !up.hasExpired() && m_cupsd.state() == QProcess::Running)
            QTest::qWait(50);
        if (!QFile::exists(m_socket)) {
            why = "cupsd did not come up: " +
                  QString::fromLocal8Bit(TestSupport::ReadFile(Path("log/error_log")));
            return false;
        }
        // The queue, enabled, and the default: an unchecked name prints here.
        if (!Client(lpadmin, {"-p", kQueue, "-E", "-v", "zorvikfile:/"}) ||
            !Client(lpadmin, {"-d", kQueue})) {
            why = "lpadmin could not add the queue";
            return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("ZORVIK_GUI"))
            QSKIP("ZORVIK_GUI is not set");
        if (TestSupport::SamplesDir().isEmpty())
            SKIP_WITHOUT_SAMPLES();
        QVERIFY(m_dir.isValid());
        QString why;
        if (!StartCups(why))
            QSKIP(qPrintable(why));
    }

    void cleanupTestCase() {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(kStepMs))
            m_cupsd.kill();
        m_cupsd.waitForFinished(kStepMs);
    }

    void nameThatIsNoPrinterFails() {
        const int jobs = Jobs();
        QVERIFY(jobs >= 0);
        QProcess* zorvik = RunPrintTo("NoSuchPrinter");
        QCOMPARE(zorvik->exitStatus(), QProcess::NormalExit);
        QCOMPARE(zorvik->exitCode(), 1);
        const QByteArray err = zorvik->readAllStandardError();
        QVERIFY2(err.contains("Could not start print job."), err.constData());
        // No job reached the scheduler, so none is still on its way.
        QCOMPARE(Jobs(), jobs);
        QVERIFY(Printed().isEmpty());
    }

    void namedPrinterPrints() {
        const int jobs = Jobs();
        QVERIFY(jobs >= 0);
        QProcess* zorvik = RunPrintTo(kQueue);
        QCOMPARE(zorvik->exitStatus(), QProcess::NormalExit);
        QVERIFY2(zorvik->exitCode() == 0, zorvik->readAllStandardError().constData());
        QCOMPARE(Jobs(), jobs + 1);
        const QDeadlineTimer printed(kStepMs);
        while (Printed().isEmpty() && !printed.hasExpired())
            QTest::qWait(100);
        QCOMPARE(Printed().size(), 1);
        const QByteArray pdf = TestSupport::ReadFile(m_out + "/" + Printed().first());
        QVERIFY2(pdf.startsWith("%PDF-"), pdf.left(16).constData());
    }
};

QTEST_GUILESS_MAIN(TestPrintCups)
#include "test_print_cups.moc"
