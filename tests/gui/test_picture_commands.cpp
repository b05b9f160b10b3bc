// The commands on the picture shown: copy (Ctrl+Insert too), turn, the
// zoom keys, Save Image as, Print Setup and the paper printing takes.
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/command_table.h"
#include "gui/view_panes.h"
#include "gui/warning_pane.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"
#include "modal_answerer.h"
#include "support/bytes.h"
#include "support/test_support.h"

class TestPictureCommands : public MainWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void ctrlInsertCopiesThePicture() {
        QVERIFY(!Start());
        m_f->app.Picture().m_nRows = 2;
        m_f->app.Picture().m_nWidth = 16;
        m_f->app.Picture().m_Screen[1][0] = 0x80; // column 0 of row 1: x = 0
        m_f->shell.Host()->Repaint();
        QGuiApplication::clipboard()->clear();
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_Insert, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(16, 2));
        QCOMPARE(qGray(copied.pixel(0, 1)), 0);
        QCOMPARE(copied.pixel(1, 1), copied.pixel(0, 0));
        QVERIFY(m_f->boxes.isEmpty());
    }

    // Rotate Right and Rotate Left turn the painted, copied and printed
    // picture a quarter turn each way and store the turn at once; the
    // next start takes it up.
    void rotationTurnsThePictureAndIsRemembered() {
        QVERIFY(!Start());
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        m_f->app.Picture().m_nRows = 2;
        m_f->app.Picture().m_nWidth = 16;
        m_f->app.Picture().m_Screen[1][0] = 0x10; // column 3 of row 1
        m_f->shell.Host()->Repaint();
        const auto blackPixels = TestSupport::BlackPixels;
        const struct {
            int command;
            int rotation;
            QPoint black; // in the 16 x 2 picture turned
        } steps[] = {
            {ID_VIEW_ROTATE_RIGHT, 90, {0, 3}},  {ID_VIEW_ROTATE_RIGHT, 180, {12, 0}},
            {ID_VIEW_ROTATE_LEFT, 90, {0, 3}},   {ID_VIEW_ROTATE_LEFT, 0, {3, 1}},
            {ID_VIEW_ROTATE_LEFT, 270, {1, 12}},
        };
        for (const auto& step : steps) {
            m_f->shell.RunCommand(step.command);
            QCOMPARE(m_f->app.Settings().m_nRotation, step.rotation);
            QCOMPARE(Profile::GetProfileInt(SettingsKeys::kSection, SettingsKeys::kRotation, -1),
                     step.rotation);
            QCOMPARE(blackPixels(Frame().View().viewport()->grab().toImage()),
                     QList<QPoint>{step.black});
            // The turn pane names the turn, and is empty at none.
            const QString turn = Frame().ViewState().Texts().value(1);
            QCOMPARE(turn, step.rotation ? QString("Turned %1°").arg(step.rotation) : QString());
        }
        m_f->shell.RunCommand(ID_EDIT_COPY);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(2, 16));
        QCOMPARE(blackPixels(copied), QList<QPoint>{QPoint(1, 12)});
        // Printing puts the same turned picture on the page.
        QCOMPARE(blackPixels(Frame().View().PrintImage()), QList<QPoint>{QPoint(1, 12)});
        m_f->shell.ExitInstance();

        CZorvikApp next;
        ZorvikShell restarted(next);
        QVERIFY(!restarted.InitInstance({"zorvik"}));
        QCOMPARE(next.Settings().m_nRotation, 270);
        restarted.ExitInstance();
        QVERIFY(m_f->boxes.isEmpty());
    }

    // View > Monochrome prints shows a colour print's every ink black, its
    // check mark following, is stored at once and is taken up by the next
    // start; switched off, the colours come back.
    void monochromePrintsIsRemembered() {
        QVERIFY(!Start());
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        // A colour screen sent as an image file: one red dot on white.
        QImage screen(4, 1, QImage::Format_RGB32);
        screen.fill(Qt::white);
        screen.setPixel(1, 0, qRgb(255, 0, 0));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(screen.save(&buffer, "BMP"));
        m_f->app.LoadCapture(TestSupport::ByteVector(bmp));
        m_f->app.DecodeCapture(CZorvikApp::CaptureEnd::Whole);
        m_f->shell.Host()->Repaint();
        QAction* item = Frame().Action(ID_VIEW_MONOCHROME_PRINTS);
        for (const bool on : {true, false, true}) {
            m_f->shell.RunCommand(ID_VIEW_MONOCHROME_PRINTS);
            QCOMPARE(m_f->app.Settings().m_bMonochromePrints, on);
            QCOMPARE(Profile::GetProfileBool(SettingsKeys::kSection,
                                             SettingsKeys::kMonochromePrints, !on),
                     on);
            m_f->shell.UpdateCommandUi();
            QCOMPARE(item->isChecked(), on);
            m_f->shell.RunCommand(ID_EDIT_COPY);
            const QImage copied = QGuiApplication::clipboard()->image();
            QCOMPARE(copied.size(), QSize(4, 1));
            QCOMPARE(copied.pixel(1, 0) & 0xFFFFFFu, on ? 0u : 0xFF0000u);
        }
        m_f->shell.ExitInstance();

        CZorvikApp next;
        ZorvikShell restarted(next);
        QVERIFY(!restarted.InitInstance({"zorvik"}));
        QVERIFY(next.Settings().m_bMonochromePrints);
        restarted.ExitInstance();
        QVERIFY(m_f->boxes.isEmpty());
    }

    // A settings file that cannot be written: the turn holds for this run
    // and the warning pane says it was not kept.
    void rotationThatCannotBeStoredSaysSo() {
        QVERIFY(!Start());
        const QString file = Profile::OpenSettingsStore().fileName();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        m_f->shell.RunCommand(ID_VIEW_ROTATE_RIGHT);
        QCOMPARE(m_f->app.Settings().m_nRotation, 90);
        QCOMPARE(Frame().Warnings().Count(), 1);
        QVERIFY2(Frame().Warnings().LastReason().contains("not stored"),
                 qPrintable(Frame().Warnings().LastReason()));
        QDir(file).removeRecursively();
    }

    // The zoom keys: Ctrl+plus (or Ctrl+=) and Ctrl+minus step, F fits
    // with its check mark, Ctrl+0 is the actual size.
    void zoomKeys() {
        QVERIFY(!Start());
        m_f->app.Picture().m_nRows = 2;
        m_f->app.Picture().m_nWidth = 16;
        m_f->shell.Host()->Repaint();
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        const CZorvikView& view = Frame().View();
        QTest::keyClick(&Frame(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 1.5);
        QCOMPARE(Frame().ViewState().Texts().value(0), QString("150 %"));
        QTest::keyClick(&Frame(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 2.0);
        QTest::keyClick(&Frame(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 1.5);
        QTest::keyClick(&Frame(), Qt::Key_F);
        QVERIFY(view.IsZoomToFit());
        QVERIFY(Frame().Action(ID_VIEW_ZOOM_FIT)->isChecked());
        QTest::keyClick(&Frame(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 1.0);
        QVERIFY(!Frame().Action(ID_VIEW_ZOOM_FIT)->isChecked());
    }

    // One filter a format, named; the document's name proposed in the dump
    // folder; a name without an extension takes the chosen filter's.
    void saveImageAs() {
        ModalAnswerer answerer;
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strDumpFile = FilePath("dumps/d%02d.gif").toStdString();
        });
        m_f->shell.Document()->SetPathName("/bench/scope shot.pcl");
        m_f->app.Picture().m_nRows = 3;
        m_f->app.Picture().m_nWidth = 40;
        m_f->app.Picture().m_Screen[2][1] = 0xFF;

        answerer.QueueFileName(FilePath("shot.PNG"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        const ModalAnswerer::FileDialogSeen& seen = answerer.fileDialogs[0];
        QCOMPARE(seen.nameFilters.mid(0, 4),
                 (QStringList{"PNG image (*.png)", "JPEG image (*.jpeg *.jpg *.jpe *.jfif)",
                              "BMP image (*.bmp)", "GIF image (*.gif)"}));
        QVERIFY(seen.nameFilters.contains("PDF page (*.pdf)"));
        QVERIFY(seen.nameFilters.contains("SVG drawing (*.svg)"));
        QCOMPARE(seen.proposed, FilePath("dumps/scope shot.gif"));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QCOMPARE(seen.defaultSuffix, QString("gif"));
        QVERIFY(seen.confirmsOverwrite);
        QVERIFY(m_f->boxes.isEmpty());
        const QImage saved(FilePath("shot.PNG"), "png");
        QCOMPARE(saved.size(), QSize(40, 3));
        QCOMPARE(qGray(saved.pixel(8, 2)), 0);
        QVERIFY(qGray(saved.pixel(7, 2)) > 128);

        // ".pdf" saves the printed page.
        answerer.QueueFileName(FilePath("shot.pdf"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QVERIFY(m_f->boxes.isEmpty());
        QVERIFY(TestSupport::ReadFile(FilePath("shot.pdf")).startsWith("%PDF-"));

        // No extension: the chosen filter's.
        answerer.QueueFileName(FilePath("plain"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QVERIFY(m_f->boxes.isEmpty());
        QCOMPARE(QImage(FilePath("plain.gif"), "gif").size(), QSize(40, 3));

        // A name that selects no format: nothing written, a box says why.
        answerer.QueueFileName(FilePath("shot.txt"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QVERIFY(!QFile::exists(FilePath("shot.txt")));
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY2(m_f->boxes[0].second.contains(".png"), qPrintable(m_f->boxes[0].second));

        // Cancel saves nothing and says nothing.
        const QStringList before = QDir(m_f->files.path()).entryList(QDir::Files);
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QCOMPARE(answerer.fileDialogs.size(), 5);
        QCOMPARE(QDir(m_f->files.path()).entryList(QDir::Files), before);
        QCOMPARE(m_f->boxes.size(), 1);
    }

    void printSetupChoosesThePrinterWithoutPrinting() {
        QVERIFY(!Start());
        QString title, okText;
        bool pageRange = true;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            pageRange = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
            if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
                okText = buttons->button(QDialogButtonBox::Ok)->text();
            dialog->reject();
        });
        m_f->shell.RunCommand(ID_FILE_PRINT_SETUP);
        QCOMPARE(title, QStringLiteral("Print Setup"));
        QCOMPARE(okText, QStringLiteral("OK"));
        QVERIFY(!pageRange);
        QVERIFY(m_f->boxes.isEmpty());
    }

    // With no printer set up, printing goes to a PDF on the system's paper,
    // as the PDF export does.
    void printerWithoutAPrinterTakesTheSystemPaper() {
        const QByteArray old = qgetenv("PAPERSIZE");
        const auto restore = qScopeGuard([&] { qputenv("PAPERSIZE", old); });
        qputenv("PAPERSIZE", "letter");
        QVERIFY(!Start());
        QPrinter& printer = m_f->shell.Printer();
        if (!printer.printerName().isEmpty())
            QSKIP("a printer is set up here: its paper counts");
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    }
};

QTEST_MAIN(TestPictureCommands)
#include "test_picture_commands.moc"
