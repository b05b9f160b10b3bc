// File > Convert Dumps under the offscreen platform: the dialog converts the
// listed files into the chosen folder and format with the application's
// picture settings, counts them on its progress bar, lists the failures at
// the end, and Cancel stops starting new files.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/zorvik_app.h"
#include "gui/convert_dialog.h"
#include "present/present_fixture.h"
#include "present/raster_image.h"
#include "support/test_support.h"

namespace {

QPushButton* Button(const QWidget& dialog, const QString& text) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestConvertDialog : public QObject {
    Q_OBJECT

private slots:
    void convertsAndListsFailures();
    void cancelStopsNewFiles();
    void replacesOnlyWhenAsked();
    void placeholderFitsAtEveryFontSize_data();
    void placeholderFitsAtEveryFontSize();
};

void TestConvertDialog::convertsAndListsFailures() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("longer.pcl"), PresentFixture::MakeStream(6, 80));
    TestSupport::WriteFile(dir.filePath("shorter.pcl"), PresentFixture::MakeStream(3, 72));
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nRotation = 180; });
    ConvertDialog dialog(app);
    dialog.show();
    dialog.AddFiles(
        {dir.filePath("longer.pcl"), dir.filePath("missing.pcl"), dir.filePath("shorter.pcl")});
    dialog.SetFolder(dir.filePath("pictures"));
    dialog.SetFormat("bmp");
    QSignalSpy done(&dialog, &ConvertDialog::finished);
    QTest::mouseClick(Button(dialog, "Convert"), Qt::LeftButton);
    QVERIFY(done.wait(30000));
    QVERIFY(!dialog.IsRunning());
    QCOMPARE(dialog.findChild<QProgressBar*>()->value(), 3);
    const QString report = dialog.Report();
    QVERIFY2(report.startsWith("Converted 2 of 3. Not converted:\n" + dir.filePath("missing.pcl") +
                               ": "),
             qPrintable(report));
    // Each on its own, turned as the application's setting says.
    CZorvikApp alone;
    TestSupport::ChangeSettings(alone, [&](AppSettings& s) { s.m_nRotation = 180; });
    PresentFixture::Decode(alone, PresentFixture::MakeStream(3, 72));
    const QImage expected = RenderPicture(alone.Raster()).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(QImage(dir.filePath("pictures/shorter.bmp")).convertToFormat(QImage::Format_RGB32),
             expected);
}

// Cancel at once: what was under way finishes, the rest are reported as
// cancelled, and the dialog is ready again.
void TestConvertDialog::cancelStopsNewFiles() {
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 200; ++i) {
        files << dir.filePath(QString("d%1.pcl").arg(i));
        TestSupport::WriteFile(files.last(), PresentFixture::MakeStream(300, 80));
    }
    CZorvikApp app;
    ConvertDialog dialog(app);
    dialog.show();
    dialog.AddFiles(files);
    QSignalSpy done(&dialog, &ConvertDialog::finished);
    dialog.Start();
    QVERIFY(dialog.IsRunning());
    QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
    QVERIFY(done.wait(30000));
    QVERIFY(dialog.isVisible());
    QVERIFY2(dialog.Report().contains(": cancelled"), qPrintable(dialog.Report().left(200)));
    QVERIFY(!QFile::exists(dir.filePath("d199.png")));
}

// The list names the files (the path in a tooltip) and counts them; an
// existing picture is kept and its file listed as skipped unless "Replace
// existing pictures" is ticked; after a run Cancel reads Close.
void TestConvertDialog::replacesOnlyWhenAsked() {
    QTemporaryDir dir;
    const QString input = dir.filePath("shot.pcl");
    TestSupport::WriteFile(input, PresentFixture::MakeStream(3, 72));
    TestSupport::WriteFile(dir.filePath("shot.png"), "kept");
    CZorvikApp app;
    ConvertDialog dialog(app);
    dialog.show();
    dialog.AddFiles({input, input});
    auto* list = dialog.findChild<QListWidget*>();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString("shot.pcl"));
    QCOMPARE(list->item(0)->toolTip(), input);
    QCOMPARE(dialog.findChild<QLabel*>("fileCount")->text(), QString("1 file"));
    auto* replace = dialog.findChild<QCheckBox*>();
    QVERIFY(!replace->isChecked());

    QSignalSpy done(&dialog, &ConvertDialog::finished);
    dialog.Start();
    QVERIFY(done.wait(30000));
    QVERIFY2(dialog.Report().contains("Skipped, their pictures exist"),
             qPrintable(dialog.Report()));
    QVERIFY(dialog.Report().endsWith(input));
    QCOMPARE(TestSupport::ReadFile(dir.filePath("shot.png")), QByteArray("kept"));
    QVERIFY(Button(dialog, "Close"));

    dialog.SetReplaceExisting(true);
    dialog.Start();
    QVERIFY(done.wait(30000));
    QVERIFY2(dialog.Report().startsWith("Converted 1 of 1."), qPrintable(dialog.Report()));
    QVERIFY(!QImage(dir.filePath("shot.png")).isNull());
    QVERIFY(Button(dialog, "Close"));
}

// The output folder's placeholder ("each file's own folder") is read whole
// in the dialog as it opens, small fonts and large.
void TestConvertDialog::placeholderFitsAtEveryFontSize_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("small") << 7;
    QTest::newRow("usual") << 10;
    QTest::newRow("large") << 24;
}

void TestConvertDialog::placeholderFitsAtEveryFontSize() {
    QFETCH(int, points);
    const QFont old = QApplication::font();
    const auto restore = qScopeGuard([&] { QApplication::setFont(old); });
    QFont font = old;
    font.setPointSize(points);
    QApplication::setFont(font);
    CZorvikApp app;
    ConvertDialog dialog(app);
    dialog.show();
    QLineEdit* folder = nullptr;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (!edit->placeholderText().isEmpty())
            folder = edit;
    QVERIFY(folder);
    QCOMPARE(folder->font().pointSize(), points);
    // The text area: the frame and the edit's own small margins left out.
    const int room = folder->contentsRect().width() - 2 * 2;
    QVERIFY2(
        room >= folder->fontMetrics().horizontalAdvance(folder->placeholderText()),
        qPrintable(QString("%1 px for %2 px")
                       .arg(room)
                       .arg(folder->fontMetrics().horizontalAdvance(folder->placeholderText()))));
}

QTEST_MAIN(TestConvertDialog)
#include "test_convert_dialog.moc"
