// The settings as the store holds them: read with their defaults, stored
// values that are no use replaced and named, written back with one error.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/app_settings.h"
#include "support/test_support.h"

using namespace SettingsKeys;

namespace {

// Writes straight to the store, past AppSettings, so that a test can plant values its own Write
// would not produce. The sync makes the value visible to the store that Read opens later.
void Store(const QString& key, const QVariant& value) {
    QSettings store = Profile::OpenSettingsStore();
    store.setValue(QString::fromUtf8(kSection) + '/' + key, value);
    store.sync();
}

// What one setting reads as, the fields compared as text.
QString Field(const AppSettings& settings, const QString& key) {
    // A key without a branch here falls through to an empty string, so a new row in
    // storedValues_data for another setting needs its branch as well.
    if (key == kPlotterAddress)
        return QString::number(settings.m_nPlotterAddress);
    if (key == kRotation)
        return QString::number(settings.m_nRotation);
    if (key == kPlotWidth)
        return QString::number(settings.m_PlotSettings.size.width());
    if (key == kPlotHeight)
        return QString::number(settings.m_PlotSettings.size.height());
    if (key == kId)
        return QString::number(settings.m_nGpibId);
    if (key == kLastDump)
        return QString::number(settings.m_nLastDump);
    // Pen keys count from 1 and the array from 0, so PlotPen3 is pens[2].
    if (key == "PlotPen3")
        return settings.m_PlotSettings.colours.pens[2].name();
    if (key == kPlotFit)
        return settings.m_PlotSettings.fit == PlotFit::Drawing ? kPlotFitDrawing : kPlotFitPaper;
    return {};
}

} // namespace

// Each test makes its IsolatedSettings before it touches the store, so values left by one test
// don't reach the next. Values go in through Store or the write methods and come out through Read,
// whose returned list names the replaced ones.
class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    void defaultsWhenNothingIsStored() {
        TestSupport::IsolatedSettings isolated;
        AppSettings settings;
        // A value other than the default beforehand proves that Read sets the field even when its
        // key is not stored, instead of leaving it as it was.
        settings.m_nGpibId = 3;
        QVERIFY(settings.Read().empty());
        QVERIFY(settings == AppSettings{});
        // Reading writes nothing back.
        QVERIFY(Profile::OpenSettingsStore().allKeys().isEmpty());
    }

    // Each stored value, good or not: what it reads as, and whether the
    // reader names it as replaced.
    void storedValues_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("replaced");
        // 30 is the highest address accepted. 31, -1 and a word are all replaced by the default,
        // 5, not by the nearest valid address.
        QTest::newRow("plotter address") << kPlotterAddress << QVariant(30) << "30" << false;
        QTest::newRow("plotter address too high") << kPlotterAddress << QVariant(31) << "5" << true;
        QTest::newRow("plotter address negative") << kPlotterAddress << QVariant(-1) << "5" << true;
        QTest::newRow("plotter address no number")
            << kPlotterAddress << QVariant("five") << "5" << true;
        QTest::newRow("turn") << kRotation << QVariant(270) << "270" << false;
        // Whole turns are taken off without a message: 450 - 360 = 90. 45 is no multiple of 90, so
        // it is replaced by 0 and named.
        QTest::newRow("turn beyond a whole one") << kRotation << QVariant(450) << "90" << false;
        QTest::newRow("turn not a quarter") << kRotation << QVariant(45) << "0" << true;
        // Sizes out of range go to the nearest limit, 99999 to 8192 and 3 to 16, while text that
        // is no number gives the default width, 1600. All three count as replaced.
        QTest::newRow("plot width too wide") << kPlotWidth << QVariant(99999) << "8192" << true;
        QTest::newRow("plot height too small") << kPlotHeight << QVariant(3) << "16" << true;
        QTest::newRow("plot width no number") << kPlotWidth << QVariant("wide") << "1600" << true;
        QTest::newRow("pen colour") << "PlotPen3" << QVariant("#123456") << "#123456" << false;
        QTest::newRow("pen no colour") << "PlotPen3" << QVariant("no colour") << "#009600" << true;
        // The instrument's address is only shown and stored: any number stays.
        QTest::newRow("plot fit") << kPlotFit << QVariant("Drawing") << "drawing" << false;
        // An unknown word falls back to paper. The row above shows that case doesn't matter:
        // "Drawing" is accepted and not named.
        QTest::newRow("plot fit unknown") << kPlotFit << QVariant("page") << "paper" << true;
        QTest::newRow("instrument address negative") << kId << QVariant(-5) << "-5" << false;
        QTest::newRow("instrument address no number") << kId << QVariant("x") << "20" << true;
        QTest::newRow("dump counter no number") << kLastDump << QVariant("many") << "1" << true;
    }
    void storedValues() {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, read);
        QFETCH(bool, replaced);
        TestSupport::IsolatedSettings isolated;
        Store(key, stored);
        AppSettings settings;
        const std::vector<std::string> named = settings.Read();
        QCOMPARE(Field(settings, key), read);
        QCOMPARE(named.size(), replaced ? 1u : 0u);
        if (replaced) {
            // The size check above has already ended the test if the list is empty, so front() has
            // an element. For the width 99999 the message must hold the key, "99999" and "8192 is
            // used".
            const QString text = QString::fromStdString(named.front());
            QVERIFY2(text.contains(key) && text.contains(stored.toString()) &&
                         text.contains(read + " is used"),
                     qPrintable(text));
        }
    }

    // Write stores what the user edits and leaves the dump counter and the
    // turn to their own writes; a fresh read gives back what was written.
    void writeAndReadBack() {
        TestSupport::IsolatedSettings isolated;
        AppSettings settings;
        // The values differ from the defaults, such as plotter address 9 against 5 and width 640
        // against 1600, so a field that Write left out would read back as its default and fail the
        // comparison.
        settings.m_strPort = "/dev/ttyACM3";
        settings.m_nGpibId = 7;
        settings.m_strDumpFile = "/tmp/d%03d.gif";
        settings.m_bClassicPicture = true;
        settings.m_bMonochromePrints = true;
        settings.m_bPrintedAspect = true;
        settings.m_strInstrumentProfile = "hp8753-plot";
        settings.m_bCopyEachCapture = true;
        settings.m_bNotifyOnCapture = false;
        settings.m_nPlotterAddress = 9;
        settings.m_PlotSettings.colours.pens[7] = QColor(1, 2, 3);
        settings.m_PlotSettings.size = QSize(640, 480);
        settings.m_PlotSettings.fit = PlotFit::Drawing;
        settings.m_nLastDump = 41;
        settings.m_nRotation = 180;
        QVERIFY(settings.Write().has_value());

        AppSettings read;
        QVERIFY(read.Read().empty());
        // settings held 41 and 180 when Write ran, so defaults here prove that it skipped both.
        QCOMPARE(read.m_nLastDump, kDefaultLastDump);
        QCOMPARE(read.m_nRotation, kDefaultRotation);
        // Set by hand so that the comparison covers the remaining fields.
        read.m_nLastDump = 41;
        read.m_nRotation = 180;
        QVERIFY(read == settings);

        QVERIFY(settings.WriteLastDump().has_value());
        QVERIFY(settings.WriteRotation().has_value());
        // Read replaces the two values set by hand with what the store holds, so equality now
        // shows that 41 and 180 were really stored.
        QVERIFY(read.Read().empty());
        QVERIFY(read == settings);
    }

    // A settings file that cannot be written: every write says so once.
    void writeFailureIsOneError() {
        TestSupport::IsolatedSettings isolated;
        const QString file = Profile::OpenSettingsStore().fileName();
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        const AppSettings settings;
        // All four writes run while the list is built, before the first check. Each must fail by
        // itself, with an error that names the settings file.
        for (const auto& result : {settings.Write(), settings.WriteLastDump(),
                                   settings.WriteRotation(), settings.WriteMonochromePrints()}) {
            QVERIFY(!result.has_value());
            QVERIFY2(QString::fromStdString(result.error()).contains(file), result.error().c_str());
        }
    }
};

// A guiless main is enough, as QColor works without a GUI application.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
