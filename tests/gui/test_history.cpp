// The capture history below the picture, and what follows a saved capture:
// the strip's order, a click showing a capture, Delete moving it to the
// trash, the dump folder listed at start, Recent, Compare from the strip,
// CopyEachCapture, files dropped on the window and a capture dragged out.
#include <QClipboard>
#include <QDockWidget>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/capture_history.h"
#include "gui/command_table.h"
#include "gui/compare_dialog.h"
#include "gui/convert_dialog.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"
#include "present/compare.h"
#include "support/test_support.h"

namespace {

// A saved capture: white paper with a black block at x.
void WriteCapture(const QString& path, int x) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 10; y < 20; ++y)
        for (int dx = 0; dx < 8; ++dx)
            image.setPixel(x + dx, y, qRgb(0, 0, 0));
    QVERIFY(image.save(path));
}

QList<QWidget*> TopLevels(const char* objectName) {
    QList<QWidget*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(objectName) && widget->isVisible())
            found << widget;
    return found;
}

} // namespace

class TestHistory : public MainWindowTest {
    Q_OBJECT

    QTemporaryDir m_data;
    QByteArray m_oldData;

    CaptureHistory& Strip() { return *m_f->shell.History(); }
    QString Dumps(const QString& name) const { return FilePath("dumps/" + name); }

    void StartWithDumpFolder() {
        QDir().mkpath(FilePath("dumps"));
        QVERIFY(TestSupport::StoreSettings(m_f->app, [&](AppSettings& s) {
            s.m_strDumpFile = Dumps("shot%04d.png").toStdString();
        }));
    }

    // Three captures saved one after another, as the automatic save tells
    // of them.
    QStringList CaptureThree() {
        QStringList saved;
        for (int i = 1; i <= 3; ++i) {
            const QString path = Dumps(QString("shot%1.png").arg(i, 4, 10, QChar('0')));
            WriteCapture(path, 4 * i);
            m_f->shell.Host()->DumpSaved(path.toStdString());
            saved << path;
        }
        return saved;
    }

private slots:
    void initTestCase() {
        BeginAll();
        // The desktop's trash is under the data folder: this test's own.
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    }
    void cleanupTestCase() { qputenv("XDG_DATA_HOME", m_oldData); }
    void init() { Begin(); }
    void cleanup() { End(); }

    // Newest first; a click shows the capture; Delete moves it to the
    // trash; each joins File > Recent.
    void threeCaptures() {
        StartWithDumpFolder();
        QVERIFY(!Start());
        // Hidden until asked for; F9 shows and hides it.
        QVERIFY(!m_f->shell.IsHistoryShown());
        m_f->shell.RunCommand(ID_VIEW_HISTORY);
        QVERIFY(m_f->shell.IsHistoryShown());
        QVERIFY(Frame().Action(ID_VIEW_HISTORY)->isChecked());
        const QStringList saved = CaptureThree();
        QCOMPARE(Strip().Paths(), (QStringList{saved[2], saved[1], saved[0]}));
        // The newest flashes for a moment.
        QCOMPARE(Strip().item(0)->background(), Strip().palette().highlight());
        Strip().WaitForThumbnails();
        for (const QString& path : saved)
            QVERIFY2(Strip().HasThumbnail(path), qPrintable(path));
        QCOMPARE(m_f->shell.RecentFiles().Paths().mid(0, 3),
                 (QStringList{saved[2], saved[1], saved[0]}));

        // A click shows it.
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        Strip().doItemsLayout();
        QListWidgetItem* second = Strip().item(1);
        QTest::mouseClick(Strip().viewport(), Qt::LeftButton, {},
                          Strip().visualItemRect(second).center());
        QCOMPARE(Frame().windowTitle(), QString("shot0002.png - Zorvik"));

        // Delete moves the selected one to the trash.
        Strip().setCurrentItem(second);
        QTest::keyClick(&Strip(), Qt::Key_Delete);
        QCOMPARE(Strip().Paths(), (QStringList{saved[2], saved[0]}));
        QVERIFY(!QFile::exists(saved[1]));
        QVERIFY(QFile::exists(m_data.filePath("Trash/files/shot0002.png")));
        QVERIFY(m_f->boxes.isEmpty());

        m_f->shell.RunCommand(ID_VIEW_HISTORY);
        QVERIFY(!m_f->shell.IsHistoryShown());
        QVERIFY(!Frame().Action(ID_VIEW_HISTORY)->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(Strip().item(0)->background(), QBrush(), 5000);
    }

    // At start the strip lists the dump folder's newest images, read on
    // the worker, after the window is up; other files are left out.
    void dumpFolderListedAtStart() {
        StartWithDumpFolder();
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 3; ++i) {
            const QString path = Dumps(QString("old%1.png").arg(i));
            WriteCapture(path, 4);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(-100 + i), QFileDevice::FileModificationTime));
        }
        TestSupport::WriteFile(Dumps("notes.txt"), "not an image");
        QVERIFY(!Start());
        Strip().WaitForThumbnails();
        QCOMPARE(Strip().Paths(),
                 (QStringList{Dumps("old2.png"), Dumps("old1.png"), Dumps("old0.png")}));
        QVERIFY(Strip().HasThumbnail(Dumps("old0.png")));
    }

    // Two captures selected in the strip: Compare lays the second over the
    // first in three colours.
    void compareFromTheStrip() {
        StartWithDumpFolder();
        QVERIFY(!Start());
        const QStringList saved = CaptureThree();
        Strip().item(2)->setSelected(true); // shot0001, block at 4..11
        Strip().item(1)->setSelected(true); // shot0002, block at 8..15
        m_f->shell.RunCommand(ID_COMPARE);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        const QList<QWidget*> shown = TopLevels("compareDialog");
        QCOMPARE(shown.size(), 1);
        auto* dialog = qobject_cast<CompareDialog*>(shown.front());
        QVERIFY(dialog);
        const QImage overlay = dialog->Overlay();
        QCOMPARE(overlay.size(), QSize(40, 30));
        QCOMPARE(overlay.pixel(5, 15) & 0xFFFFFF, kOnlyFirstColour);
        QCOMPARE(overlay.pixel(10, 15) & 0xFFFFFF, kSharedColour);
        QCOMPARE(overlay.pixel(14, 15) & 0xFFFFFF, kOnlySecondColour);
        QCOMPARE(overlay.pixel(30, 5) & 0xFFFFFF, kPaperColour);
        QVERIFY2(
            dialog->Note().startsWith("Red: only in shot0001.png. Blue: only in shot0002.png."),
            qPrintable(dialog->Note()));
        QVERIFY2(!dialog->Note().contains("scaled"), qPrintable(dialog->Note()));
        dialog->close();

        // Of another size, the second is scaled to the first, and the note
        // says so.
        QImage small(20, 15, QImage::Format_RGB32);
        small.fill(Qt::white);
        QVERIFY(small.save(Dumps("small.png")));
        m_f->shell.Host()->DumpSaved(Dumps("small.png").toStdString());
        Strip().clearSelection();
        Strip().item(0)->setSelected(true); // small.png
        Strip().item(1)->setSelected(true); // shot0003.png
        m_f->shell.RunCommand(ID_COMPARE);
        const QList<QWidget*> both = TopLevels("compareDialog");
        QCOMPARE(both.size(), 1);
        auto* scaled = qobject_cast<CompareDialog*>(both.front());
        QVERIFY2(scaled->Note().contains(" was scaled to the size of "),
                 qPrintable(scaled->Note()));
        scaled->close();
    }

    // CopyEachCapture puts each saved capture on the clipboard; off (the
    // default), the clipboard is left alone.
    void copyEachCapture_data() {
        QTest::addColumn<bool>("copy");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void copyEachCapture() {
        QFETCH(bool, copy);
        StartWithDumpFolder();
        QVERIFY(!AppSettings{}.m_bCopyEachCapture);
        QVERIFY(TestSupport::StoreSettings(m_f->app,
                                           [&](AppSettings& s) { s.m_bCopyEachCapture = copy; }));
        QVERIFY(!Start());
        QGuiApplication::clipboard()->clear();
        m_f->app.Picture().m_nRows = 3;
        m_f->app.Picture().m_nWidth = 40;
        m_f->app.Picture().m_Screen[1][0] = 0xFF;
        const QString path = Dumps("shot0001.png");
        WriteCapture(path, 4);
        m_f->shell.Host()->DumpSaved(path.toStdString());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.isNull(), !copy);
        if (copy)
            QCOMPARE(copied.size(), QSize(40, 3));
    }

    // A capture dragged out of the strip, or out of the view once shown
    // from the strip, is its image file; a print-out opened from a file
    // drags out of the view as a PNG of its picture, named after it, and as
    // the image itself. (A capture's saved file out of the view:
    // test_capture_feedback.)
    void dragOutAnImageFile() {
        StartWithDumpFolder();
        QVERIFY(!Start());
        m_f->shell.RunCommand(ID_VIEW_HISTORY);
        const QStringList saved = CaptureThree();
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        Strip().doItemsLayout();

        // The strip: the thumbnail pressed on is its file.
        QListWidgetItem* second = Strip().item(1);
        Strip().setCurrentItem(second);
        const QMimeData* fromStrip =
            DragFrom(Strip().viewport(), Strip().visualItemRect(second).center());
        QVERIFY(fromStrip);
        QCOMPARE(DraggedFile(fromStrip), saved[1]);

        // A capture shown from the strip drags out of the view as its file.
        CZorvikView& view = Frame().View();
        QTest::mouseClick(Strip().viewport(), Qt::LeftButton, {},
                          Strip().visualItemRect(Strip().item(2)).center());
        QCOMPARE(Frame().windowTitle(), QString("shot0001.png - Zorvik"));
        QCOMPARE(DraggedFile(DragFrom(view.viewport(), view.viewport()->rect().center())),
                 saved[0]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // A print-out opened from a file: a PNG of its picture, named after it.
        const QByteArray print("\x1b*rA\x1b*b1W\xff\x1b*b1W\x81\x0c");
        TestSupport::WriteFile(FilePath("bench scope.pcl"), print);
        m_f->shell.OpenDocumentFile(FilePath("bench scope.pcl"));
        QVERIFY(view.ShowsPicture());
        const QMimeData* opened = DragFrom(view.viewport(), view.viewport()->rect().center());
        QVERIFY(opened);
        const QString file = DraggedFile(opened);
        QCOMPARE(QFileInfo(file).fileName(), QString("bench scope.png"));
        const QImage written(file, "png");
        QCOMPARE(written.size(), opened->imageData().value<QImage>().size());
        QVERIFY(!written.isNull());
        QCOMPARE(qGray(written.pixel(1, 0)), 0); // the first row all ink
        QCOMPARE(qGray(written.pixel(0, 1)), 0); // the second only at its ends
        QVERIFY(qGray(written.pixel(1, 1)) > 128);
        QFile::remove(file);
    }

    // One print-out dropped on the window is opened; several open Convert
    // with them.
    void dropOpensOrConverts() {
        QVERIFY(!Start());
        const QByteArray print("\x1b*rA\x1b*b1W\xff\x0c");
        TestSupport::WriteFile(FilePath("one.pcl"), print);
        TestSupport::WriteFile(FilePath("two.pcl"), print);
        const auto drop = [&](const QStringList& files) {
            QMimeData mime;
            QList<QUrl> urls;
            for (const QString& file : files)
                urls << QUrl::fromLocalFile(FilePath(file));
            mime.setUrls(urls);
            const QPoint at = Frame().rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(&Frame(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            QApplication::sendEvent(&Frame(), &dropped);
            QVERIFY(dropped.isAccepted());
        };
        drop({"one.pcl"});
        QCOMPARE(Frame().windowTitle(), QString("one.pcl - Zorvik"));

        // The dialog runs once the drop is over; its list is read and it
        // is closed as soon as it shows.
        QStringList listed;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<ConvertDialog*>(QApplication::activeModalWidget())) {
                listed = dialog->Files();
                dialog->reject();
            }
        });
        poll.start(10);
        drop({"one.pcl", "two.pcl"});
        QTRY_COMPARE(listed, (QStringList{FilePath("one.pcl"), FilePath("two.pcl")}));
    }
};

QTEST_MAIN(TestHistory)
#include "test_history.moc"
