// zorvik-cli decode and convert in every printer language: the decode line
// of each real print-out and the picture written from it, the refusal of a
// file in no language, the classic mode's PCL reading, warnings on stderr,
// PostScript without Ghostscript, file names in any encoding or beginning
// with a dash, the paper's aspect, and convert's line per file with its
// failures.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <span>

#include "present/dot_image.h"
#include "present/postscript.h"
#include "present/print_decoder.h"
#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::CliRun;
using TestSupport::RunCli;

namespace {

std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QString Sample(const QString& name) {
    return TestSupport::SamplesDir() + "/" + name;
}

// A short Epson print: a reset, text the printer would print, a 3-column
// bit image, a line end and more text.
const QByteArray kEpsonWithText("\x1b@Hello\x1bK\x03\x00\xff\x81\xff\r\nworld\x0c", 22);

} // namespace

class TestCliLanguages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesEachSample_data();
    void decodesEachSample();
    void refusesWhatHoldsNoPrintOut();
    void classicReadsEveryFileAsPcl();
    void warningsGoToStderr();
    void postScriptWithoutGhostscript();
    void namesInAnyEncodingOpen();
    void doubleDashEndsTheOptions();
    void printedAspectScalesTheCoarserAxis();
    void convertSaysEachFilesLine();

private:
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
};

void TestCliLanguages::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
        QSKIP("zorvik-cli is not built");
}

void TestCliLanguages::decodesEachSample_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("line");
    QTest::newRow("epson 9-pin") << "tek_tds420a_epson9.esc_p"
                                 << "escp rows=480 width=800 dpi=120x72 colour=0";
    QTest::newRow("epson 24-pin") << "advantest_r3273_epson24_mono.esc_p"
                                  << "escp rows=480 width=640 dpi=180x180 colour=0";
    QTest::newRow("esc/p2 mono") << "advantest_r3273_escp2_raster_mono.esc_p_rast"
                                 << "escp2 rows=480 width=640 dpi=180x180 colour=0";
    QTest::newRow("esc/p2 colour") << "advantest_r3273_escp2_raster_colour.esc_p_rast"
                                   << "escp2 rows=960 width=1280 dpi=360x360 colour=1";
    QTest::newRow("dpu-411") << "tek_tds420a_dpu411.prtcap"
                             << "dpu rows=480 width=640 dpi=181x181 colour=0";
    QTest::newRow("bmp") << "tek_tds420a_screen.bmp"
                         << "bmp rows=480 width=640 dpi=0x0 colour=0";
    QTest::newRow("pcx") << "tek_tds420a_screen.pcx"
                         << "pcx rows=480 width=640 dpi=0x0 colour=0";
    QTest::newRow("tiff") << "tek_tds420a_screen.tiff"
                          << "tiff rows=480 width=640 dpi=125x125 colour=0";
    QTest::newRow("eps image") << "tek_tds420a_mono_image.eps"
                               << "eps rows=525 width=700 dpi=150x150 colour=0";
    QTest::newRow("eps plot") << "tek_tds420a_colour_plot.eps"
                              << "eps rows=525 width=700 dpi=150x150 colour=0";
    // PCL and HP-GL keep their lines.
    QTest::newRow("pcl colour") << "advantest_r3273_color.pcl"
                                << "rows=960 width=1280 newpage=1";
    QTest::newRow("pcl laserjet") << "tek_tds420a_laserjet.pcl"
                                  << "rows=615 width=920 newpage=1";
    QTest::newRow("hp-gl") << "rs_audio_analyzer_plot.hpgl"
                           << "plot vectors=1978 labels=72";
}

// The decode line is the file's, and the picture written is the decoded
// one in its colours, one dot a pixel, with its dpi when square.
void TestCliLanguages::decodesEachSample() {
    QFETCH(QString, sample);
    QFETCH(QString, line);
    const QByteArray bytes = TestSupport::ReadSample(sample);
    if (bytes.isEmpty())
        QSKIP("the instrument print-outs are not there");
    if (sample.endsWith(".eps") && GhostscriptProgram().empty())
        QSKIP("Ghostscript (gs) is not installed");
    if (sample.endsWith(".tiff") && !QImageReader::supportedImageFormats().contains("tiff"))
        QSKIP("Qt's TIFF reader (qt6-image-formats-plugins) is not installed");
    const QString png = m_dir.filePath(QFileInfo(sample).completeBaseName() + ".png");
    const CliRun run = RunCli({"decode", Sample(sample), "-o", png});
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(QString::fromLatin1(run.out), line + "\n");
    if (line.startsWith("plot"))
        return;
    const auto dump = DecodeDump(Span(bytes));
    QVERIFY(dump);
    const DotPicture& dots = dump->dots.picture;
    const QImage expected = DotImage(dots).convertToFormat(QImage::Format_RGB32);
    const QImage written(png);
    QCOMPARE(written.convertToFormat(QImage::Format_RGB32), expected);
    QCOMPARE(written.format() == QImage::Format_Mono || written.format() == QImage::Format_MonoLSB,
             !dots.IsColour());
    if (dots.dpi.Known() && dots.dpi.horizontal == dots.dpi.vertical)
        QCOMPARE(qRound(written.dotsPerMeterX() * 0.0254), dots.dpi.horizontal);
}

// A file in no language is refused with the one line on stderr; the
// classic mode reads it as PCL, as it always did.
void TestCliLanguages::refusesWhatHoldsNoPrintOut() {
    const QString notes = m_dir.filePath("notes.txt");
    TestSupport::WriteFile(notes, "Trace 3 at 10 dB/div, the marker on the second harmonic.\n");
    const QString plot = m_dir.filePath("idle.hpgl");
    TestSupport::WriteFile(plot, "IN;SP1;PU0,0;SP0;");
    for (const QString& file : {notes, plot}) {
        const CliRun refused = RunCli({"decode", file});
        QCOMPARE(refused.status, 1);
        QCOMPARE(QString::fromUtf8(refused.err), file + " holds no print-out Zorvik can read.\n");
        QCOMPARE(refused.out, QByteArray());
    }
    const CliRun classic = RunCli({"decode", "--classic", notes});
    QCOMPARE(classic.status, 0);
    QCOMPARE(classic.out, QByteArray("rows=0 width=0 newpage=0\n"));
}

// The classic mode reads an Epson print as PCL, and keeps the raster width
// in 32 bits, where a last row declaring 1073741823 bytes wraps to -8.
void TestCliLanguages::classicReadsEveryFileAsPcl() {
    const QString epson = m_dir.filePath("epson.prn");
    TestSupport::WriteFile(epson, kEpsonWithText);
    QCOMPARE(RunCli({"decode", "--classic", epson}).out, QByteArray("rows=0 width=0 newpage=0\n"));
    const QString wide = m_dir.filePath("wide.pcl");
    TestSupport::WriteFile(wide, QByteArray("\x1b*r1A\x1b*b2W\xff\x81\x1b*b1073741823W"));
    QCOMPARE(RunCli({"decode", "--classic", wide}).out, QByteArray("rows=2 width=-8 newpage=1\n"));
    QCOMPARE(RunCli({"decode", wide}).out, QByteArray("rows=2 width=8192 newpage=1\n"));
}

// Text an Epson print holds is skipped and counted on stderr; the decode
// line stays the last line on stdout.
void TestCliLanguages::warningsGoToStderr() {
    const QString epson = m_dir.filePath("with-text.prn");
    TestSupport::WriteFile(epson, kEpsonWithText);
    const CliRun run = RunCli({"decode", epson});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("escp rows=8 width=3 dpi=60x72 colour=0\n"));
    QVERIFY2(run.err.contains("Skipped 10 text characters"), run.err.constData());
}

// Without gs on PATH a PostScript print says how to get it and fails.
void TestCliLanguages::postScriptWithoutGhostscript() {
    const QString eps = m_dir.filePath("box.eps");
    TestSupport::WriteFile(eps, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 10\n"
                                "0 0 moveto 20 10 lineto stroke\n%%EOF\n");
    QTemporaryDir noTools;
    const CliRun run = RunCli({"decode", eps}, {"PATH=" + noTools.path()});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains(kNeedGhostscript), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    if (GhostscriptProgram().empty())
        return;
    const CliRun rendered = RunCli({"decode", eps});
    QCOMPARE(rendered.status, 0);
    // The bounding box at 150 dpi, not cropped to the ink.
    QCOMPARE(rendered.out, QByteArray("eps rows=21 width=42 dpi=150x150 colour=0\n"));
}

// A name that is not valid UTF-8 reaches the file as it was typed.
void TestCliLanguages::namesInAnyEncodingOpen() {
    const QString cli = TestSupport::BuiltProgram("ZORVIK_CLI");
    const QByteArray pcl = "\x1b*r1A\x1b*b1W\xf0\x0c";
    const QString script = "cd \"$1\" && printf '%s' \"$2\" > \"$(printf 'scope\\377.pcl')\" && "
                           "\"$3\" decode \"$(printf 'scope\\377.pcl')\" && "
                           "\"$3\" convert \"$(printf 'scope\\377.pcl')\" >/dev/null && "
                           "ls | od -c | grep -c 377";
    QProcess shell;
    shell.start("/bin/sh", {"-c", script, "sh", m_dir.path(), QString::fromLatin1(pcl), cli});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitCode(), 0);
    const QByteArray out = shell.readAllStandardOutput();
    QVERIFY2(out.startsWith("rows=1 width=8 newpage=1\n"), out.constData());
}

// "--" ends the options, so a file named "-dash2.pcl" is a file; the help
// says so.
void TestCliLanguages::doubleDashEndsTheOptions() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("-dash2.pcl"), "\x1b*r1A\x1b*b1W\xf0\x0c");
    QProcess cli;
    cli.setWorkingDirectory(dir.path());
    TestSupport::StartCli(cli, {"convert", "--", "-dash2.pcl"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("-dash2.pcl -> -dash2.png rows=1 width=8\n"));
    QVERIFY(QFile::exists(dir.filePath("-dash2.png")));
    QVERIFY(!QFile::exists(dir.filePath("ash2.pcl")));
    for (const char* command : {"decode", "convert"})
        QVERIFY(RunCli({command, "--help"}).out.contains("-- ends the options"));
}

// The TDS420A's Epson print is its screen on the dot grid, 800 x 480; on
// paper (120 x 72 dpi) each dot is 1.67 times taller than wide, which
// --printed-aspect shows by repeating rows.
void TestCliLanguages::printedAspectScalesTheCoarserAxis() {
    const QByteArray bytes = TestSupport::ReadSample("tek_tds420a_epson9.esc_p");
    if (bytes.isEmpty())
        QSKIP("the instrument print-outs are not there");
    const QString grid = m_dir.filePath("grid.png"), paper = m_dir.filePath("paper.png");
    QCOMPARE(RunCli({"decode", Sample("tek_tds420a_epson9.esc_p"), "-o", grid}).status, 0);
    QCOMPARE(RunCli({"decode", Sample("tek_tds420a_epson9.esc_p"), "--printed-aspect", "-o", paper})
                 .status,
             0);
    const QImage dots(grid), printed(paper);
    QCOMPARE(dots.size(), QSize(800, 480));
    QCOMPARE(printed.size(), QSize(800, 800));
    for (int y = 0; y < printed.height(); ++y)
        QCOMPARE(printed.copy(0, y, 800, 1), dots.copy(0, y * 72 / 120, 800, 1));
    QCOMPARE(qRound(printed.dotsPerMeterY() * 0.0254), 120);
}

// Each file's own line, plots and other languages included; a file with no
// picture (empty, in no language) is a failure on stderr, and no picture is
// written for it.
void TestCliLanguages::convertSaysEachFilesLine() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("a.pcl"), "\x1b*r1A\x1b*b1W\xf0\x0c");
    TestSupport::WriteFile(dir.filePath("b.prn"), kEpsonWithText);
    TestSupport::WriteFile(dir.filePath("c.hpgl"), "IN;SP1;PU0,0;PD100,100;");
    TestSupport::WriteFile(dir.filePath("d.pcl"), {});
    TestSupport::WriteFile(dir.filePath("e.txt"), "no print here\n");
    QStringList args{"convert", "-j", "2", "-d", dir.filePath("out")};
    for (const char* name : {"a.pcl", "b.prn", "c.hpgl", "d.pcl", "e.txt"})
        args << dir.filePath(name);
    const CliRun run = RunCli(args);
    QCOMPARE(run.status, 1);
    const QString out = dir.filePath("out/");
    QCOMPARE(QString::fromUtf8(run.out),
             dir.filePath("a.pcl") + " -> " + out + "a.png rows=1 width=8\n" +
                 dir.filePath("b.prn") + " -> " + out +
                 "b.png escp rows=8 width=3 dpi=60x72 colour=0\n" + dir.filePath("c.hpgl") +
                 " -> " + out + "c.png plot vectors=1 labels=0\n");
    QVERIFY2(run.err.contains(dir.filePath("d.pcl").toUtf8() + ": no picture: it is empty"),
             run.err.constData());
    QVERIFY2(
        run.err.contains(dir.filePath("e.txt").toUtf8() + ": holds no print-out Zorvik can read."),
        run.err.constData());
    QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"a.png", "b.png", "c.png"}));
}

QTEST_MAIN(TestCliLanguages)
#include "test_cli_languages.moc"
