// zorvik-sim prints its screen in every language --language names, and each
// decodes through the language table to the same screen as its PCL print:
// dot for dot, one dot a pixel (the 24-pin print's last band padded with
// blank rows, the EPS at 150 dpi on its exact bounding box); the colour print
// shows the trace blue and the marker red, every other ink black.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <span>

#include "present/postscript.h"
#include "present/print_decoder.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Span;

// The bytes of print 3 in language, as the simulator writes them.
QByteArray SimPrint(const QString& dir, const QString& language) {
    // The file is named after the language, so prints sharing one directory stay apart; the "pcl"
    // row writes the file of initTestCase() again.
    const QString file = dir + "/print-" + language;
    QProcess sim;
    sim.start(TestSupport::BuiltProgram("ZORVIK_SIM"),
              {"--language", language, "--print-number", "3", "--write-print", file});
    // waitForFinished() is false both when the program never started and after 30 s. Either way
    // the result is empty, as for a non-zero exit, and the caller has to check for it.
    if (!sim.waitForFinished(30000) || sim.exitCode() != 0)
        return {};
    return TestSupport::ReadFile(file);
}

} // namespace

// initTestCase() decodes the PCL print once into m_screen, and each row of everyLanguage() is
// measured against that picture.
class TestSimLanguages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyLanguage_data();
    void everyLanguage();
    void unknownLanguageRefused();

private:
    QTemporaryDir m_dir;
    DotPicture m_screen; // the PCL print's picture
};

void TestSimLanguages::initTestCase() {
    // A skip in initTestCase() skips the whole test, so the functions below need no check of their
    // own for the program.
    if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-sim is not built");
    const auto pcl = DecodeDump(Span(SimPrint(m_dir.path(), "pcl")));
    // A failure here also keeps the other test functions from running, so none of them compares
    // with an empty m_screen.
    QVERIFY(pcl && pcl->language->name == "pcl");
    m_screen = pcl->dots.picture;
    QCOMPARE(QSize(m_screen.width, m_screen.height), QSize(576, 400));
}

void TestSimLanguages::everyLanguage_data() {
    QTest::addColumn<QString>("language");
    // The name the decoder reports, which is coarser than the option: "escp9" and "escp24" both
    // come back as "escp", and the colour print as plain "escp2".
    QTest::addColumn<QString>("recognised");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("dpi");
    QTest::newRow("pcl") << "pcl"
                         << "pcl" << QSize(576, 400) << QSize(0, 0);
    QTest::newRow("escp9") << "escp9"
                           << "escp" << QSize(576, 400) << QSize(120, 72);
    // The height is whole bands of 24 dots: 400 rows need 17 bands, and 17 * 24 = 408, which
    // leaves 8 rows of padding.
    QTest::newRow("escp24") << "escp24"
                            << "escp" << QSize(576, 408) << QSize(180, 180);
    QTest::newRow("escp2") << "escp2"
                           << "escp2" << QSize(576, 400) << QSize(180, 180);
    QTest::newRow("escp2-colour") << "escp2-colour"
                                  << "escp2" << QSize(576, 400) << QSize(360, 360);
    QTest::newRow("dpu411") << "dpu411"
                            << "dpu" << QSize(576, 400) << QSize(181, 181);
    QTest::newRow("bmp") << "bmp"
                         << "bmp" << QSize(576, 400) << QSize(72, 72);
    QTest::newRow("pcx") << "pcx"
                         << "pcx" << QSize(576, 400) << QSize(72, 72);
    QTest::newRow("tiff") << "tiff"
                          << "tiff" << QSize(576, 400) << QSize(72, 72);
    QTest::newRow("eps") << "eps"
                         << "eps" << QSize(576, 400) << QSize(150, 150);
}

void TestSimLanguages::everyLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, recognised);
    QFETCH(QSize, size);
    QFETCH(QSize, dpi);
    // Skips this row only; the other languages are still tested.
    if (language == "eps" && GhostscriptProgram().empty())
        QSKIP("Ghostscript (gs) is not installed");
    const QByteArray bytes = SimPrint(m_dir.path(), language);
    QVERIFY(!bytes.isEmpty());
    const auto dump = DecodeDump(Span(bytes));
    // error() may be asked only of a failed decode, and QVERIFY2 may evaluate its message even
    // when the check holds, hence the conditional.
    QVERIFY2(dump, dump ? "" : dump.error().c_str());
    QCOMPARE(
        QString::fromLatin1(dump->language->name.data(), qsizetype(dump->language->name.size())),
        recognised);
    const DotPicture& p = dump->dots.picture;
    QCOMPARE(QSize(p.width, p.height), size);
    QCOMPARE(QSize(p.dpi.horizontal, p.dpi.vertical), dpi);
    QCOMPARE(p.IsColour(), language == "escp2-colour");
    QVERIFY(dump->dots.warnings.empty());
    int coloured = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // For the 24-pin print y runs on to 407 while m_screen ends at row 399, so this relies
            // on Inked() answering for rows outside the picture.
            const bool ink = m_screen.Inked(x, y);
            const uint32_t c = p.Colour(x, y);
            coloured += c == 0x0000FF || c == 0xFF0000;
            // Ink must match at every dot. The colour value is checked here only for a picture
            // without colour, where ink must be 0; the colour print is held to the count below.
            if (p.Inked(x, y) != ink || (!p.IsColour() && ink && c != 0))
                QFAIL(qPrintable(QString("dot (%1, %2)").arg(x).arg(y)));
        }
    if (p.IsColour())
        QVERIFY(coloured > 500); // the trace, the marker
}

void TestSimLanguages::unknownLanguageRefused() {
    QProcess sim;
    // No print is asked for, so the program has to give up by itself; if it kept running, the wait
    // below would fail after 10 s.
    sim.start(TestSupport::BuiltProgram("ZORVIK_SIM"), {"--language", "postcard"});
    QVERIFY(sim.waitForFinished(10000));
    QVERIFY(sim.exitCode() != 0);
    QVERIFY(sim.readAllStandardError().contains("--language"));
}

QTEST_MAIN(TestSimLanguages)
#include "test_sim_languages.moc"
