// The three dialogs under the offscreen platform, driven by clicks and keys:
// Settings (filled from the application, Save storing through the settings
// store with the address rule, Cancel changing nothing), About (its texts)
// and Send command (translator settings, the line on a real pty, the answer
// shown, Send keeping the dialog open).

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <thread>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "gui/about_dialog.h"
#include "gui/send_command_dialog.h"
#include "gui/settings_dialog.h"
#include "link/command_translator.h"
#include "support/pty_pair.h"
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
    void settingsPictureCheckboxes();
    void aboutTexts();
    void sendCommand();
    void sendWithoutPort();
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
    QVERIFY(!Stored(SettingsKeys::kClassicPicture).isValid());
    // Nothing stored: the whole picture, scaled print.
    CZorvikApp fresh;
    fresh.m_bClassicPicture = fresh.m_bPrintOneDotPerPixel = true;
    fresh.ReadSettings();
    QVERIFY(!fresh.m_bClassicPicture && !fresh.m_bPrintOneDotPerPixel);
}

// The two picture settings: checkboxes at the end of the form, filled from
// the application; Save stores them and redraws the picture when the
// classic one was switched; a fresh start reads them back.
void TestDialogs::settingsPictureCheckboxes() {
    TestSupport::IsolatedSettings isolated;
    RecordingHost host;
    CZorvikApp app;
    app.SetHost(&host);
    app.m_bClassicPicture = true;
    ZorvikSettings dialog(app);
    dialog.show();
    auto* classic = Child<QCheckBox>(dialog, "m_checkClassicPicture");
    auto* oneDot = Child<QCheckBox>(dialog, "m_checkPrintOneDotPerPixel");
    QCOMPARE(classic->text(), QString("Classic 576-column picture"));
    QCOMPARE(oneDot->text(), QString("One printer dot per pixel"));
    QVERIFY(classic->isChecked());
    QVERIFY(!oneDot->isChecked());
    QVERIFY(oneDot->y() > classic->y());
    QVERIFY(classic->y() > Child<QLineEdit>(dialog, "m_editDumpFile")->y());

    QTest::mouseClick(classic, Qt::LeftButton);
    QTest::mouseClick(oneDot, Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
    QVERIFY(!app.m_bClassicPicture);
    QVERIFY(app.m_bPrintOneDotPerPixel);
    QCOMPARE(host.m_repaints, 1);
    QCOMPARE(Stored(SettingsKeys::kClassicPicture), QVariant(false));
    QCOMPARE(Stored(SettingsKeys::kPrintOneDotPerPixel), QVariant(true));
    CZorvikApp restarted;
    restarted.ReadSettings();
    QVERIFY(!restarted.m_bClassicPicture);
    QVERIFY(restarted.m_bPrintOneDotPerPixel);

    // Saved again unchanged: nothing to redraw.
    ZorvikSettings again(app);
    again.show();
    QTest::mouseClick(Child<QPushButton>(again, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(host.m_repaints, 1);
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
// line goes to the adapter with CR LF, the answer is shown, and the dialog
// stays open for the next text.
void TestDialogs::sendCommand() {
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CZorvikApp app;
    app.m_strPort = pty.SlavePath();
    CommandTranslator translator;
    CSendGPIB dialog(app, translator);
    dialog.m_Timing = {300, 150, 2000, 4096};
    QCOMPARE(dialog.windowTitle(), QString("Send command"));
    QCOMPARE(
        Child<QLabel>(dialog, "m_Prompt")->text(),
        QString("Enter GPIB-commands in box, then hit send. Results, if any, are shown below."));
    QVERIFY(Child<QPushButton>(dialog, "m_btnSend")->isDefault());
    dialog.show();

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
    QCOMPARE(Child<QLabel>(dialog, "m_Result")->text(), QString("OK 7\\x0D\\x0A\n"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), QString("++addr 7"));
    QVERIFY(!app.m_Port.IsOpen());

    // The next Send empties the area; no answer leaves it empty.
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(dialog, "m_Result")->text(), QString());
    QVERIFY(dialog.isVisible());

    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::sendWithoutPort() {
    CZorvikApp app;
    app.m_strPort = "/dev/does-not-exist";
    CommandTranslator translator;
    CSendGPIB dialog(app, translator);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editCommand")->setText("++auto 1");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    QCOMPARE(Child<QLabel>(dialog, "m_Result")->text(),
             QString("Port /dev/does-not-exist: No such file or directory"));
    QCOMPARE(translator.AdapterFlags, CommandTranslator::kFlagAuto);
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
