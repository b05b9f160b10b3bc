// The network printer and the status in the desktop program: File >
// Network Printer receiving the simulator's raw and LPD jobs end to end,
// its refusals and the commands it leaves out, its addresses in Settings,
// the mode pane, the message pane following a print, and the hint for a
// silent bench.
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "core/zorvik_app.h"
#include "gui/capture_history.h"
#include "gui/command_table.h"
#include "gui/idle_hint.h"
#include "gui/settings_dialog.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"
#include "support/loopback_tcp.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"
#include "support/test_support.h"

namespace {

// A loopback address no one listens on.
QString FreeAddress() {
    TestSupport::TcpListener listener;
    const QString address = listener.Address();
    listener.Close();
    return address;
}

// A printed page of `rows` rows of 72 bytes, ended as instruments end it.
QByteArray Page(int rows) {
    QByteArray page("\x1b*rA");
    for (int row = 0; row < rows; ++row)
        page += "\x1b*b72W" + QByteArray(72, char(0x5A));
    return page + "\x1b*rB\x0c";
}

template <class T> T* Child(const QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

} // namespace

class TestNetPrinter : public MainWindowTest {
    Q_OBJECT

    bool Enabled(int id) { return Frame().Action(id)->isEnabled(); }

    // Switches the network printer on at a free loopback port, dumps saved
    // in the test's folder.
    QString StartNetPrinter(const QString& protocol) {
        const QString address = FreeAddress();
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strNetPrinterRaw = protocol == "raw" ? address.toStdString() : "";
            s.m_strNetPrinterLpd = protocol == "lpd" ? address.toStdString() : "";
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
            s.m_nLastDump = 0;
        });
        m_f->shell.RunCommand(ID_NET_PRINTER);
        return address;
    }

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    // The simulator prints to the window as a LAN instrument: each job is
    // shown, saved, named by its sender, joins the history and the recent
    // files; the button stays down and the mode pane says where it listens.
    void jobsAreShownAndSaved_data() {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("raw TCP") << "raw";
        QTest::newRow("LPD") << "lpd";
    }
    void jobsAreShownAndSaved() {
        QFETCH(QString, protocol);
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
        QVERIFY(!Start());
        const QString address = StartNetPrinter(protocol);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        QVERIFY(m_f->app.OnUpdateNetPrinter());
        QAction* button = Frame().Action(ID_NET_PRINTER);
        QVERIFY(button->isChecked());
        const auto* tool = qobject_cast<QToolButton*>(Frame().ToolBar()->widgetForAction(button));
        QVERIFY(tool && tool->isChecked());
        QCOMPARE(Frame().ModeText(),
                 (protocol == "lpd" ? "Listening for prints on LPD " : "Listening for prints on ") +
                     address);

        TestSupport::SimProcess sim({"--lan-printer", protocol, address, "--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        const QString saved = FilePath("dump0001.png");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved) && !m_f->shell.History()->Paths().isEmpty(),
                                 20000);
        QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB32),
                 TestSupport::SimPrintPicture(m_f->files.path(), 1));
        QCOMPARE(Frame().StatusText(),
                 QString("Saved: dump0001.png, a network printer job from 127.0.0.1"));
        QCOMPARE(m_f->shell.History()->Paths().value(0), saved);
        QCOMPARE(m_f->shell.RecentFiles().Paths().value(0), saved);
        QVERIFY(m_f->app.ShownDots().width > 0);
        QVERIFY(m_f->boxes.isEmpty());

        // Switched off from the menu: the port is given up.
        m_f->shell.RunCommand(ID_NET_PRINTER);
        QVERIFY(!m_f->app.OnUpdateNetPrinter());
        QVERIFY(!button->isChecked());
        QCOMPARE(Frame().ModeText(), QString("Off"));
    }

    // In the network printer mode nothing talks to the instrument: the
    // commands that would are disabled, and Get Screen says why it cannot.
    // Comm ends the mode as any other mode does.
    void commandsFollowTheMode() {
        QVERIFY(!Start());
        const QString address = StartNetPrinter("raw");
        QVERIFY(m_f->app.OnUpdateNetPrinter());
        for (int id : {ID_SEND_COMMAND, ID_RESTORE_STATE, ID_SAVE_STATE})
            QVERIFY2(!Enabled(id), qPrintable(Frame().Action(id)->text()));
        for (int id : {ID_COMM, ID_PLOTTER, ID_NET_PRINTER, ID_GET_SCREEN})
            QVERIFY2(Enabled(id), qPrintable(Frame().Action(id)->text()));
        m_f->shell.RunCommand(ID_GET_SCREEN);
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY2(m_f->boxes[0].second.contains(
                     "the network-printer mode has no connection to the instrument"),
                 qPrintable(m_f->boxes[0].second));
        QVERIFY(m_f->app.OnUpdateNetPrinter());

        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(m_f->app.OnUpdateComm());
        QVERIFY(!Frame().Action(ID_NET_PRINTER)->isChecked());
        QCOMPARE(Frame().ModeText(),
                 "Comm on: " + QString::fromStdString(pty.SlavePath()) + ", waiting for a print");
        // Its port is free again.
        TestSupport::TcpListener probe;
        QVERIFY(probe.IsListening());
        QVERIFY(Enabled(ID_SEND_COMMAND) && Enabled(ID_SAVE_STATE));
    }

    // A port that cannot be listened on leaves every mode off with the
    // reason: in use, or kept for privileged programs.
    void portThatCannotBeListenedOn_data() {
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<QString>("said");
        QTest::newRow("in use") << false << "Another program listens there.";
        QTest::newRow("below 1024")
            << true
            << "setcap cap_net_bind_service=+ep on the program, or choose a port from "
               "1024 up.";
    }
    void portThatCannotBeListenedOn() {
        QFETCH(bool, privileged);
        QFETCH(QString, said);
        if (privileged && ::geteuid() == 0)
            QSKIP("root may listen on any port");
        QVERIFY(!Start());
        TestSupport::TcpListener other;
        const QString address = privileged ? QString("127.0.0.1:515") : other.Address();
        TestSupport::ChangeSettings(
            m_f->app, [&](AppSettings& s) { s.m_strNetPrinterRaw = address.toStdString(); });
        m_f->shell.RunCommand(ID_NET_PRINTER);
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY2(m_f->boxes[0].second.startsWith("Cannot listen on " + address) &&
                     m_f->boxes[0].second.endsWith(said),
                 qPrintable(m_f->boxes[0].second));
        QCOMPARE(m_f->app.Mode(), LinkMode::Off);
        QVERIFY(!Frame().Action(ID_NET_PRINTER)->isChecked());
    }

    // Settings: talk-only instruments and the network printer's addresses,
    // each address checked on Save with the reason.
    void settingsAddresses_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("lpdOn");
        QTest::addColumn<QString>("lpd");
        QTest::addColumn<QString>("problem"); // empty: saved
        QTest::newRow("defaults") << "0.0.0.0:9100" << false << "0.0.0.0:515"
                                  << "";
        QTest::newRow("LPD on") << "0.0.0.0:9100" << true << "0.0.0.0:515"
                                << "";
        QTest::newRow("IPv6 and a high port") << "[::]:9100" << true << "127.0.0.1:5515"
                                              << "";
        QTest::newRow("LPD alone") << "" << true << "0.0.0.0:515"
                                   << "";
        QTest::newRow("no port at all") << "" << false << "0.0.0.0:515"
                                        << "The network printer needs a port";
        QTest::newRow("no port number") << "0.0.0.0" << false << ""
                                        << "Raw TCP address: \"0.0.0.0\" is not HOST:PORT";
        QTest::newRow("port 0") << "0.0.0.0:0" << false << ""
                                << "Raw TCP address: "
                                   "\"0.0.0.0:0\" has port 0";
        QTest::newRow("port too high") << "0.0.0.0:70000" << false << ""
                                       << "Raw TCP address: \"0.0.0.0:70000\" is not HOST:PORT";
        QTest::newRow("bad LPD") << "0.0.0.0:9100" << true << "printer"
                                 << "LPD address: \"printer\" is not HOST:PORT";
        QTest::newRow("IPv6 without brackets") << "::1:9100" << false << ""
                                               << "Raw TCP address: \"::1:9100\" is not HOST";
        QTest::newRow("a path for a host") << "a/b:9100" << false << ""
                                           << "Raw TCP address: \"a/b:9100\" does not name";
        QTest::newRow("the same port twice") << "0.0.0.0:9100" << true << "0.0.0.0:9100"
                                             << "The raw TCP and LPD addresses are the same";
    }
    void settingsAddresses() {
        QFETCH(QString, raw);
        QFETCH(bool, lpdOn);
        QFETCH(QString, lpd);
        QFETCH(QString, problem);
        TestSupport::IsolatedSettings isolated;
        CZorvikApp app;
        QCOMPARE(app.Settings().m_strNetPrinterLpd, std::string()); // LPD off by default
        SettingsDialog dialog(app);
        dialog.show();
        auto* listenOnly = Child<QCheckBox>(dialog, "m_checkListenOnly");
        QCOMPARE(listenOnly->text().remove('&'), QString("Instrument prints in talk-only mode"));
        QVERIFY(!listenOnly->isChecked());
        QCOMPARE(Child<QLineEdit>(dialog, "m_editNetPrinterLpd")->isEnabled(), false);
        listenOnly->setChecked(true);
        Child<QLineEdit>(dialog, "m_editNetPrinterRaw")->setText(raw);
        Child<QCheckBox>(dialog, "m_checkNetPrinterLpd")->setChecked(lpdOn);
        Child<QLineEdit>(dialog, "m_editNetPrinterLpd")->setText(lpd);
        Child<QPushButton>(dialog, "m_btnSave")->click();
        auto* shown = Child<QLabel>(dialog, "m_labelNetPrinterProblem");
        if (problem.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(app.Settings().m_bListenOnly);
            QCOMPARE(app.Settings().m_strNetPrinterRaw, raw.toStdString());
            QCOMPARE(app.Settings().m_strNetPrinterLpd, lpdOn ? lpd.toStdString() : "");
            // Stored for the next start.
            CZorvikApp next;
            next.ReadSettings();
            QVERIFY(next.Settings().m_bListenOnly);
            QCOMPARE(next.Settings().m_strNetPrinterLpd, lpdOn ? lpd.toStdString() : "");
        } else {
            QVERIFY(dialog.isVisible());
            QVERIFY(shown->isVisible());
            QVERIFY2(shown->text().startsWith(problem), qPrintable(shown->text()));
            QVERIFY(!app.Settings().m_bListenOnly);
            QCOMPARE(app.Settings().m_strNetPrinterRaw, std::string("0.0.0.0:9100"));
        }
    }

    // A talk-only instrument, chosen in Settings: Comm listens in device
    // mode, and the simulator's print, sent only to a listening adapter,
    // is saved.
    void talkOnlyInstrumentChosenInSettings() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
        TestSupport::SimProcess sim({"--talk-only", "--print-on-connect"});
        QVERIFY(!sim.Port().isEmpty());
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = sim.Port().toStdString();
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
            s.m_nLastDump = 0;
        });
        {
            SettingsDialog dialog(m_f->app, &Frame());
            dialog.show();
            Child<QCheckBox>(dialog, "m_checkListenOnly")->setChecked(true);
            Child<QPushButton>(dialog, "m_btnSave")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QVERIFY(m_f->app.Settings().m_bListenOnly);
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        QCOMPARE(Frame().ModeText(),
                 "Comm on: " + sim.Port() + ", waiting for a print (talk-only instrument)");
        const QString saved = FilePath("dump0001.png");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved), 20000);
        QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB32),
                 TestSupport::SimPrintPicture(m_f->files.path(), 1));
    }

    // Outside the classic behaviour the message pane follows the print:
    // receiving, the countdown to its save, the name it was saved as; the
    // poll's counters are its tooltip. The classic behaviour keeps them in
    // the pane.
    void messagePaneFollowsThePrint_data() {
        QTest::addColumn<bool>("classic");
        QTest::newRow("framed") << false;
        QTest::newRow("classic") << true;
    }
    void messagePaneFollowsThePrint() {
        QFETCH(bool, classic);
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        QVERIFY(!Start());
        CZorvikApp& app = m_f->app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
            s.m_nLastDump = 0;
            s.m_bClassicPicture = classic;
            s.m_nEndSettleMs = 1000;
        });
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(app.OnUpdateComm());
        const auto tick = [&] { app.OnTimer(app.TimerId()); };
        const QByteArray page = Page(40); // within the pty's input buffer
        const int before = TestSupport::BytesWaiting(app.Port().NativeHandle());
        QVERIFY(pty.Write(page));
        QVERIFY(TestSupport::WaitForBytes(app.Port().NativeHandle(), before + int(page.size())));
        tick();
        if (classic) {
            QCOMPARE(Frame().StatusText(), QString("Buffer size: %1 Idle: 1").arg(page.size()));
            return;
        }
        QCOMPARE(Frame().StatusText(), QString("Receiving: 3 kB, 40 rows"));
        QCOMPARE(Frame().StatusTip(), QString("Buffer size: %1 Idle: 1").arg(page.size()));
        m_f->shell.UpdateCommandUi();
        QCOMPARE(Frame().ModeText(),
                 "Comm on: " + QString::fromStdString(pty.SlavePath()) + ", receiving a print");
        tick();
        QCOMPARE(Frame().StatusText(), QString("Saving in 1 s…"));
        QTRY_COMPARE_WITH_TIMEOUT((tick(), Frame().StatusText()), QString("Saved: dump0001.png"),
                                  5000);
        QVERIFY(QFile::exists(FilePath("dump0001.png")));
    }

    // A plot has no end mark: once the line has been quiet a while, the
    // message pane counts down the quiet time to its save.
    void plotCountsDownItsQuietTime() {
        TestSupport::PtyPair pty;
        QVERIFY(!Start());
        CZorvikApp& app = m_f->app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
        });
        m_f->shell.RunCommand(ID_PLOTTER);
        QVERIFY(app.OnUpdatePlotter());
        m_f->shell.UpdateCommandUi();
        QCOMPARE(Frame().ModeText(), QString("Plotter at address 5"));
        const QByteArray plot("IN;SP1;PU0,0;PD1000,1000,2000,0;PU;");
        const int before = TestSupport::BytesWaiting(app.Port().NativeHandle());
        QVERIFY(pty.Write(plot));
        QVERIFY(TestSupport::WaitForBytes(app.Port().NativeHandle(), before + int(plot.size())));
        app.OnTimer(app.TimerId());
        QVERIFY2(Frame().StatusText().startsWith("Receiving: 35 bytes, "),
                 qPrintable(Frame().StatusText()));
        // A quiet poll period of the capture (2 s) later.
        for (unsigned i = 0; i < CZorvikApp::kPollPeriodMs / CZorvikApp::kPlotterPollPeriodMs; ++i)
            app.OnTimer(app.TimerId());
        QCOMPARE(Frame().StatusText(), QString("Saving in 12 s…"));
    }

    // After the hint's delay with a mode on and nothing received, the hint
    // names the likely causes for the mode; closed, it stays away until the
    // mode is switched on again; anything received keeps it away.
    void silentBenchGetsAHint_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("listenOnly");
        QTest::addColumn<QStringList>("causes");
        QTest::newRow("Comm") << int(ID_COMM) << false
                              << QStringList{"print port may be set to something other than GPIB",
                                             "GPIB address in Settings (7)",
                                             "needs \"Instrument prints in talk-only mode\""};
        QTest::newRow("Comm, talk-only")
            << int(ID_COMM) << true
            << QStringList{"other than GPIB", "\"Instrument prints in talk-only mode\" is on"};
        QTest::newRow("Plotter") << int(ID_PLOTTER) << false
                                 << QStringList{"other than GPIB", "plotter address may not be 5"};
        QTest::newRow("Network Printer")
            << int(ID_NET_PRINTER) << false
            << QStringList{"printer address may not be this computer's address with raw TCP "
                           "port "};
    }
    void silentBenchGetsAHint() {
        QFETCH(int, command);
        QFETCH(bool, listenOnly);
        QFETCH(QStringList, causes);
        TestSupport::PtyPair pty;
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_nGpibId = 7;
            s.m_nPlotterAddress = 5;
            s.m_bListenOnly = listenOnly;
            s.m_strNetPrinterRaw = FreeAddress().toStdString();
        });
        IdleHint& hint = Frame().Hint();
        hint.SetDelay(std::chrono::milliseconds(300));
        m_f->shell.RunCommand(command);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        m_f->shell.UpdateCommandUi();
        QVERIFY(hint.isHidden());
        QTRY_VERIFY(!hint.isHidden());
        QVERIFY2(hint.Text().startsWith("<b>Nothing has arrived for "), qPrintable(hint.Text()));
        for (const QString& cause : causes)
            QVERIFY2(hint.Text().contains(cause.toHtmlEscaped()), qPrintable(hint.Text()));
        // Above the picture, not a box.
        QVERIFY(m_f->boxes.isEmpty());
        QVERIFY(hint.geometry().bottom() <= Frame().View().geometry().top());

        Child<QToolButton>(hint, "idleHintClose")->click();
        QVERIFY(hint.isHidden());
        QTest::qWait(500);
        QVERIFY(hint.isHidden());
        // Off: no hint; on again: a new wait.
        m_f->shell.RunCommand(command);
        QVERIFY(hint.isHidden());
        m_f->shell.RunCommand(command);
        QTRY_VERIFY(!hint.isHidden());
        m_f->shell.RunCommand(command);
        QVERIFY(hint.isHidden());
    }

    // A print that arrives keeps the hint away for as long as the mode is
    // on.
    void noHintOnceSomethingArrived() {
        TestSupport::PtyPair pty;
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
        });
        IdleHint& hint = Frame().Hint();
        hint.SetDelay(std::chrono::milliseconds(300));
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(pty.Write("HP8563E,001\r\n"));
        QTRY_VERIFY(!m_f->app.SilentSince());
        QTest::qWait(600);
        QVERIFY(hint.isHidden());
    }
};

QTEST_MAIN(TestNetPrinter)
#include "test_net_printer.moc"
