// zorvik-cli identify and grab against zorvik-sim over a real
// pseudo-terminal: the identity of each form names its profile and is
// remembered for the address; the screen comes for the simulator's
// profiles (a print, two plots, an image file in a block), with the lines
// on the wire checked in order; "after" still goes out when the grab timed
// out; a controller-only profile and a silent line are refused with the
// reason.
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "support/pty_pair.h"
#include "support/run_cli.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

using TestSupport::CliRun;
using TestSupport::OwnFolders;
using TestSupport::RunCli;
using TestSupport::SimProcess;

// What the client wrote to the simulator, with its line ends.
QByteArray Wire(const QString& record) {
    // Reads the file afresh on each call, so a polling check sees lines the simulator adds after
    // the client has ended.
    return TestSupport::ReadFile(record);
}

} // namespace

// Each test makes its own temporary folder and hands the client an environment built from it by
// OwnFolders, so a profile remembered in one row cannot steer the next. Where a simulator is used
// it has to start first, because the client's --port is the one the simulator reports.
class TestCliGrab : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase skips the whole class, so the tests below can start both programs
    // without checking again.
    void initTestCase() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty() ||
            TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
            QSKIP("zorvik-sim or zorvik-cli is not built");
    }

    void identify_data() {
        QTest::addColumn<QString>("identity"); // empty: the simulator's own
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("profile");
        // The lines carry their \r\n, so a match covers the line end as well as the command.
        QTest::addColumn<QList<QByteArray>>("sent"); // in this order
        // Its absence shows that the client stopped asking once it had an answer. The search for
        // "ID?\r\n" does not trip over "*IDN?\r\n", where an N stands between the D and the
        // question mark.
        QTest::addColumn<QByteArray>("notSent");     // the queries after the answered one

        // In this list *IDN? goes out first and stays unanswered, so ID? follows it; in byIdn the
        // first query is answered and ID? must not appear.
        const QList<QByteArray> byId{"++auto 1\r\n", "*IDN?\r\n", "ID?\r\n", "++loc\r\n"};
        const QList<QByteArray> byIdn{"++auto 1\r\n", "*IDN?\r\n", "++loc\r\n"};
        QTest::newRow("ID? form, the simulator's own")
            << QString() << QByteArray("HP8563E,ZORVIK-SIM,1.0") << QByteArray("hp8563e-plot")
            << byId << QByteArray("OUTPIDEN");
        QTest::newRow("ID? form, model only")
            << "HP8563E" << QByteArray("HP8563E") << QByteArray("hp8563e-plot") << byId
            << QByteArray("OUTPIDEN");
        QTest::newRow("*IDN? form")
            << "TEKTRONIX,TDS 744A,0,CF:91.1CT FV:v1.0"
            << QByteArray("TEKTRONIX,TDS 744A,0,CF:91.1CT FV:v1.0") << QByteArray("tek-tds500-700")
            << byIdn << QByteArray("ID?\r\n");
        QTest::newRow("*IDN? form, network analyser")
            << "HEWLETT PACKARD,8753E,0,7.74" << QByteArray("HEWLETT PACKARD,8753E,0,7.74")
            << QByteArray("hp8753-plot") << byIdn << QByteArray("ID?\r\n");
        // An answer that matches no profile still ends the queries: ID? is not sent in search of a
        // better one.
        QTest::newRow("no profile") << "ACME,WIDGET,1,2.0" << QByteArray("ACME,WIDGET,1,2.0")
                                    << QByteArray("none") << byIdn << QByteArray("ID?\r\n");
    }

    void identify() {
        QFETCH(QString, identity);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, profile);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(QByteArray, notSent);
        QTemporaryDir dir;
        const QString record = dir.filePath("wire");
        QStringList simArgs{"--record", record};
        if (!identity.isEmpty())
            simArgs << "--identity" << identity;
        SimProcess sim(simArgs);
        // An empty port means there is no simulator to talk to, and the test ends here instead of
        // with a misleading client error.
        QVERIFY(!sim.Port().isEmpty());

        const CliRun run = RunCli({"identify", "--port", sim.Port()}, OwnFolders(dir.path()));
        QCOMPARE(run.status, 0);
        // The whole of stdout is compared. An answered query gives status 0 even when the profile
        // is "none"; only the silent line in identifyWithoutAnswer gives 1.
        QCOMPARE(run.out, "answer=" + answer + "\nprofile=" + profile + "\n");
        // The adapter reads the answers; the queries go in turn up to the
        // one answered; the instrument is given back.
        // The simulator records what it read as it reads it: the last line may
        // land just after the command has ended.
        QTRY_VERIFY2_WITH_TIMEOUT(TestSupport::InOrder(Wire(record), sent),
                                  Wire(record).constData(), 5000);
        // This has to come after the wait above: once the closing ++loc is on record the queries
        // are over, so a missing line was really not sent.
        QVERIFY2(!Wire(record).contains(notSent), Wire(record).constData());
        // The match is remembered for the instrument's address (20 by default).
        QSettings settings(dir.filePath("config/Tovrane/Zorvik.conf"), QSettings::IniFormat);
        // For "none" the key is expected to be absent; QSettings then returns an invalid value,
        // which converts to an empty byte array.
        QCOMPARE(settings.value("InstrumentProfiles/Address20").toByteArray(),
                 profile == "none" ? QByteArray() : profile);
    }

    void identifyWithoutAnswer() {
        TestSupport::PtyPair pty; // nothing answers behind it
        QVERIFY(pty.IsValid());
        QTemporaryDir dir;
        const CliRun run = RunCli({"identify", "--port", QString::fromStdString(pty.SlavePath())},
                                  OwnFolders(dir.path()));
        // Silence is a failure, yet both result lines are still printed, with the answer left
        // empty, and the reason goes to stderr.
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray("answer=\nprofile=none\n"));
        // Each of the three queries has its own wait of 1 s, so this test takes about three
        // seconds.
        QVERIFY2(run.err.contains("The instrument answered none of *IDN?, ID?, OUTPIDEN; within "
                                  "1 s each"),
                 run.err.constData());
    }

    void grab_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("grabArgs"); // besides --port and -o
        // The suffix chooses the format the client writes and also the check in grab(): .svg is
        // searched as text, .png is loaded as a picture.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QByteArray>>("wire");

        // ++eot_enable 0 keeps the adapter from appending a character of its own to the data,
        // which would put a foreign byte into the raster. CONTS; and ++loc must follow PRINT;, so
        // the instrument is running and back under local control afterwards.
        QTest::newRow("hp8563e-print")
            << QStringList{} << QStringList{"--profile", "hp8563e-print"} << "screen.png"
            << QList<QByteArray>{"++eot_enable 0\r\n", "++auto 1\r\n", "SNGLS;\r\n", "TS;\r\n",
                                 "PRINT;\r\n",         "CONTS;\r\n",   "++loc\r\n"};
        QTest::newRow("hp8563e-plot")
            << QStringList{} << QStringList{"--profile", "hp8563e-plot"} << "plot.png"
            << QList<QByteArray>{"++auto 1\r\n", "SNGLS;\r\n", "TS;\r\n",
                                 "PLOT;\r\n",    "CONTS;\r\n", "++loc\r\n"};
        // Identified first, as no profile is named or remembered.
        QTest::newRow("hp8753-plot, identified")
            << QStringList{"--identity", "HEWLETT PACKARD,8753E,0,7.74"} << QStringList{}
            << "plot.svg" << QList<QByteArray>{"*IDN?\r\n",     "++auto 1\r\n", "HOLD;\r\n",
                                               "OUTPPLOT;\r\n", "CONT;\r\n",    "++loc\r\n"};
        // The instrument is asked for a BMP while the output is a .png, so this row also covers
        // the conversion between the two.
        QTest::newRow("agilent-e4406a, identified, image block")
            << QStringList{"--identity", "Agilent Technologies,E4406A,US1234,A.10.01"}
            << QStringList{} << "screen.png"
            << QList<QByteArray>{"*IDN?\r\n", ":HCOPy:SDUMp:DATA? BMP\r\n", "++loc\r\n"};
    }

    void grab() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, grabArgs);
        QFETCH(QString, file);
        QFETCH(QList<QByteArray>, wire);
        QTemporaryDir dir;
        const QString record = dir.filePath("wire");
        SimProcess sim(simArgs + QStringList{"--record", record});
        QVERIFY(!sim.Port().isEmpty());

        const QString out = dir.filePath(file);
        // The identified rows have empty grabArgs, so no --profile is passed and the client must
        // find the profile through *IDN?.
        const CliRun run = RunCli(QStringList{"grab", "--port", sim.Port(), "-o", out} + grabArgs,
                                  OwnFolders(dir.path()));
        QVERIFY2(run.status == 0, run.err.constData());
        // stdout holds the path of the written file and nothing else.
        QCOMPARE(run.out, out.toUtf8() + "\n");
        // Polled for up to 5 s for the same reason as in identify(): the last lines may be
        // recorded after the client has ended.
        QTRY_VERIFY2_WITH_TIMEOUT(TestSupport::InOrder(Wire(record), wire),
                                  Wire(record).constData(), 5000);

        // Returns before the picture checks, since QImage reads SVG only where Qt's SVG plugin is
        // installed.
        if (file.endsWith(".svg")) {
            QVERIFY(TestSupport::ReadFile(out).contains("<svg"));
            return;
        }
        const QImage picture(out);
        QVERIFY(!picture.isNull());
        // The plot has no reference picture here, so it only has to hold more than 1000 black
        // pixels, which a blank or nearly blank image fails. The QByteArray makes this a
        // comparison of text, not of pointers.
        if (QTest::currentDataTag() == QByteArray("hp8563e-plot")) {
            QVERIFY(TestSupport::BlackPixels(picture).size() > 1000);
            return;
        }
        // The simulator's first print, dot for dot, whether it came as a
        // printer raster or as a BMP file in a block.
        const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
        // Only the black pixels are compared, so the two images may differ in pixel format.
        QCOMPARE(TestSupport::BlackPixels(picture), TestSupport::BlackPixels(expected));
    }

    // With neither -o nor --profile, the file name and the profile both have to come from the
    // stored settings.
    void grabUnderTheDumpPattern() {
        QTemporaryDir dir;
        SimProcess sim({});
        QVERIFY(!sim.Port().isEmpty());
        QStringList env = OwnFolders(dir.path());
        QSettings settings(dir.filePath("config/Tovrane/Zorvik.conf"), QSettings::IniFormat);
        settings.setValue("Settings/Dumpfilename", dir.filePath("dumps/d%02d.png"));
        // This is the number last used, so the grab takes 6 + 1 = 7, and %02d in the pattern turns
        // that into d07.png.
        settings.setValue("Settings/Lastdump", 6);
        settings.setValue("Settings/InstrumentProfile", "hp8563e-print");
        // QSettings holds changes back in memory; the client is another process and sees them only
        // once they are written out.
        settings.sync();

        const CliRun run = RunCli({"grab", "--port", sim.Port()}, env);
        QVERIFY2(run.status == 0, run.err.constData());
        QCOMPARE(run.out, dir.filePath("dumps/d07.png").toUtf8() + "\n");
        QVERIFY(!QImage(dir.filePath("dumps/d07.png")).isNull());
        // Reads in what the client stored; without it this object could still return its own 6.
        settings.sync();
        QCOMPARE(settings.value("Settings/Lastdump").toInt(), 7);
    }

    void afterFollowsATimedOutGrab() {
        QTemporaryDir dir;
        const QStringList env = OwnFolders(dir.path());
        QDir().mkpath(dir.filePath("config/Tovrane/Zorvik/instruments"));
        // The profile is found by the name it gives itself, "silent". The simulator sends nothing
        // for HCOPY;, so the short firstByteMs of 300 runs out quickly and shows up in the message
        // as 0.3 s.
        TestSupport::WriteFile(dir.filePath("config/Tovrane/Zorvik/instruments/silent.json"),
                               R"({"name": "silent",
                                   "identify": {"query": "*IDN?", "match": "SILENT"},
                                   "before": ["SNGLS;"], "grab": ["HCOPY;"], "after": ["CONTS;"],
                                   "timing": {"firstByteMs": 300}})");
        const QString record = dir.filePath("wire");
        SimProcess sim({"--record", record});
        QVERIFY(!sim.Port().isEmpty());

        const CliRun run = RunCli(
            {"grab", "--port", sim.Port(), "--profile", "silent", "-o", dir.filePath("x.png")},
            env);
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.contains("The instrument sent nothing within 0.3 s of \"HCOPY;\" "
                                  "(profile silent)."),
                 run.err.constData());
        // CONTS; after the unanswered HCOPY; is the point of the test: the "before" line has
        // changed the instrument's state, and a failed grab must still undo that.
        QTRY_VERIFY2_WITH_TIMEOUT(TestSupport::InOrder(Wire(record), {"SNGLS;\r\n", "HCOPY;\r\n",
                                                                      "CONTS;\r\n", "++loc\r\n"}),
                                  Wire(record).constData(), 5000);
        // A grab that failed leaves no output file, not even an empty one.
        QVERIFY(!QFile::exists(dir.filePath("x.png")));
    }

    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("controller only")
            << QStringList{"--profile", "hp8753-pass-control"}
            << QByteArray("prints or plots only as the bus controller, so it cannot be asked for "
                          "its screen: switch the Plotter mode on");
        QTest::newRow("unknown profile") << QStringList{"--profile", "nope"}
                                         << QByteArray("no instrument profile is named \"nope\"");
        // Without --profile the client identifies the instrument first, and the identity given to
        // the simulator in refused() matches no profile.
        QTest::newRow("no match") << QStringList{}
                                  << QByteArray("No instrument profile matches the instrument's "
                                                "identity \"ACME,WIDGET,1,2.0\"");
    }

    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, reason);
        QTemporaryDir dir;
        const QString record = dir.filePath("wire");
        // Every row gets this identity, but only "no match" depends on it; the other two are
        // refused because of the profile they name.
        SimProcess sim({"--identity", "ACME,WIDGET,1,2.0", "--record", record});
        QVERIFY(!sim.Port().isEmpty());
        const CliRun run =
            RunCli(QStringList{"grab", "--port", sim.Port()} + args, OwnFolders(dir.path()));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(reason), run.err.constData());
        // The text also occurs at the end of OUTPPLOT;, so either plot command on the wire would
        // fail the test.
        QVERIFY(!Wire(record).contains("PLOT;"));
    }
};

// The guiless main needs no display, and QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestCliGrab)
#include "test_cli_grab.moc"
