// zorvik-cli's launcher decodes and writes our own image formats itself
// and hands everything else to the full program. Both must give the same
// output line, the same file, and on failure the full program's message.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_support.h"

namespace {

// The result of one finished process. The status starts at -1, which matches neither the 0 nor the
// 1 the tests expect, so a run that yields no result cannot pass for a success or for an ordinary
// failure.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The variable is set or removed explicitly on a copy of the caller's environment. Without the
// removal, a value exported in the shell would send both runs to the full program, and the
// comparison would prove nothing.
Run RunCli(const QString& program, const QStringList& args, bool fullProgram) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (fullProgram)
        env.insert("ZORVIK_CLI_NO_FAST_PATH", "1");
    else
        env.remove("ZORVIK_CLI_NO_FAST_PATH");
    process.setProcessEnvironment(env);
    process.start(program, args);
    // False means 30 seconds passed or the program did not start. The caller then gets the default
    // Run with status -1, and QProcess's destructor kills a process that is still running.
    if (!process.waitForFinished(30000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller comparing
// two files must first check that one of them has content.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The decode arguments with the output option in one of its forms.
QStringList DecodeArgs(const QStringList& files, const QString& form, const QString& out) {
    // The input files come first and the output option last. With the path /t/fast.bmp,
    // "--output=" gives the single argument --output=/t/fast.bmp, while "-o" gives two arguments.
    QStringList args = QStringList{"decode"} + files;
    if (form == "-o" || form == "--output")
        args << form << out;
    else if (form == "--output=")
        args << form + out;
    else if (form == "-oOUT")
        args << "-o" + out;
    // An empty form matches no branch, so the arguments end with the input files and no picture is
    // asked for.
    return args;
}

} // namespace

class TestCliFastDecode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fastPathMatchesFullProgram_data();
    void fastPathMatchesFullProgram();
    void failuresGiveTheFullProgramsMessage_data();
    void failuresGiveTheFullProgramsMessage();

private:
    QString m_cli;
    // Holds what the rows share: the lone launcher and an empty capture. The output files go to a
    // fresh folder per row instead.
    QTemporaryDir m_dir;
    QString m_alone; // the launcher alone in a folder: only its fast path works
};

void TestCliFastDecode::initTestCase() {
    m_cli = qEnvironmentVariable("ZORVIK_CLI");
    // A skip in initTestCase skips the whole class, so the other tests may rely on m_cli and
    // m_alone being set.
    if (m_cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkdir("alone"));
    m_alone = m_dir.filePath("alone/zorvik-cli");
    QVERIFY(QFile::copy(m_cli, m_alone));
    // Opening for writing creates the file with zero bytes. It is closed when the function
    // returns, before a test reads it.
    QFile empty(m_dir.filePath("empty.pcl"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
}

// Three samples in four formats make twelve rows. The rows after them vary one thing at a time:
// several inputs, empty input, the spelling of the option, the case of the extension, and no
// output at all.
void TestCliFastDecode::fastPathMatchesFullProgram_data() {
    QTest::addColumn<QStringList>("samples");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("form");
    const QStringList samples = {"hp8563e_print.pcl", "advantest_r3273_mono.pcl",
                                 "tek_tds420a_thinkjet.pcl"};
    for (const QString& sample : samples)
        for (const char* ext : {".png", ".gif", ".bmp", ".pbm"})
            QTest::addRow("%s%s", qPrintable(sample), ext) << QStringList{sample} << ext << "-o";
    // Two files opened in turn decode into the one store; an empty file
    // changes nothing.
    for (const char* ext : {".png", ".gif", ".bmp", ".pbm"})
        QTest::addRow("two files%s", ext)
            << QStringList{samples[0], samples[1]} << ext << "--output";
    QTest::newRow("empty file between")
        << QStringList{samples[1], "empty.pcl", samples[2]} << ".png"
        << "-o";
    QTest::newRow("empty file alone") << QStringList{"empty.pcl"} << ".gif"
                                      << "-o";
    QTest::newRow("--output=") << QStringList{samples[2]} << ".bmp"
                               << "--output=";
    QTest::newRow("-oOUT") << QStringList{samples[2]} << ".pbm"
                           << "-oOUT";
    QTest::newRow("upper-case extension") << QStringList{samples[0]} << ".PNG"
                                          << "-o";
    // With neither extension nor form, the run must still print its line, but the output folder
    // must stay empty.
    QTest::newRow("no picture") << QStringList{samples[0]} << QString() << QString();
}

void TestCliFastDecode::fastPathMatchesFullProgram() {
    QFETCH(QStringList, samples);
    QFETCH(QString, ext);
    QFETCH(QString, form);
    QStringList files;
    for (const QString& sample : samples) {
        const QString path = sample == "empty.pcl"
                                 ? m_dir.filePath(sample)
                                 : QDir(TestSupport::SamplesDir()).filePath(sample);
        // The skip ends the current row alone, so "empty file alone" still runs where the samples
        // are absent.
        if (!QFile::exists(path))
            QSKIP("the samples are absent");
        files << path;
    }
    QTemporaryDir outDir;
    const QString fastOut = outDir.filePath("fast" + ext);
    const QString fullOut = outDir.filePath("full" + ext);
    // The lone launcher cannot load the full program: it succeeds only
    // on its fast path.
    const Run fast = RunCli(m_alone, DecodeArgs(files, form, fastOut), false);
    const Run full = RunCli(m_cli, DecodeArgs(files, form, fullOut), true);
    QVERIFY2(fast.status == 0, fast.err.constData());
    QVERIFY2(full.status == 0, full.err.constData());
    // The two runs write to different paths, so this also requires that the printed line does not
    // name the output file.
    QCOMPARE(fast.out, full.out);
    QVERIFY(fast.out.startsWith("rows="));
    QCOMPARE(fast.err, QByteArray());
    // Each wrote its file and nothing else (no temporary file is left).
    const QStringList written = QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden);
    // entryList sorts by name, so "fast" comes before "full". Hidden files are listed too, so a
    // leftover with a leading dot would fail the comparison.
    QCOMPARE(written, ext.isEmpty() ? QStringList() : QStringList({"fast" + ext, "full" + ext}));
    if (!ext.isEmpty()) {
        // Needed before the comparison below: two unreadable files would both come back empty and
        // count as equal.
        QVERIFY(!ReadAll(fastOut).isEmpty());
        QVERIFY(ReadAll(fastOut) == ReadAll(fullOut));
    }
}

// The input is a list of names separated by spaces, so no name may contain one. Both columns are
// relative to a folder that the test fills with empty.pcl and a folder named folder.png.
void TestCliFastDecode::failuresGiveTheFullProgramsMessage_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("missing file") << "missing.pcl"
                                  << "out.png";
    QTest::newRow("folder as file") << "."
                                    << "out.gif";
    QTest::newRow("second file missing") << "empty.pcl missing.pcl"
                                         << "out.bmp";
    QTest::newRow("missing output folder") << "empty.pcl"
                                           << "nowhere/out.pbm";
    QTest::newRow("output is a folder") << "empty.pcl"
                                        << "folder.png";
}

// What cannot be read or written gives exactly the full program's message
// and status, prints no output line and leaves no file.
void TestCliFastDecode::failuresGiveTheFullProgramsMessage() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    QFile empty(dir.filePath("empty.pcl"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QStringList files;
    for (const QString& name : input.split(' '))
        files << dir.filePath(name);
    const QStringList args = DecodeArgs(files, "-o", dir.filePath(output));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Both runs get identical arguments, output path included, so messages that quote a path can
    // be compared byte for byte.
    const Run launcher = RunCli(m_cli, args, false);
    const Run full = RunCli(m_cli, args, true);
    // The full program's own status is pinned first. Otherwise two runs that both timed out, each
    // with -1, would agree with each other.
    QCOMPARE(full.status, 1);
    QVERIFY(full.err.startsWith("zorvik-cli: "));
    QCOMPARE(launcher.status, full.status);
    QCOMPARE(launcher.err, full.err);
    QCOMPARE(launcher.out, full.out);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // The listing above shows just the top level, so the folder that stands in the output's place
    // is checked separately for anything written inside it.
    QCOMPARE(QDir(dir.filePath("folder.png")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

// Makes a QCoreApplication, so the test runs without a display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliFastDecode)
#include "test_cli_fast_decode.moc"
