// File > Get Screen and Tools > Identify Instrument in the desktop program,
// against zorvik-sim on its pseudo-terminal: the screen comes for the
// simulator's profiles with the mode off (the port opened for it alone),
// with Comm on and with the Plotter mode on (the open connection used, the
// mode kept), with the lines on the wire checked; it is shown, saved under
// the dump pattern and reported as a capture is. Identify shows the answer
// and the profile and remembers it for the address; the refusals say why.

#include <QAction>
#include <QImage>
#include <QSettings>
#include <QtTest>
#include <memory>

#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/dump_pane.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "shell_fixture.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

enum class Mode { Off, Comm, Plotter };

} // namespace

class TestGetScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_f;
    QStringList m_boxes;

    CMainFrame& Frame() { return *m_f->shell.Frame(); }
    CZorvikApp& App() { return m_f->app; }
    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }
    bool Enabled(int id) { return Frame().Action(id)->isEnabled(); }
    QByteArray Wire() const { return TestSupport::ReadFile(FilePath("wire")); }
    // The simulator records a line once it has read it: waits a while for
    // the lines to show in order.
    bool WireShows(const QList<QByteArray>& lines) const {
        return QTest::qWaitFor([&] { return TestSupport::InOrder(Wire(), lines); }, 5000);
    }

    // The window on the simulator's port, dumps saved under the files
    // folder; every box's text is kept instead of shown.
    void Start(const TestSupport::SimProcess& sim) {
        QVERIFY(!m_f->shell.InitInstance({"zorvik"}));
        TestSupport::ChangeSettings(App(), [&](AppSettings& settings) {
            settings.m_strPort = sim.Port().toStdString();
            settings.m_strDumpFile = FilePath("screen%02d.png").toStdString();
            settings.m_nLastDump = 1;
        });
        m_f->shell.Host()->SetBoxFunction(
            [this](QMessageBox::Icon, const QString& text) { m_boxes << text; });
    }

    void SwitchOn(Mode mode) {
        if (mode != Mode::Off)
            m_f->shell.RunCommand(mode == Mode::Comm ? ID_COMM : ID_PLOTTER);
    }

    // Get Screen, then the reply read on its timer until it has ended.
    bool GetScreen() {
        m_f->shell.RunCommand(ID_GET_SCREEN);
        return QTest::qWaitFor([&] { return !App().GrabRunning(); }, 30000);
    }

    // The "Instrument profile" setting for this run; empty: automatic.
    void ChooseProfile(const QString& name) {
        TestSupport::ChangeSettings(App(), [&](AppSettings& settings) {
            settings.m_strInstrumentProfile = name.toStdString();
        });
    }

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
    }
    void init() {
        m_f = std::make_unique<ShellFixture>();
        m_boxes.clear();
    }
    void cleanup() {
        m_f->shell.ExitInstance();
        m_f.reset();
    }

    void bringsTheScreen_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("profile"); // the setting; empty: automatic
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QByteArray>>("wire");
        QTest::addColumn<bool>("plot");

        const QList<QByteArray> print{"++eot_enable 0\r\n", "++auto 1\r\n", "SNGLS;\r\n", "TS;\r\n",
                                      "PRINT;\r\n",         "CONTS;\r\n",   "++loc\r\n"};
        QTest::newRow("hp8563e-print, mode off")
            << QStringList{} << "hp8563e-print" << int(Mode::Off) << print << false;
        QTest::newRow("hp8563e-print, Comm on")
            << QStringList{} << "hp8563e-print" << int(Mode::Comm)
            << QList<QByteArray>{"ID;\r\n", "++loc\r\n"} + print << false;
        // Identified first, as no profile is set or remembered; the adapter
        // leaves the plotter's seat for it and takes it again after.
        QTest::newRow("hp8753-plot, identified, Plotter on")
            << QStringList{"--identity", "HEWLETT PACKARD,8753E,0,7.74"} << QString()
            << int(Mode::Plotter)
            << QList<QByteArray>{"++mode 0\r\n", "++addr 5\r\n", "++mode 1\r\n",  "++addr 20\r\n",
                                 "*IDN?\r\n",    "HOLD;\r\n",    "OUTPPLOT;\r\n", "CONT;\r\n",
                                 "++loc\r\n",    "++mode 0\r\n", "++addr 5\r\n"}
            << true;
        QTest::newRow("agilent-e4406a, image block, Comm on")
            << QStringList{"--identity", "Agilent Technologies,E4406A,US1234,A.10.01"}
            << "agilent-e4406a" << int(Mode::Comm)
            << QList<QByteArray>{"++auto 1\r\n", ":HCOPy:SDUMp:DATA? BMP\r\n", "++loc\r\n"}
            << false;
    }
    void bringsTheScreen() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, profile);
        QFETCH(int, mode);
        QFETCH(QList<QByteArray>, wire);
        QFETCH(bool, plot);
        TestSupport::SimProcess sim(simArgs + QStringList{"--record", FilePath("wire")});
        QVERIFY(!sim.Port().isEmpty());
        Start(sim);
        ChooseProfile(profile);
        SwitchOn(Mode(mode));

        QVERIFY(GetScreen());
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join('\n')));
        // A plot is saved apart from the poll and reported on a later tick.
        QTRY_COMPARE(Frame().DumpFeedback().text(), QString("Saved: screen02.png"));
        QVERIFY2(WireShows(wire), Wire().constData());

        // The mode is as it was; a port opened for the grab alone is closed.
        QCOMPARE(App().OnUpdateComm(), Mode(mode) == Mode::Comm);
        QCOMPARE(App().OnUpdatePlotter(), Mode(mode) == Mode::Plotter);
        QCOMPARE(App().Port().IsOpen(), Mode(mode) != Mode::Off);
        QVERIFY(Enabled(ID_GET_SCREEN));

        // Shown and saved as a capture: the simulator's screen, dot for dot.
        const QImage saved(FilePath("screen02.png"));
        QVERIFY(!saved.isNull());
        QVERIFY(Frame().View().ShowsPicture());
        if (plot) {
            QVERIFY(App().CapturedPlot() && App().CapturedPlot()->HasDrawn());
            QVERIFY(TestSupport::BlackPixels(saved).size() > 1000);
        } else {
            const QImage expected = TestSupport::SimPrintPicture(m_f->files.path(), 1);
            QCOMPARE(TestSupport::BlackPixels(saved), TestSupport::BlackPixels(expected));
        }
    }

    // While the reply comes, what would use the line or switch modes waits,
    // and a Comm poll that falls meanwhile leaves the line to it.
    void theLineIsTheGrabsUntilItEnds() {
        TestSupport::SimProcess sim({"--trickle", "200", "--trickle-ms", "20"});
        QVERIFY(!sim.Port().isEmpty());
        Start(sim);
        ChooseProfile("hp8563e-print");
        SwitchOn(Mode::Comm);
        m_f->shell.RunCommand(ID_GET_SCREEN);
        QVERIFY(App().GrabRunning());
        for (int id : {ID_GET_SCREEN, ID_IDENTIFY, ID_COMM, ID_PLOTTER, ID_SAVE_STATE,
                       ID_RESTORE_STATE, ID_SEND_COMMAND})
            QVERIFY2(!Enabled(id), FindCommand(id)->menuText);
        QVERIFY(QTest::qWaitFor([&] { return App().Capture().size() > 100; }, 10000));
        App().OnTimer(App().TimerId()); // the Comm poll: the bytes stay the grab's
        QVERIFY(QTest::qWaitFor([&] { return !App().GrabRunning(); }, 60000));
        // A plot is saved apart from the poll and reported on a later tick.
        QTRY_COMPARE(Frame().DumpFeedback().text(), QString("Saved: screen02.png"));
        QVERIFY(Enabled(ID_GET_SCREEN) && Enabled(ID_COMM) && App().OnUpdateComm());
    }

    void identify_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("remembered");
        QTest::newRow("ID? form, mode off")
            << QStringList{} << int(Mode::Off)
            << "The instrument at GPIB address 20 answered ID? with:\nHP8563E,ZORVIK-SIM,1.0\n\n"
               "Profile: hp8563e-plot ("
            << "hp8563e-plot";
        QTest::newRow("*IDN? form, Plotter on")
            << QStringList{"--identity", "TEKTRONIX,TDS 744A,0,CF:91.1CT FV:v1.0"}
            << int(Mode::Plotter)
            << "answered *IDN? with:\nTEKTRONIX,TDS 744A,0,CF:91.1CT FV:v1.0\n\n"
               "Profile: tek-tds500-700 ("
            << "tek-tds500-700";
        QTest::newRow("network analyser, Comm on")
            << QStringList{"--identity", "HEWLETT PACKARD,8753E,0,7.74"} << int(Mode::Comm)
            << "Profile: hp8753-plot ("
            << "hp8753-plot";
        QTest::newRow("no profile")
            << QStringList{"--identity", "ACME,WIDGET,1,2.0"} << int(Mode::Off)
            << "No instrument profile matches the instrument's identity \"ACME,WIDGET,1,2.0\""
            << "";
    }
    void identify() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, mode);
        QFETCH(QString, box);
        QFETCH(QString, remembered);
        TestSupport::SimProcess sim(simArgs + QStringList{"--record", FilePath("wire")});
        QVERIFY(!sim.Port().isEmpty());
        Start(sim);
        SwitchOn(Mode(mode));
        m_f->shell.RunCommand(ID_IDENTIFY);
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains(box), qPrintable(m_boxes[0]));
        QCOMPARE(QSettings().value("InstrumentProfiles/Address20").toString(), remembered);
        QCOMPARE(App().OnUpdatePlotter(), Mode(mode) == Mode::Plotter);
        QCOMPARE(App().OnUpdateComm(), Mode(mode) == Mode::Comm);
        if (Mode(mode) == Mode::Plotter)
            QVERIFY2(WireShows({"++mode 1\r\n", "++addr 20\r\n", "*IDN?\r\n", "++mode 0\r\n",
                                "++addr 5\r\n"}),
                     Wire().constData());
    }

    void refusals_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("sent"); // what the wire holds after, besides set-up
        QTest::newRow("controller only")
            << int(Mode::Comm) << "hp8753-pass-control"
            << "prints or plots only as the bus controller, so it cannot be asked for its "
               "screen: switch the Plotter mode on"
            << "";
        QTest::newRow("controller only, Plotter on")
            << int(Mode::Plotter) << "hp8753-pass-control"
            << "prints or plots only as the bus controller, so it cannot be asked for its "
               "screen: the Plotter mode is on to receive it, so start the plot at the "
               "instrument."
            << "";
        QTest::newRow("unknown profile") << int(Mode::Comm) << "nope"
                                         << "No instrument profile is named \"nope\""
                                         << "";
        QTest::newRow("no match, identified")
            << int(Mode::Comm) << ""
            << "No instrument profile matches the instrument's identity \"ACME,WIDGET,1,2.0\""
            << "*IDN?";
        // A profile of the user's whose grab the instrument does not take:
        // nothing comes, and "after" still goes out.
        QTest::newRow("nothing came")
            << int(Mode::Comm) << "silent"
            << "The instrument sent nothing within 0.3 s of \"HCOPY;\" (profile silent)."
            << "CONTS;";
    }
    void refusals() {
        QFETCH(int, mode);
        QFETCH(QString, profile);
        QFETCH(QString, box);
        QFETCH(QString, sent);
        QDir().mkpath(m_f->settings.path() + "/config/Tovrane/Zorvik/instruments");
        TestSupport::WriteFile(m_f->settings.path() +
                                   "/config/Tovrane/Zorvik/instruments/silent.json",
                               R"({"name": "silent",
                                   "identify": {"query": "*IDN?", "match": "SILENT"},
                                   "before": ["SNGLS;"], "grab": ["HCOPY;"], "after": ["CONTS;"],
                                   "timing": {"firstByteMs": 300}})");
        TestSupport::SimProcess sim(
            {"--identity", "ACME,WIDGET,1,2.0", "--record", FilePath("wire")});
        QVERIFY(!sim.Port().isEmpty());
        Start(sim);
        ChooseProfile(profile);
        SwitchOn(Mode(mode));
        QVERIFY2(WireShows({Mode(mode) == Mode::Comm ? "++loc\r\n" : "++eos 0\r\n"}),
                 Wire().constData());

        QVERIFY(GetScreen());
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes[0].contains(box), qPrintable(m_boxes[0]));
        QVERIFY(!QFile::exists(FilePath("screen02.png")));
        QCOMPARE(App().OnUpdateComm(), Mode(mode) == Mode::Comm);
        QCOMPARE(App().OnUpdatePlotter(), Mode(mode) == Mode::Plotter);
        // Nothing but the switch-on's lines when it was refused at once.
        if (sent.isEmpty())
            QCOMPARE(Wire().count("++auto 1\r\n"), Mode(mode) == Mode::Comm ? 1 : 0);
        else
            QVERIFY2(WireShows({sent.toLatin1() + "\r\n", "++loc\r\n"}), Wire().constData());
    }
};

QTEST_MAIN(TestGetScreen)
#include "test_get_screen.moc"
