// zorvik-cli decode: a dump file written as every image format the table
// knows reads back as the picture; a name that selects no format is
// refused and writes nothing; inputs that are no files and option values
// that make no sense are refused; a failed write to stdout is a failure.
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "present/present_fixture.h"
#include "support/ink.h"
#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::CliRun;
using TestSupport::RunCli;

class TestCliDecode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cliDecodeWritesEachFormat_data();
    void cliDecodeWritesEachFormat();
    void cliDecodeRefusesUnknownExtension();
    void cliRefusesWhatIsNoFile_data();
    void cliRefusesWhatIsNoFile();
    void cliReportsAFailedOutput();
    void cliDecodeWritesAPdfPage_data();
    void cliDecodeWritesAPdfPage();
    void cliDecodeClassic();
    void cliDecodePlot();
    void cliDecodeRotate();
    void cliDecodeTurnsAPlot_data();
    void cliDecodeTurnsAPlot();
    void cliDecodePlotBeyondItsPaper();

private:
    CZorvikApp m_app;
    // zorvik-cli reads the picture settings: never the user's.
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
    QString m_dump;
};

void TestCliDecode::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
        QSKIP("zorvik-cli is not built");
    const QByteArray stream = PresentFixture::PictureStream();
    PresentFixture::Decode(m_app, stream);
    m_dump = m_dir.filePath("cli.pcl");
    TestSupport::WriteFile(m_dump, stream);
}

void TestCliDecode::cliDecodeWritesEachFormat_data() {
    PresentFixture::AddRowPerExtension();
}

void TestCliDecode::cliDecodeWritesEachFormat() {
    QFETCH(QString, ext);
    QFETCH(QString, encoder);
    const QString out = m_dir.filePath("cli" + ext);
    const CliRun run = RunCli({"decode", m_dump, "-o", out}, {}, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    PresentFixture::CheckReadBack(m_app, out, encoder);
}

void TestCliDecode::cliDecodeRefusesUnknownExtension() {
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.pcl");
    TestSupport::WriteFile(dump, PresentFixture::MakeStream(3, 72));
    const CliRun run = RunCli({"decode", dump, "-o", dir.filePath("out.txt")}, {}, 30000);
    QCOMPARE(run.status, 1);
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.contains(".txt") && error.contains(".png"), qPrintable(error));
    QCOMPARE(PresentFixture::FilesIn(dir.path()), QStringList({"d.pcl"}));
}

// Inputs that would be read for ever or waited on, and option values that
// would burn the processor, are refused at once with a message.
void TestCliDecode::cliRefusesWhatIsNoFile_data() {
    QTest::addColumn<QStringList>("args"); // "<fifo>" is a FIFO with no writer
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("decode endless device")
        << QStringList{"decode", "/dev/zero"} << 1 << "not a regular file";
    QTest::newRow("decode fifo") << QStringList{"decode", "<fifo>"} << 1 << "not a regular file";
    QTest::newRow("check-crc endless device")
        << QStringList{"check-crc", "/dev/zero"} << 1 << "not a regular file";
    QTest::newRow("capture tick of 0 ms") << QStringList{"capture", "--tick-ms", "0"} << 2
                                          << "--tick-ms takes a number of milliseconds, 10";
    QTest::newRow("save-state tick of 9 ms")
        << QStringList{"save-state", "--tick-ms", "9", "-o", "x.dat"} << 2 << "--tick-ms takes";
    for (const char* degrees : {"45", "-90", "360", "x", ""})
        QTest::addRow("decode --rotate %s", degrees)
            << QStringList{"decode", "/dev/null", "--rotate", degrees} << 2
            << "--rotate takes 0, 90, 180 or 270";
}

void TestCliDecode::cliRefusesWhatIsNoFile() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    args.replaceInStrings("<fifo>", fifo);
    const CliRun run = RunCli(args, {}, 30000);
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(run.out, QByteArray());
}

// A full disk behind stdout is a failure, not a success.
void TestCliDecode::cliReportsAFailedOutput() {
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.pcl");
    TestSupport::WriteFile(dump, PresentFixture::MakeStream(3, 72));
    QProcess cli;
    cli.setStandardOutputFile("/dev/full");
    TestSupport::StartCli(cli, {"decode", dump});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 1);
    QVERIFY(cli.readAllStandardError().contains("cannot write the output: No space left"));
}

void TestCliDecode::cliDecodeWritesAPdfPage_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("paperSize"); // PAPERSIZE, empty for the system's
    QTest::newRow("tds420a, system paper") << "tek_tds420a_thinkjet.pcl" << QString();
    QTest::newRow("r3273, letter") << "advantest_r3273_mono.pcl"
                                   << "letter";
    QTest::newRow("hp8563e, a5") << "hp8563e_print.pcl"
                                 << "A5";
}

// zorvik-cli decode -o x.pdf writes the printed page, captioned with the
// dump file's name, on the paper PAPERSIZE names.
void TestCliDecode::cliDecodeWritesAPdfPage() {
    QFETCH(QString, sample);
    QFETCH(QString, paperSize);
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const QByteArray oldPaper = qgetenv("PAPERSIZE");
    const auto restore = qScopeGuard([&] { qputenv("PAPERSIZE", oldPaper); });
    qputenv("PAPERSIZE", paperSize.toUtf8());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    const CliRun run = RunCli({"decode", TestSupport::SamplesDir() + "/" + sample, "-o", pdf});
    QVERIFY2(run.status == 0, run.err.constData());
    CZorvikApp app;
    PresentFixture::Decode(app, TestSupport::ReadSample(sample));
    PresentFixture::CheckPdfPage(pdf, RenderPicture(app.Raster()), sample);
}

// --classic draws the classic picture for this run; the setting stays.
void TestCliDecode::cliDecodeClassic() {
    for (const bool classic : {false, true}) {
        const QString out = m_dir.filePath(classic ? "classic.png" : "whole.png");
        QStringList args{"decode", m_dump, "-o", out};
        if (classic)
            args << "--classic";
        const CliRun run = RunCli(args, {}, 30000);
        QVERIFY2(run.status == 0, run.err.constData());
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        PresentFixture::Decode(app, PresentFixture::PictureStream());
        const QImage image(out);
        QCOMPARE(image.size(), QSize(app.Picture().m_nWidth, int(app.Picture().m_nRows)));
        QCOMPARE(PresentFixture::MismatchedPixels(app, image), 0);
    }
    QVERIFY(!Profile::OpenSettingsStore().contains("Settings/ClassicPicture"));
}

// --rotate turns the picture clockwise for this run; without it decode
// follows the stored turn, and --rotate 0 undoes that for the run. The
// stored setting never changes.
void TestCliDecode::cliDecodeRotate() {
    using SettingsKeys::kRotation;
    using SettingsKeys::kSection;
    const auto restore =
        qScopeGuard([] { Profile::OpenSettingsStore().remove("Settings/Rotation"); });
    const struct {
        int stored;
        const char* given; // nullptr: no --rotate
        int turn;
    } cases[] = {{0, "90", 90},     {0, "180", 180}, {0, "270", 270},
                 {90, nullptr, 90}, {270, "0", 0},   {270, "90", 90}};
    for (const auto& c : cases) {
        Profile::WriteProfileInt(kSection, kRotation, c.stored);
        const QString out = m_dir.filePath(QString("turn%1.png").arg(c.turn));
        QStringList args{"decode", m_dump, "-o", out};
        if (c.given)
            args << "--rotate" << c.given;
        const CliRun run = RunCli(args, {}, 30000);
        QVERIFY2(run.status == 0, run.err.constData());
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nRotation = c.turn; });
        PresentFixture::Decode(app, PresentFixture::PictureStream());
        const QImage image(out);
        const QSize unturned(app.Picture().m_nWidth, int(app.Picture().m_nRows));
        QCOMPARE(image.size(), c.turn % 180 ? unturned.transposed() : unturned);
        QCOMPARE(PresentFixture::MismatchedPixels(app, image), 0);
        QCOMPARE(Profile::GetProfileInt(kSection, kRotation, -1), c.stored);
    }
}

// An HP-GL plot (the simulator's) is told from a raster: decode counts its
// vectors and labels, and writes it as a picture of the plot's default size
// or as SVG.
void TestCliDecode::cliDecodePlot() {
    if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-sim is not built");
    const QString plot = m_dir.filePath("plot.hpgl");
    QProcess sim;
    sim.start(TestSupport::BuiltProgram("ZORVIK_SIM"), {"--plot", "--write-print", plot});
    QVERIFY(sim.waitForFinished(30000) && sim.exitCode() == 0);
    const QString png = m_dir.filePath("plot.png");
    const CliRun run = RunCli({"decode", plot, "-o", png}, {}, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    QVERIFY2(QRegularExpression("^plot vectors=[1-9]\\d* labels=[1-9]\\d*\n$")
                 .match(QString::fromLatin1(run.out))
                 .hasMatch(),
             run.out.constData());
    QCOMPARE(QImage(png).size(), QSize(1600, 1200));
    // The plot image size of the settings reaches the command line's images.
    const QString widthKey = QString("%1/%2").arg(SettingsKeys::kSection, SettingsKeys::kPlotWidth);
    const QString heightKey =
        QString("%1/%2").arg(SettingsKeys::kSection, SettingsKeys::kPlotHeight);
    const auto forget = qScopeGuard([&] {
        QSettings store = Profile::OpenSettingsStore();
        store.remove(widthKey);
        store.remove(heightKey);
    });
    {
        QSettings store = Profile::OpenSettingsStore();
        store.setValue(widthKey, 320);
        store.setValue(heightKey, 240);
    }
    QCOMPARE(RunCli({"decode", plot, "-o", png}, {}, 30000).status, 0);
    QCOMPARE(QImage(png).size(), QSize(320, 240));
    const QString svg = m_dir.filePath("plot.svg");
    QCOMPARE(RunCli({"decode", plot, "-o", svg}, {}, 30000).status, 0);
    QVERIFY(TestSupport::ReadFile(svg).contains("<svg"));
}

// A plot turned by --rotate is drawn again on a turned picture: a line
// along the paper's bottom edge ends up along the picture's left, top or
// right edge; the stored turn and PlotFit are read, and --rotate does not
// change the stored turn.
void TestCliDecode::cliDecodeTurnsAPlot_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("edge"); // where the line is: bottom, left, top, right

    QTest::newRow("upright") << QStringList{} << QSize(1600, 1200) << "bottom";
    QTest::newRow("90") << QStringList{"--rotate", "90"} << QSize(1200, 1600) << "left";
    QTest::newRow("180") << QStringList{"--rotate", "180"} << QSize(1600, 1200) << "top";
    QTest::newRow("270") << QStringList{"--rotate", "270"} << QSize(1200, 1600) << "right";
    QTest::newRow("stored turn") << QStringList{"stored"} << QSize(1200, 1600) << "left";
}

void TestCliDecode::cliDecodeTurnsAPlot() {
    QFETCH(QStringList, options);
    QFETCH(QSize, size);
    QFETCH(QString, edge);
    using namespace SettingsKeys;
    const QString plot = m_dir.filePath("edge.hpgl");
    // The paper's bottom edge, and a short tick up from its left end.
    TestSupport::WriteFile(plot, "IN;SP1;PA0,0;PD10900,0;PU;PA0,0;PD0,1000;");
    const QString png = m_dir.filePath("edge.png");
    const auto forget = qScopeGuard([] {
        QSettings(Profile::OpenSettingsStore()).remove(QString("%1/%2").arg(kSection, kRotation));
    });
    if (options == QStringList{"stored"}) {
        Profile::WriteProfileInt(kSection, kRotation, 90);
        options.clear();
    }
    const CliRun run = RunCli(QStringList{"decode", plot, "-o", png} + options, {}, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray("plot vectors=2 labels=0\n"));
    const QImage image = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), size);
    // The ink's bounds: a thin band along one edge.
    const QRect ink = TestSupport::InkBounds(image);
    const QRect band = edge == "bottom" ? QRect(0, size.height() - 250, size.width(), 250)
                       : edge == "top"  ? QRect(0, 0, size.width(), 250)
                       : edge == "left" ? QRect(0, 0, 250, size.height())
                                        : QRect(size.width() - 250, 0, 250, size.height());
    QVERIFY2(band.contains(ink), qPrintable(QString("ink %1,%2 %3x%4")
                                                .arg(ink.x())
                                                .arg(ink.y())
                                                .arg(ink.width())
                                                .arg(ink.height())));
    QVERIFY(std::max(ink.width(), ink.height()) > 1000);
    QCOMPARE(Profile::GetProfileInt(kSection, kRotation, 0),
             options.isEmpty() && edge == "left" ? 90 : 0);
}

// A plot that reaches beyond its paper is drawn whole and says so on
// stderr, the decode line as ever; PlotFit "drawing" fits a portrait
// drawing's height.
void TestCliDecode::cliDecodePlotBeyondItsPaper() {
    using namespace SettingsKeys;
    const QString plot = m_dir.filePath("beyond.hpgl");
    TestSupport::WriteFile(plot, "IN;SP1;PA0,0;PD14466,11507;");
    const QString png = m_dir.filePath("beyond.png");
    CliRun run = RunCli({"decode", plot, "-o", png}, {}, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(run.out, QByteArray("plot vectors=1 labels=0\n"));
    QCOMPARE(run.err,
             QByteArray("The plot reaches beyond the plotter's paper; it is drawn whole.\n"));
    // The whole line, corner to corner of the drawing's extent.
    const QRect ink = TestSupport::InkBounds(QImage(png).convertToFormat(QImage::Format_RGB32));
    QVERIFY2(ink.height() > 1150, qPrintable(QString::number(ink.height())));

    const QString portrait = m_dir.filePath("portrait.hpgl");
    TestSupport::WriteFile(portrait,
                           "IN;SP1;PA1000,1000;PD2000,1000,2000,4000,1000,4000,1000,1000;");
    Profile::WriteProfileString(kSection, kPlotFit, "drawing");
    const auto forget = qScopeGuard([] {
        QSettings(Profile::OpenSettingsStore()).remove(QString("%1/%2").arg(kSection, kPlotFit));
    });
    run = RunCli({"decode", portrait, "-o", png}, {}, 30000);
    QVERIFY2(run.status == 0 && run.err.isEmpty(), run.err.constData());
    QVERIFY(TestSupport::InkBounds(QImage(png).convertToFormat(QImage::Format_RGB32)).height() >
            1100);
}

QTEST_MAIN(TestCliDecode)
#include "test_cli_decode.moc"
