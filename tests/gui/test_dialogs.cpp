// The three dialogs under the offscreen platform, driven by clicks and keys:
// Settings (filled from the application, Save storing through the settings
// store with the address rule, Cancel changing nothing, the port chosen
// from the ports of a made-up device tree, the address set on the adapter
// through a real pty, the next dump's name and the pattern's warnings, the
// folder picked), About (its texts) and Send command (translator settings,
// the line on a real pty, the answer shown, Send keeping the dialog open,
// the history of sent lines, and a Send while a dump arrives from
// zorvik-sim).

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <thread>
#include <tuple>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "capture/hpgl_parser.h"
#include "core/zorvik_app.h"
#include "gui/about_dialog.h"
#include "gui/port_combo_box.h"
#include "gui/send_command_dialog.h"
#include "gui/send_history.h"
#include "gui/settings_dialog.h"
#include "link/command_translator.h"
#include "modal_answerer.h"
#include "present/image_export.h"
#include "support/app_on_pty.h"
#include "support/fake_device_tree.h"
#include "support/pty_pair.h"
#include "support/sim_process.h"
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
    TestSupport::ChangeSettings(app, [&](AppSettings& s) {
        s.m_strPort = "/dev/ttyUSB3";
        s.m_nGpibId = 17;
        s.m_strDumpFile = "~/dumps/d%03d.png";
    });
}

PortComboBox* PortField(const QWidget& dialog) {
    return Child<PortComboBox>(dialog, "m_comboPort");
}

// Types a pattern into the dialog's field and returns the next-dump line
// and the warnings below it ("" when they are hidden).
QPair<QString, QString> PatternNotes(const QWidget& dialog, const QString& pattern) {
    auto* edit = Child<QLineEdit>(dialog, "m_editDumpFile");
    edit->clear();
    QTest::keyClicks(edit, pattern);
    auto* warning = Child<QLabel>(dialog, "m_labelDumpWarning");
    return {Child<QLabel>(dialog, "m_labelNextDump")->text(),
            warning->isVisible() ? warning->text() : QString()};
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void settingsFilledFromApp();
    void settingsSave_data();
    void settingsSave();
    void settingsCancel();
    void settingsSaveThatCannotBeStored();
    void settingsPortList();
    void settingsLanAdapter_data();
    void settingsLanAdapter();
    void settingsNextDump();
    void settingsBrowse();
    void settingsSetAddress_data();
    void settingsSetAddress();
    void settingsPictureCheckboxes();
    void settingsPlotGroup();
    void settingsInstrumentProfile();
    void aboutTexts();
    void fixedFrames();
    void sendCommand();
    void sendWithoutPort();
    void sendHistory();
    void sendDuringDump();
};

void TestDialogs::settingsFilledFromApp() {
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app);
    QCOMPARE(dialog.windowTitle(), QString("Settings"));
    QCOMPARE(PortField(dialog)->currentText(), QString("/dev/ttyUSB3"));
    QCOMPARE(Child<QLineEdit>(dialog, "m_editGpibId")->text(), QString("17"));
    QCOMPARE(Child<QLineEdit>(dialog, "m_editDumpFile")->text(), QString("~/dumps/d%03d.png"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelPort")->text(), QString("Port (serial or LAN)"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelGpibId")->text(), QString("GPIB ID of instrument"));
    QCOMPARE(Child<QLabel>(dialog, "m_labelDumpFile")->text(), QString("Filename for screen dump"));
    auto* save = Child<QPushButton>(dialog, "m_btnSave");
    auto* cancel = Child<QPushButton>(dialog, "m_btnCancel");
    QCOMPARE(save->text(), QString("Save"));
    QVERIFY(save->isDefault());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(save->y() > cancel->y()); // Save stands below Cancel
    // Typing starts in the port field.
    QVERIFY(PortField(dialog)->hasFocus());
}

void TestDialogs::settingsSave_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("idText");
    QTest::addColumn<int>("id");
    QTest::newRow("an address") << "/dev/ttyS1"
                                << "12" << 12;
    QTest::newRow("blanks around") << "/dev/ttyS1"
                                   << "   22 " << 22;
    QTest::newRow("empty port") << ""
                                << "0" << 0;
}

void TestDialogs::settingsSave() {
    QFETCH(QString, port);
    QFETCH(QString, idText);
    QFETCH(int, id);
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    SetUpApp(app);
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nLastDump = 17; });
    SettingsDialog dialog(app);
    dialog.show();
    PortField(dialog)->setEditText(port);
    Child<QLineEdit>(dialog, "m_editGpibId")->setText(idText);
    Child<QLineEdit>(dialog, "m_editDumpFile")->setText("/tmp/pic%d.gif");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);

    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(QString::fromStdString(app.Settings().m_strPort), port);
    QCOMPARE(app.Settings().m_nGpibId, id);
    QCOMPARE(app.Settings().m_strDumpFile, std::string("/tmp/pic%d.gif"));
    QCOMPARE(app.Settings().m_nLastDump, 17);
    QCOMPARE(Stored(SettingsKeys::kPort), QVariant(port));
    QCOMPARE(Stored(SettingsKeys::kId).toInt(), id);
    QCOMPARE(Stored(SettingsKeys::kDumpFile), QVariant("/tmp/pic%d.gif"));
    QVERIFY(!Stored(SettingsKeys::kLastDump).isValid());

    // Opening again shows what was saved; a fresh start reads it back.
    SettingsDialog again(app);
    QCOMPARE(Child<QLineEdit>(again, "m_editGpibId")->text(), QString::number(id));
    CZorvikApp restarted;
    restarted.ReadSettings();
    QCOMPARE(restarted.Settings().m_nGpibId, id);
    QCOMPARE(QString::fromStdString(restarted.Settings().m_strPort), port);
}

void TestDialogs::settingsCancel() {
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app);
    dialog.show();
    PortField(dialog)->setEditText("/dev/other");
    Child<QLineEdit>(dialog, "m_editGpibId")->setText("9");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(app.Settings().m_strPort, std::string("/dev/ttyUSB3"));
    QCOMPARE(app.Settings().m_nGpibId, 17);
    QVERIFY(!Stored(SettingsKeys::kPort).isValid());
    QVERIFY(!Stored(SettingsKeys::kId).isValid());
    QVERIFY(!Stored(SettingsKeys::kClassicPicture).isValid());
    // Nothing stored: the whole picture, scaled print.
    CZorvikApp fresh;
    TestSupport::ChangeSettings(
        fresh, [&](AppSettings& s) { s.m_bClassicPicture = s.m_bPrintOneDotPerPixel = true; });
    fresh.ReadSettings();
    QVERIFY(!fresh.Settings().m_bClassicPicture && !fresh.Settings().m_bPrintOneDotPerPixel);
}

// A settings file that cannot be written: Save still applies the values for
// this run, closes the dialog, and the user hears that they were not kept.
void TestDialogs::settingsSaveThatCannotBeStored() {
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    RecordingHost host;
    app.SetHost(&host);
    SetUpApp(app);
    const QString file = Profile::OpenSettingsStore().fileName();
    QVERIFY(QDir().mkpath(file)); // a folder where the file should be
    SettingsDialog dialog(app);
    dialog.show();
    PortField(dialog)->setEditText("/dev/ttyACM9");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(app.Settings().m_strPort, std::string("/dev/ttyACM9"));
    QCOMPARE(host.m_status.size(), 1u);
    const QString said = QString::fromStdString(host.m_status.front());
    QVERIFY2(said.startsWith("The settings were not stored for the next start: ") &&
                 said.contains(file),
             qPrintable(said));
}

// The picture settings: checkboxes at the end of the form, in order,
// filled from the application; Save stores them and redraws the picture
// when one was switched; a fresh start reads them back.
void TestDialogs::settingsPictureCheckboxes() {
    TestSupport::IsolatedSettings isolated;
    RecordingHost host;
    CZorvikApp app;
    app.SetHost(&host);
    TestSupport::ChangeSettings(app, [&](AppSettings& s) {
        s.m_bClassicPicture = true;
        s.m_bMonochromePrints = true;
    });
    SettingsDialog dialog(app);
    dialog.show();
    // Each box, its label and whether it starts checked: what follows a
    // saved capture is off and on by default.
    const QList<std::tuple<QCheckBox*, QString, bool>> boxes = {
        {Child<QCheckBox>(dialog, "m_checkClassicPicture"),
         "Classic behaviour: 576-column picture, prints ended by 14 s of quiet", true},
        {Child<QCheckBox>(dialog, "m_checkPrintOneDotPerPixel"), "One printer dot per pixel",
         false},
        {Child<QCheckBox>(dialog, "m_checkMonochromePrints"), "Monochrome prints", true},
        {Child<QCheckBox>(dialog, "m_checkPrintedAspect"), "Printed aspect", false},
        {Child<QCheckBox>(dialog, "m_checkCopyEachCapture"),
         "Copy each new capture to the clipboard", false},
        {Child<QCheckBox>(dialog, "m_checkNotifyOnCapture"), "Notify when a capture is saved",
         true}};
    int above = Child<QLineEdit>(dialog, "m_editDumpFile")->y();
    for (const auto& [box, text, checked] : boxes) {
        QCOMPARE(box->text(), text);
        QCOMPARE(box->isChecked(), checked);
        QVERIFY(box->y() > above);
        above = box->y();
        // On the box itself: a checkbox spanning a wide column takes clicks
        // on its box and label only.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    }
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(host.m_repaints, 1);
    CZorvikApp restarted;
    restarted.ReadSettings();
    for (const AppSettings* settings : {&app.Settings(), &restarted.Settings()}) {
        QVERIFY(!settings->m_bClassicPicture);
        QVERIFY(settings->m_bPrintOneDotPerPixel);
        QVERIFY(!settings->m_bMonochromePrints);
        QVERIFY(settings->m_bPrintedAspect);
        QVERIFY(settings->m_bCopyEachCapture);
        QVERIFY(!settings->m_bNotifyOnCapture);
    }
    QCOMPARE(Stored(SettingsKeys::kClassicPicture), QVariant(false));
    QCOMPARE(Stored(SettingsKeys::kPrintOneDotPerPixel), QVariant(true));
    QCOMPARE(Stored(SettingsKeys::kMonochromePrints), QVariant(false));
    QCOMPARE(Stored(SettingsKeys::kPrintedAspect), QVariant(true));
    QCOMPARE(Stored(SettingsKeys::kCopyEachCapture), QVariant(true));
    QCOMPARE(Stored(SettingsKeys::kNotifyOnCapture), QVariant(false));

    // Saved again unchanged: nothing to redraw.
    SettingsDialog again(app);
    again.show();
    QTest::mouseClick(Child<QPushButton>(again, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(host.m_repaints, 1);
}

// The Plots group: filled from the application with the defaults, a pen
// colour chosen in the colour dialog, the image size and the plotter
// address; Save stores them all, a fresh start reads them back, and a plot
// saved with the application's options is drawn at that size in that
// colour. Stored values out of bounds or no colour fall back.
void TestDialogs::settingsPlotGroup() {
    using namespace SettingsKeys;
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    app.ReadSettings();
    QVERIFY(app.Settings().m_PlotSettings == PlotSettings{});
    QCOMPARE(app.Settings().m_nPlotterAddress, kDefaultPlotterAddress);
    SettingsDialog dialog(app);
    dialog.show();
    auto* width = Child<QSpinBox>(dialog, "m_spinPlotWidth");
    auto* height = Child<QSpinBox>(dialog, "m_spinPlotHeight");
    auto* address = Child<QSpinBox>(dialog, "m_spinPlotterAddress");
    QCOMPARE(width->value(), 1600);
    QCOMPARE(height->value(), 1200);
    QCOMPARE(address->value(), 5);
    QVERIFY(!Child<QCheckBox>(dialog, "m_checkPlotMonochrome")->isChecked());

    const QColor chosen(0x12, 0x34, 0x56);
    int colourDialogs = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        if (auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            ++colourDialogs;
            colours->setCurrentColor(chosen);
            colours->accept();
        }
    });
    answer.start(10);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnPen2"), Qt::LeftButton);
    answer.stop();
    QCOMPARE(colourDialogs, 1);
    width->setValue(400);
    height->setValue(300);
    address->setValue(9);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(app.Settings().m_PlotSettings.colours.pens[1], chosen);
    QCOMPARE(app.Settings().m_PlotSettings.size, QSize(400, 300));
    QCOMPARE(app.Settings().m_nPlotterAddress, 9);
    QCOMPARE(Stored(kPlotterAddress).toInt(), 9);
    QCOMPARE(Stored("PlotPen2"), QVariant("#123456"));

    CZorvikApp restarted;
    restarted.ReadSettings();
    QVERIFY(restarted.Settings().m_PlotSettings == app.Settings().m_PlotSettings);
    QCOMPARE(restarted.Settings().m_nPlotterAddress, 9);
    QTemporaryDir dir;
    const std::string png = dir.filePath("plot.png").toStdString();
    const char stream[] = "IN;SP2;PA1000,1000;RA9000,6000;";
    const auto saved = SavePlotImage(
        ParseHpgl(std::span(reinterpret_cast<const uint8_t*>(stream), sizeof stream - 1)), png,
        restarted.PlotOptions({}));
    QVERIFY2(saved.has_value(), TestSupport::FailureText(saved));
    const QImage image(QString::fromStdString(png));
    QCOMPARE(image.size(), QSize(400, 300));
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixelColor(x, y) == chosen;
    QVERIFY2(inked, "pen 2 draws in the chosen colour");

    QSettings store = Profile::OpenSettingsStore();
    store.setValue(QString("%1/%2").arg(kSection, kPlotWidth), 99999);
    store.setValue(QString("%1/%2").arg(kSection, kPlotHeight), 3);
    store.setValue(QString("%1/PlotPen2").arg(kSection), "no colour");
    store.sync();
    AppSettings bounded;
    QCOMPARE(bounded.Read().size(), 3u);
    QCOMPARE(bounded.m_PlotSettings.size, QSize(kPlotSideRange.max, kPlotSideRange.min));
    QCOMPARE(bounded.m_PlotSettings.colours.pens[1], PenColours{}.pens[1]);
}

// The port field lists the ports of the device tree, by-id names with their
// device first, keeps a stored name that is not listed, is wide enough for
// the longest name, and takes a listed name when one is picked.
void TestDialogs::settingsPortList() {
    TestSupport::FakeDeviceTree tree;
    QVERIFY(tree.IsValid());
    tree.AddDevice("ttyUSB0");
    tree.AddDevice("ttyACM1");
    tree.AddUsbTty(
        "ttyUSB0", "pci0000:00/usb1/1-1", 2,
        {{"idVendor", "0403"}, {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}});
    const QString byId = "usb-Prologix_Prologix_GPIB-USB_Controller_PXGEKL2M-if00-port0";
    tree.AddById(byId, "ttyUSB0");
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app, nullptr, tree.Roots());
    PortComboBox* field = PortField(dialog);

    const QAbstractItemModel* list = field->model();
    QCOMPARE(list->rowCount(), 4);
    const QString longest = tree.Dev() + "/serial/by-id/" + byId;
    QCOMPARE(list->index(0, 0).data().toString(), longest);
    QCOMPARE(list->index(0, 1).data().toString(), QString("FTDI FT232R USB UART (ttyUSB0)"));
    QCOMPARE(list->index(1, 0).data().toString(), tree.Dev() + "/ttyUSB0");
    QCOMPARE(list->index(2, 0).data().toString(), tree.Dev() + "/ttyACM1");
    QCOMPARE(list->index(3, 0).data().toString(), QString("LAN adapter…"));
    QCOMPARE(field->currentText(), QString("/dev/ttyUSB3"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Wide enough for the by-id name as it stands in the real /dev.
    const QString real = "/dev/serial/by-id/" + byId;
    QVERIFY2(field->lineEdit()->width() >= field->lineEdit()->fontMetrics().horizontalAdvance(real),
             qPrintable(QString::number(field->lineEdit()->width())));

    // A port plugged in while the dialog is open is listed when the list opens.
    tree.AddDevice("ttyUSB1");
    field->showPopup();
    QCOMPARE(list->rowCount(), 5);
    field->hidePopup();
    QCOMPARE(field->currentText(), QString("/dev/ttyUSB3"));

    field->setCurrentIndex(0);
    QCOMPARE(field->currentText(), longest);
}

// "LAN adapter…" asks for the host: port 1234 unless given; a cancel or a
// name that is no address leaves the field as it was.
void TestDialogs::settingsLanAdapter_data() {
    QTest::addColumn<QString>("answer"); // empty: cancelled
    QTest::addColumn<QString>("field");
    QTest::newRow("host") << "192.168.1.20"
                          << "192.168.1.20:1234";
    QTest::newRow("host and port") << "gpib-lan:5000"
                                   << "gpib-lan:5000";
    QTest::newRow("ipv6") << "[fe80::1]"
                          << "[fe80::1]:1234";
    QTest::newRow("cancelled") << ""
                               << "/dev/ttyUSB3";
    QTest::newRow("not an address") << "bad host name"
                                    << "/dev/ttyUSB3";
}

void TestDialogs::settingsLanAdapter() {
    QFETCH(QString, answer);
    QFETCH(QString, field);
    TestSupport::FakeDeviceTree tree;
    QVERIFY(tree.IsValid());
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app, nullptr, tree.Roots());
    dialog.show();
    PortComboBox* port = PortField(dialog);
    const int lanRow = port->model()->rowCount() - 1;
    ModalAnswerer answerer;
    if (!answer.isEmpty())
        answerer.QueueText(answer);
    port->setCurrentIndex(lanRow);
    emit port->activated(lanRow);
    QCOMPARE(answerer.inputDialogs, 1);
    QCOMPARE(port->PortName(), field);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
    QCOMPARE(QString::fromStdString(app.Settings().m_strPort), field);
}

// Below the pattern: the name the next dump gets (the first free number
// after the last dump), a warning for a pattern without a number, and one
// for a folder that cannot be made.
void TestDialogs::settingsNextDump() {
    TestSupport::IsolatedSettings isolated;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CZorvikApp app;
    SetUpApp(app);
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nLastDump = 4; });
    SettingsDialog dialog(app);
    dialog.show();

    // The stored pattern is shown at once, "~/" standing for the home folder.
    QCOMPARE(Child<QLabel>(dialog, "m_labelNextDump")->text(),
             "Next dump: " + QDir::homePath() + "/dumps/d005.png");
    QVERIFY(!Child<QLabel>(dialog, "m_labelDumpWarning")->isVisible());

    TestSupport::WriteFile(dir.filePath("d005.png"), "taken");
    QCOMPARE(PatternNotes(dialog, dir.path() + "/d%03d.png"),
             (QPair<QString, QString>{"Next dump: " + dir.path() + "/d006.png", ""}));

    const auto [same, noNumber] = PatternNotes(dialog, dir.path() + "/same.png");
    QCOMPARE(same, "Next dump: " + dir.path() + "/same-5.png");
    QVERIFY2(noNumber.startsWith("The pattern has no number (such as %04d): every dump would get "
                                 "the same name"),
             qPrintable(noNumber));

    TestSupport::WriteFile(dir.filePath("file"), "in the way");
    const auto [blocked, folder] = PatternNotes(dialog, dir.path() + "/file/sub/d%d.png");
    QCOMPARE(blocked, "Next dump: " + dir.path() + "/file/sub/d5.png");
    QCOMPARE(folder,
             QString("Its folder cannot be made: \"%1/file\" is not a folder.").arg(dir.path()));
    QVERIFY(!QFile::exists(dir.filePath("file/sub"))); // nothing is made by looking
}

// "Browse…" puts the picked folder before the pattern's file name, a folder
// in the home folder written with "~/".
void TestDialogs::settingsBrowse() {
    TestSupport::IsolatedSettings isolated;
    const QString picked = QDir::homePath() + "/bench/dumps";
    QVERIFY(QDir().mkpath(picked));
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app);
    dialog.show();
    ModalAnswerer answerer;
    answerer.QueueFileName(picked);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnBrowse"), Qt::LeftButton);
    QCOMPARE(answerer.fileDialogs.size(), 1);
    QCOMPARE(Child<QLineEdit>(dialog, "m_editDumpFile")->text(),
             QString("~/bench/dumps/d%03d.png"));

    // Cancelled: the pattern stays.
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnBrowse"), Qt::LeftButton);
    QCOMPARE(Child<QLineEdit>(dialog, "m_editDumpFile")->text(),
             QString("~/bench/dumps/d%03d.png"));
}

void TestDialogs::settingsSetAddress_data() {
    QTest::addColumn<QString>("idText");
    QTest::addColumn<bool>("portExists");
    QTest::addColumn<QString>("said"); // %1: the port
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("sent") << "7" << true << "Sent \"++addr 7\" to the adapter on %1."
                          << QByteArray("++addr 7\r\n");
    QTest::newRow("out of range") << "31" << true
                                  << "A GPIB address is a whole number from 0 to 30."
                                  << QByteArray();
    QTest::newRow("no port") << "7" << false << "Cannot open %1: No such file or directory. "
                             << QByteArray();
}

// "Set on adapter" sends the address in the field through the port in the
// field, and says what it did.
void TestDialogs::settingsSetAddress() {
    QFETCH(QString, idText);
    QFETCH(bool, portExists);
    QFETCH(QString, said);
    QFETCH(QByteArray, sent);
    TestSupport::PtyPair pty;
    QVERIFY(pty.IsValid());
    CZorvikApp app;
    SetUpApp(app);
    SettingsDialog dialog(app);
    dialog.show();
    const QString port =
        portExists ? QString::fromStdString(pty.SlavePath()) : QString("/dev/does-not-exist");
    PortField(dialog)->setEditText(port);
    Child<QLineEdit>(dialog, "m_editGpibId")->setText(idText);
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSetAddress"), Qt::LeftButton);

    const QString result = Child<QLabel>(dialog, "m_labelAddressResult")->text();
    QVERIFY2(result.startsWith(said.contains("%1") ? said.arg(port) : said), qPrintable(result));
    QCOMPARE(pty.Read(sent.size() + 1, 300), sent);
    QVERIFY(!app.Port().IsOpen());
    QVERIFY(dialog.isVisible());            // the dialog stays open
    QCOMPARE(app.Settings().m_nGpibId, 17); // nothing is stored before Save
}

// "Instrument profile": "Automatic" first, then the profiles by name; the
// choice is stored by name, Automatic as nothing; a stored name that no
// profile has any more is shown as such and kept.
void TestDialogs::settingsInstrumentProfile() {
    TestSupport::IsolatedSettings isolated;
    CZorvikApp app;
    {
        SettingsDialog dialog(app);
        auto* combo = Child<QComboBox>(dialog, "m_comboProfile");
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(combo->currentText().startsWith("Automatic"));
        QVERIFY(combo->count() > 15);
        const int e4406a = combo->findData(QString("agilent-e4406a"));
        QVERIFY(e4406a > 0);
        QVERIFY(combo->itemText(e4406a).startsWith("agilent-e4406a — Agilent E4406A"));
        combo->setCurrentIndex(e4406a);
        QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
        QCOMPARE(Stored(SettingsKeys::kInstrumentProfile), QVariant("agilent-e4406a"));
        QCOMPARE(app.Settings().m_strInstrumentProfile, std::string("agilent-e4406a"));
        CZorvikApp restarted;
        restarted.ReadSettings();
        QCOMPARE(restarted.Settings().m_strInstrumentProfile, std::string("agilent-e4406a"));
    }
    TestSupport::ChangeSettings(app, [](AppSettings& s) { s.m_strInstrumentProfile = "gone"; });
    {
        SettingsDialog dialog(app);
        auto* combo = Child<QComboBox>(dialog, "m_comboProfile");
        QCOMPARE(combo->currentText(), QString("gone (no such profile)"));
        QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
        QCOMPARE(Stored(SettingsKeys::kInstrumentProfile), QVariant("gone"));
    }
    {
        SettingsDialog dialog(app);
        Child<QComboBox>(dialog, "m_comboProfile")->setCurrentIndex(0);
        QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSave"), Qt::LeftButton);
        QCOMPARE(Stored(SettingsKeys::kInstrumentProfile), QVariant(""));
    }
}

void TestDialogs::aboutTexts() {
    AboutDialog dialog;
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

// The About and Settings dialogs cannot be resized: their frames keep the
// size their contents need.
void TestDialogs::fixedFrames() {
    CZorvikApp app;
    SetUpApp(app);
    AboutDialog about;
    SettingsDialog settings(app);
    for (QDialog* dialog : {static_cast<QDialog*>(&about), static_cast<QDialog*>(&settings)}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->size(), dialog->minimumSize());
        QCOMPARE(dialog->size(), dialog->layout()->totalSizeHint());
        dialog->resize(dialog->size() + QSize(200, 100));
        QCOMPARE(dialog->size(), dialog->minimumSize());
    }
}

// Enter in the box presses Send: the translator takes the keyword, the
// line goes to the adapter with CR LF, the line and its answer join a
// read-only fixed-pitch transcript with CR LF as a line break, a rule
// between exchanges, and the dialog stays open for the next text. A long
// answer line wraps: the dialog keeps its size. Close closes it.
void TestDialogs::sendCommand() {
    TestSupport::AppOnPty rig;
    QVERIFY(rig.pty.IsValid());
    CommandTranslator translator;
    SendHistory history;
    SendCommandDialog dialog(rig.app, translator, history);
    dialog.m_Timing = {300, 150, 2000, 4096};
    QCOMPARE(dialog.windowTitle(), QString("Send command"));
    QCOMPARE(
        Child<QLabel>(dialog, "m_Prompt")->text(),
        QString("Enter GPIB-commands in box, then hit send. Results, if any, are shown below."));
    QVERIFY(Child<QPushButton>(dialog, "m_btnSend")->isDefault());
    auto* result = Child<QPlainTextEdit>(dialog, "m_Result");
    QVERIFY(result->isReadOnly());
    QCOMPARE(result->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(Child<QPushButton>(dialog, "m_btnCancel")->text(), QString("Close"));
    QCOMPARE(result->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize shownSize = dialog.size();
    QVERIFY(dialog.frameGeometry().width() <= dialog.screen()->availableGeometry().width());

    QByteArray received;
    std::thread peer([&] {
        received = rig.pty.Read(10);
        rig.pty.Write("OK 7\r\n");
    });
    auto* edit = Child<QLineEdit>(dialog, "m_editCommand");
    edit->setText("++addr 7");
    QTest::keyClick(edit, Qt::Key_Return);
    peer.join();

    QCOMPARE(received, QByteArray("++addr 7\r\n"));
    QCOMPARE(translator.AdapterAddr, uint8_t{7});
    const QString rule(32, QChar(0x2500));
    QCOMPARE(result->toPlainText(), QString("> ++addr 7\nOK 7\n"));
    QVERIFY(dialog.isVisible());
    QCOMPARE(edit->text(), QString("++addr 7"));
    QVERIFY(!rig.app.Port().IsOpen());

    // The next Send adds to the transcript and says when nothing came back.
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    QCOMPARE(result->toPlainText(),
             "> ++addr 7\nOK 7\n" + rule + "\n> ++addr 7\n(sent; no answer)\n");
    QVERIFY(dialog.isVisible());

    // A state answer is one line thousands of pixels wide.
    const QByteArray longLine(3000, 'A');
    std::thread talker([&] {
        rig.pty.Read(10);
        rig.pty.Write(longLine + "\r\n");
    });
    edit->setText("TC;");
    QTest::keyClick(edit, Qt::Key_Return);
    talker.join();
    QApplication::processEvents();
    QVERIFY(
        result->toPlainText().endsWith(rule + "\n> TC;\n" + QString::fromLatin1(longLine) + "\n"));
    QCOMPARE(dialog.size(), shownSize);
    QCOMPARE(result->horizontalScrollBar()->maximum(), 0);

    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
}

void TestDialogs::sendWithoutPort() {
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = "/dev/does-not-exist"; });
    CommandTranslator translator;
    SendHistory history;
    SendCommandDialog dialog(app, translator, history);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editCommand")->setText("++auto 1");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    const QString result = Child<QPlainTextEdit>(dialog, "m_Result")->toPlainText();
    QVERIFY2(result.startsWith(
                 "> ++auto 1\nCannot open /dev/does-not-exist: No such file or directory. "),
             qPrintable(result));
    QCOMPARE(translator.AdapterFlags, CommandTranslator::kFlagAuto);
}

// Up and Down in the box walk the lines sent, for the whole run: a repeat
// and an empty line are not kept, and Down past the newest gives back the
// text that was being typed.
void TestDialogs::sendHistory() {
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_strPort = "/dev/does-not-exist"; });
    CommandTranslator translator;
    SendHistory history;
    const auto press = [](QLineEdit* edit, Qt::Key key) {
        QTest::keyClick(edit, key);
        return edit->text();
    };
    {
        SendCommandDialog dialog(app, translator, history);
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
    SendCommandDialog again(app, translator, history);
    again.show();
    auto* edit = Child<QLineEdit>(again, "m_editCommand");
    QCOMPARE(press(edit, Qt::Key_Up), QString("TC;"));
}

// A Send while "Comm" is on and a trickled print is arriving: the answer,
// which the instrument gives only after its print, is shown, and the dump
// loses no byte to the exchange: its saved image is the simulator's print.
void TestDialogs::sendDuringDump() {
    if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
        QSKIP("zorvik-sim is not built");
    TestSupport::IsolatedSettings isolated;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QImage expected = TestSupport::SimPrintPicture(dir.path(), 1);
    QVERIFY(!expected.isNull());
    // About 31 kB in 256-byte chunks 20 ms apart: 2.5 s of print.
    TestSupport::SimProcess sim({"--print-on-connect", "--trickle", "256", "--trickle-ms", "20"});
    QVERIFY(!sim.Port().isEmpty());

    CZorvikApp app;
    RecordingHost host;
    app.SetHost(&host);
    TestSupport::ChangeSettings(app, [&](AppSettings& s) {
        s.m_strPort = sim.Port().toStdString();
        s.m_strDumpFile = (dir.path() + "/dump%03d.png").toStdString();
    });
    app.OnComm();
    QVERIFY(app.OnUpdateComm());
    // The poll runs until the print has begun to arrive.
    QDeadlineTimer deadline(10000);
    while (app.Capture().size() < 2000 && !deadline.hasExpired()) {
        QTest::qWait(20);
        app.PollPort();
    }
    QVERIFY(app.Capture().size() >= 2000);
    QVERIFY(app.Capture().size() < 20000);

    CommandTranslator translator;
    SendHistory history;
    SendCommandDialog dialog(app, translator, history);
    dialog.show();
    Child<QLineEdit>(dialog, "m_editCommand")->setText("ID;");
    QTest::mouseClick(Child<QPushButton>(dialog, "m_btnSend"), Qt::LeftButton);
    const QString shown = Child<QPlainTextEdit>(dialog, "m_Result")->toPlainText();
    static const QRegularExpression answer(
        "^> ID;\nHP8563E,ZORVIK-SIM,1\\.0\n\\(a print came in meanwhile: \\d+ bytes, "
        "kept for the capture\\)\n$");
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
