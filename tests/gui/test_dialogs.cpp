// The three dialogs under the offscreen platform, driven by clicks and keys:
// Settings (filled from the application, Save storing through the settings
// store with the address rule, Cancel changing nothing), About (its texts)
// and Send command (translator settings, the line on a real pty, the answer
// shown, Send keeping the dialog open, the history of sent lines, and a Send
// while a dump arrives from zorvik-sim).

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "gui/about_dialog.h"
#include "gui/send_command_dialog.h"
#include "gui/send_history.h"
#include "gui/settings_dialog.h"
#include "link/command_translator.h"
#include "support/pty_pair.h"
#include "support/simulator.h"
#include "support/test_support.h"

namespace {

template <class T> T* Child(const QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

QVariant Stored(const char* key) {
    return Profile::OpenSettingsStore().value(QString("%1/%2").arg(SettingsKeys::kSection, key));
}

void SetUpApp(CZorvikApp& app) {
    app.m_strPort = "/dev/ttyUSB3";
    app.m_nGpibId = -7;
    app.m_strDumpFile = "~/dumps/d%03d.png";
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void settingsFilledFromApp();
    void settingsSave_data();
    void settingsSave();
    void settingsCancel();
    void aboutTexts();
    void sendCommand();
    void sendWithoutPort();
    void sendHistory();
    void sendDuringDump();
};

void TestDialogs::settingsFilledFromApp() {
    CZorvikApp app;
    SetUpApp(app);
    ZorvikSettings dialog(app);
    QCOMPARE(dialog.windowTitle(), QString("Settings"));
    QCOMPARE(Child<QLineEdit>(dialog, "m_editPort")->text(), QString("/dev/ttyUSB3"));
    QCOMPARE(Child<QLineEdit>(dialog, "m_editGpibId")->text(), QString("-7"));
    QCOMPARE(Child<QLineEdit>(dialog, "m_editDumpFile")->text(), QString("~/dumps/d%03d.png"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelPort")->text(), QString("Serial port (COM1, COM2..)"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelGpibId")->text(), QString("GPIB ID of instrument"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelDumpFile")->text(), QString("Filename for screen dump"));
    auto* save = Child<QPushButton>(dialog, "m_btnSave");
    auto* cancel = Child<QPushButton>(dialog, "m_btnCancel");
    QCOMPARE(save->text(), QString("Save"));
    QVERIFY(save->isDefault());
    dialog.show();
    QVERIFY(save->y() > cancel->y()); // Save stands below Cancel
}

void TestDialogs::settingsSave_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("idText");
    QTest::addColumn<int>("id");
    QTest::newRow("digits then letters") << "/dev/ttyS1"
                                         << "12abc" << 12;
    QTest::newRow("no digit") << "/dev/ttyS1"
                              << "abc" << 0;
    QTest::newRow("negative kept") << "/dev/ttyS1"
                                   << "-5" << -5;
    QTest::newRow("plus sign") << "/dev/ttyS1"
                               << "+3" << 3;
    QTest::newRow("leading blanks") << "/dev/ttyS1"
                                    << "   42 " << 42;
    QTest::newRow("sign without digit") << "/dev/ttyS1"
                                        << "- 4" << 0;
    QTest::newRow("empty port and address") << ""
                                            << "" << 0;
}

void TestDialogs::settingsSave() {
    QFETCH(QString, port);
    QFETCH(QString, idText);
    QFETCH(int, id);
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    SetUpApp(app);
    app.m_nLastDump = 17;
    ZorvikSettings dialog(app);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editPort")->setText(port);
    Child<QLineEdit>(dialog, "m_editGpibId")->setText(idText);
    Child<QLineEdit>(dialog, "m_editDumpFile")->setText("/tmp/pic%d.gif");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(app.m_strPort), port);
    QCOMPARE(app.m_nGpibId, id);
    QCOMPARE(app.m_strDumpFile, std::string("/tmp/pic%d.gif"));
    QCOMPARE(app.m_nLastDump, 17);
    QCOMPARE(Stored(SettingsKeys::kPort), QVariant(port));
    QCOMPARE(Stored(SettingsKeys::kId).toInt(), id);
    QCOMPARE(Stored(SettingsKeys::kDumpFile), QVariant("/tmp/pic%d.gif"));
    QVERIFY(!Stored(SettingsKeys::kLastDump).isValid());

    // Opening again shows what was saved; a fresh start reads it back.
    ZorvikSettings again(app);
    QCOMPARE(Child<QLineEdit>(again, "m_editGpibId")->text(), QString::number(id));
    CZorvikApp restarted;
    restarted.ReadSettings();
    QCOMPARE(restarted.m_nGpibId, id);
    QCOMPARE(QString::fromStdString(restarted.m_strPort), port);
}

void TestDialogs::settingsCancel() {
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    SetUpApp(app);
    ZorvikSettings dialog(app);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editPort")->setText("/dev/other");
    Child<QLineEdit>(dialog, "m_editGpibId")->setText("9");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(app.m_strPort, std::string("/dev/ttyUSB3"));
    QCOMPARE(app.m_nGpibId, -7);
    QVERIFY(!Stored(SettingsKeys::kPort).isValid());
    QVERIFY(!Stored(SettingsKeys::kId).isValid());
}

void TestDialogs::aboutTexts() {
    CAboutDlg dialog;
    QCOMPARE(dialog.windowTitle(), QString("About Zorvik"));
    QCOMPARE(Child<QLabel>(dialog, "m_Name")->text(), QString("Zorvik - GPIB Screen dump"));
    QCOMPARE(Child<QLabel>(dialog, "IDC_VERSION")->text(), QString("1,0,0,3"));
    const QString built = Child<QLabel>(dialog, "IDC_BUILDTIME")->text();
    QVERIFY2(QRegularExpression(R"(\A[A-Z][a-z]{2} [ 123]\d \d{4} [012]\d:[0-5]\d:[0-5]\d\z)")
                 .match(built)
                 .hasMatch(),
             qPrintable(built));
    QCOMPARE(built, BuildTimeText());
    QVERIFY(!Child<QLabel>(dialog, "m_Legal")->text().isEmpty());
    QVERIFY(!Child<QLabel>(dialog, "m_Icon")->pixmap().isNull());
    QCOMPARE(Child<QPushButton>(dialog, "IDC_CRASHME")->text(), QString("CrashMe"));
    dialog.show();
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnOk"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Enter in the box presses Send: the translator takes the keyword, the
// line goes to the adapter with CR LF, the answer is shown in a read-only
// fixed-pitch area with CR LF as a line break, and the dialog stays open
// for the next text. A long answer line scrolls: the dialog keeps its size.
void TestDialogs::sendCommand() {
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CZorvikApp app;
    app.m_strPort = pty.SlavePath();
    CommandTranslator translator;
    SendHistory history;
    CSendGPIB dialog(app, translator, history);
    dialog.m_Timing = {300, 150, 2000, 4096};
    QCOMPARE(dialog.windowTitle(), QString("Send command"));
    QCOMPARE(
        Child<QLabel>(dialog, "m_Prompt")->text(),
        QString("Enter GPIB-commands in box, then hit send. Results, if any, are shown below."));
    QVERIFY(Child<QPushButton>(dialog, "m_btnSend")->isDefault());
    auto* result = Child<QPlainTextEdit>(dialog, "m_Result");
    QVERIFY(result->isReadOnly());
    QCOMPARE(result->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(result->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize shownSize = dialog.size();
    QVERIFY(dialog.frameGeometry().width() <= dialog.screen()->availableGeometry().width());

    QByteArray received;
    std::thread peer([&] {
        received = pty.Read(10);
        pty.Write("OK 7\r\n");
    });
    auto* edit = Child<QLineEdit>(dialog, "m_editCommand");
    edit->setText("++addr 7");
    QTest::keyClick(edit, Qt::Key_Return);
    peer.join();

    QCOMPARE(received, QByteArray("++addr 7\r\n"));
    QCOMPARE(translator.AdapterAddr, uint8_t{7});
    QCOMPARE(result->toPlainText(), QString("OK 7\n"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), QString("++addr 7"));
    QVERIFY(!app.m_Port.IsOpen());

    // The next Send empties the area and says when nothing came back.
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    QCOMPARE(result->toPlainText(), QString("(sent; no answer)"));
    QVERIFY(dialog.isVisible());

    // A state answer is one line thousands of pixels wide.
    const QByteArray longLine(3000, 'A');
    std::thread talker([&] {
        pty.Read(10);
        pty.Write(longLine + "\r\n");
    });
    edit->setText("TC;");
    QTest::keyClick(edit, Qt::Key_Return);
    talker.join();
    QApplication::processEvents();
    QCOMPARE(result->toPlainText(), QString::fromLatin1(longLine + "\n"));
    QCOMPARE(dialog.size(), shownSize);
    QVERIFY(result->horizontalScrollBar()->maximum() > 0);

    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::sendWithoutPort() {
    CZorvikApp app;
    app.m_strPort = "/dev/does-not-exist";
    CommandTranslator translator;
    SendHistory history;
    CSendGPIB dialog(app, translator, history);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editCommand")->setText("++auto 1");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    QCOMPARE(Child<QPlainTextEdit>(dialog, "m_Result")->toPlainText(),
             QString("Port /dev/does-not-exist: No such file or directory"));
    QCOMPARE(translator.AdapterFlags, CommandTranslator::kFlagAuto);
}

// Up and Down in the box walk the lines sent, for the whole run: a repeat
// and an empty line are not kept, and Down past the newest gives back the
// text that was being typed.
void TestDialogs::sendHistory() {
    CZorvikApp app;
    app.m_strPort = "/dev/does-not-exist";
    CommandTranslator translator;
    SendHistory history;
    const auto press = [](QLineEdit* edit, Qt::Key key) {
        QTest::keyClick(edit, key);
        return edit->text();
    };
    {
        CSendGPIB dialog(app, translator, history);
        dialog.show();
        auto* edit = Child<QLineEdit>(dialog, "m_editCommand");
        QCOMPARE(press(edit, Qt::Key_Up), QString()); // nothing sent yet
        for (const char* line : {"ID;", "TC;", "TC;", ""}) {
            edit->setText(line);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        edit->setText("RS");
        QCOMPARE(press(edit, Qt::Key_Up), QString("TC;"));
        QCOMPARE(press(edit, Qt::Key_Up), QString("ID;"));
        QCOMPARE(press(edit, Qt::Key_Up), QString("ID;"));
        QCOMPARE(press(edit, Qt::Key_Down), QString("TC;"));
        QCOMPARE(press(edit, Qt::Key_Down), QString("RS"));
        QCOMPARE(press(edit, Qt::Key_Down), QString("RS"));
    }
    QCOMPARE(history.Lines(), QStringList({"ID;", "TC;"}));
    CSendGPIB again(app, translator, history);
    again.show();
    auto* edit = Child<QLineEdit>(again, "m_editCommand");
    QCOMPARE(press(edit, Qt::Key_Up), QString("TC;"));
}

// A Send while "Comm" is on and a trickled print is arriving: the answer,
// which the instrument gives only after its print, is shown, and the dump
// loses no byte to the exchange: its saved image is the simulator's print.
void TestDialogs::sendDuringDump() {
    if (TestSupport::Binary("ZORVIK_SIM").isEmpty())
        QSKIP("ZORVIK_SIM is not set");
    TestSupport::IsolatedSettings isolated;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
    QVERIFY(!expected.isNull());
    TestSupport::Simulator sim;
    // About 31 kB in 256-byte chunks 20 ms apart: 2.5 s of print.
    QVERIFY(sim.Start({"--print-on-connect", "--trickle", "256", "--trickle-ms", "20"}));

    CZorvikApp app;
    RecordingHost host;
    app.SetHost(&host);
    app.m_strPort = sim.Port().toStdString();
    app.m_strDumpFile = (dir.path() + "/dump%03d.png").toStdString();
    app.OnComm();
    QVERIFY(app.m_bConnected);
    // The poll runs until the print has begun to arrive.
    QDeadlineTimer deadline(10000);
    while (app.m_Capture.size() < 2000 && !deadline.hasExpired()) {
        QTest::qWait(20);
        app.PollPort();
    }
    QVERIFY(app.m_Capture.size() >= 2000);
    QVERIFY(app.m_Capture.size() < 20000);

    CommandTranslator translator;
    SendHistory history;
    CSendGPIB dialog(app, translator, history);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editCommand")->setText("ID;");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    const QString shown = Child<QPlainTextEdit>(dialog, "m_Result")->toPlainText();
    static const QRegularExpression answer(
        "^HP8563E,ZORVIK-SIM,1\\.0\n\\(a print came in meanwhile: \\d+ bytes, "
        "kept for the capture\\)$");
    QVERIFY2(answer.match(shown).hasMatch(), qPrintable(shown));

    // The poll goes on until the dump is saved.
    deadline.setRemainingTime(10000);
    while (host.m_saved.empty() && !deadline.hasExpired()) {
        QTest::qWait(20);
        app.PollPort();
    }
    app.OnComm();
    QCOMPARE(host.m_saved.size(), std::size_t{1});
    QImage actual(QString::fromStdString(host.m_saved.front()));
    QVERIFY(!actual.isNull());
    actual = actual.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(actual.size(), expected.size());
    QVERIFY2(actual == expected, qPrintable(TestSupport::FirstDifference(actual, expected)));
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
