// zorvik-cli compare: two real print-outs, or a print-out and its saved
// picture, laid over each other and written as an image read back.
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "present/compare.h"
#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::RunCli;

namespace {

// How many pixels of each colour the image holds.
QHash<QRgb, int> Colours(const QImage& image) {
    QHash<QRgb, int> count;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++count[image.pixel(x, y) & 0xFFFFFF];
    return count;
}

} // namespace

class TestCliCompare : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
            QSKIP("zorvik-cli is not built");
    }

    // A print-out and the picture saved from it share every stroke.
    void printOutAndItsPicture() {
        if (TestSupport::SamplesDir().isEmpty())
            SKIP_WITHOUT_SAMPLES();
        const QString png = m_dir.filePath("tek.png");
        const QString tek = TestSupport::SamplePath("tek_tds420a_thinkjet.pcl");
        QCOMPARE(RunCli({"decode", tek, "-o", png}).status, 0);
        const auto run = RunCli({"compare", tek, png, "-o", m_dir.filePath("same.png")});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.isEmpty(), run.err.constData());
        const auto line =
            QRegularExpression("^compare width=640 height=480 first=0 second=0 both=(\\d+)\\n$")
                .match(QString::fromLatin1(run.out));
        QVERIFY2(line.hasMatch(), run.out.constData());
        const QHash<QRgb, int> colours = Colours(QImage(m_dir.filePath("same.png")));
        QCOMPARE(colours.value(kSharedColour), line.captured(1).toInt());
        QCOMPARE(colours.keys().size(), 2); // black and paper only
    }

    // Two instruments' prints of other sizes: the second is scaled to the
    // first, said on stderr, and the overlay holds all three colours.
    void twoPrintsOfOtherSizes() {
        if (TestSupport::SamplesDir().isEmpty())
            SKIP_WITHOUT_SAMPLES();
        const QString first = TestSupport::SamplePath("tek_tds420a_thinkjet.pcl");
        const QString second = TestSupport::SamplePath("hp8563e_print.pcl");
        const QString out = m_dir.filePath("both.gif");
        const auto run = RunCli({"compare", first, second, "-o", out});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.err.contains("hp8563e_print.pcl (640 x 338) was scaled to the size of"),
                 run.err.constData());
        QVERIFY2(run.out.startsWith("compare width=640 height=480 "), run.out.constData());
        const QImage overlay(out);
        QCOMPARE(overlay.size(), QSize(640, 480));
        const QHash<QRgb, int> colours = Colours(overlay);
        for (const QRgb colour : {kOnlyFirstColour, kOnlySecondColour, kSharedColour})
            QVERIFY2(colours.value(colour) > 0, qPrintable(QString::number(colour, 16)));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("one file") << QStringList{"compare", "a.png"} << 2 << "two files";
        QTest::newRow("missing file")
            << QStringList{"compare", "/nonexistent/a.pcl", "/nonexistent/b.pcl"} << 1
            << "/nonexistent/a.pcl";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        const auto run = RunCli(args);
        QCOMPARE(run.status, status);
        QVERIFY2(QString::fromLocal8Bit(run.err).contains(said), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestCliCompare)
#include "test_cli_compare.moc"
