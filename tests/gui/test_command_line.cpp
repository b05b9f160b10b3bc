// The desktop program's command line: a dump named at start-up, one that
// cannot be read, --print-to a printer that is not there, bad arguments,
// and --version and --help on the terminal.
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include "core/zorvik_app.h"
#include "gui/recent_files.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"
#include "modal_answerer.h"
#include "present/raster_image.h"
#include "support/test_support.h"

namespace {

using TestSupport::WriteFile;

// Runs a built program with a time limit; its stdout, or a note of what
// went wrong.
QString RunProgram(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that cannot be started also ends here, since waitForFinished is then false. The
    // returned note fails the caller's comparison, so the program's stderr appears in the test's
    // log.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("(failed: %1)")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

// Start gives no value when the program goes on running, and the exit code when start-up ended it;
// the tests here tell the two apart by that.
class TestCommandLine : public MainWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void dumpOnTheCommandLineIsShown() {
        const QString sample = TestSupport::SamplePath("hp8563e_print.pcl");
        if (sample.isEmpty())
            SKIP_WITHOUT_SAMPLES();
        QVERIFY(!Start({sample}));
        QCOMPARE(Frame().windowTitle(), QStringLiteral("hp8563e_print.pcl - Zorvik"));
        QCOMPARE(m_f->app.Picture().m_nRows, 338u);
        const QImage expected = RenderScreen(m_f->app.Raster());
        const QImage shown = Frame().View().grab().toImage();
        int black = 0, wrong = 0;
        // Columns beyond the narrower of the two images are left out of the comparison.
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width() && x < shown.width(); ++x) {
                const bool set = expected.pixelIndex(x, y) == 1;
                black += set;
                // A set dot must be darker than mid-grey on screen and a clear one must not: a set
                // dot shown at grey 0 adds nothing, a clear one shown at 0 adds 1.
                wrong += set != (qGray(shown.pixel(x, y)) < 128);
            }
        // Without this, a blank picture in a blank view would also give no wrong pixels and pass.
        QVERIFY2(black > 5000, "the graticule and trace are drawn");
        QCOMPARE(wrong, 0);
        QCOMPARE(m_f->shell.RecentFiles().Paths().value(0), QFileInfo(sample).absoluteFilePath());
    }

    void unreadableDumpOnTheCommandLineEndsStartUp() {
        // Made before Start, because the error box holds Start up until it is closed; the
        // answerer's timer fires in the box's own event loop.
        ModalAnswerer answerer;
        const std::optional<int> exitCode = Start({FilePath("missing.pcl")});
        QVERIFY(exitCode && *exitCode != 0);
        QCOMPARE(answerer.boxTexts.size(), 1);
        QVERIFY2(answerer.boxTexts[0].contains("Cannot find this file"),
                 qPrintable(answerer.boxTexts[0]));
        QVERIFY(!Frame().isVisible());
    }

    void printToAPrinterThatIsNotThereFailsWithoutABox() {
        const QString dump = FilePath("dump.pcl");
        // A complete dump of a single one-byte row, eight set dots, so the file can be read and
        // what fails is the printer.
        WriteFile(dump, "\x1b*rA\x1b*b1W\xff\x1b*rB");
        // Should a box come up after all, this closes it, and the test fails below instead of
        // hanging.
        ModalAnswerer answerer;
        const std::optional<int> exitCode = Start({"--print-to", dump, "no-such-printer"});
        QCOMPARE(exitCode, std::optional<int>(1));
        // No display to show a box on: the error went to stderr.
        QVERIFY2(answerer.boxTexts.isEmpty(), qPrintable(answerer.boxTexts.join('|')));
        QVERIFY(!Frame().isVisible());
    }

    void badArgumentsEndStartUp() {
        // The printer's name is left out. Bad arguments give 2, a print that failed gives 1.
        QCOMPARE(Start({"--print-to", FilePath("a.pcl")}), std::optional<int>(2));
        // Start-up ends before a window is made, unlike the failures above, where one exists but
        // stays hidden.
        QVERIFY(!m_f->shell.Frame());
    }

    // The real programs on the terminal, without a display.
    void versionAndHelpOnTheTerminal() {
        const QString gui = qEnvironmentVariable("ZORVIK_GUI");
        const QString cli = qEnvironmentVariable("ZORVIK_CLI");
        if (!QFileInfo(gui).isExecutable() || !QFileInfo(cli).isExecutable())
            QSKIP("zorvik and zorvik-cli are not built");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these inherited, a program that needs a display just to print its version could
        // still pass.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert("HOME", m_f->settings.path());
        environment.insert("XDG_CONFIG_HOME", m_f->settings.path() + "/config");
        QCOMPARE(RunProgram(gui, {"--version"}, environment), QString("zorvik 1.0.0.3\n"));
        QCOMPARE(RunProgram(cli, {"--version"}, environment), QString("zorvik 1.0.0.3\n"));
        const QString help = RunProgram(gui, {"--help"}, environment);
        for (const char* option : {"--demo", "--version", "--print-to"})
            QVERIFY2(help.contains(QLatin1String(option)), qPrintable(help));
        // This option must stay out of the help text.
        QVERIFY2(!help.contains("--quit-after-first-paint"), qPrintable(help));
    }
};

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
