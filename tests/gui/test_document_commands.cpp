// The File commands on documents: the window's title, the recent-file
// list (kept, chosen, and an entry whose file has gone) and Save of a new
// document.
#include <QFile>
#include <QtTest>

#include "base/profile.h"
#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/recent_files.h"
#include "gui/zorvik_shell.h"
#include "main_window_rig.h"
#include "modal_answerer.h"
#include "support/test_support.h"

namespace {

using TestSupport::WriteFile;

} // namespace

// Runs the shell's File commands by their ids, or opens a path directly, and checks what follows
// in the window title, the recent list, the message boxes and the bytes on disk. Qt Test calls
// init and cleanup around each test function, so Begin and End frame every test. A test first
// writes the files it needs, then calls Start, and only then uses the shell and Frame. Tests that
// reach a file dialog also hold a ModalAnswerer, which records the dialogs that appear and
// supplies the queued file name.
class TestDocumentCommands : public MainWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void titleNamesTheDocument() {
        const QString dump = FilePath("bench dump.pcl");
        WriteFile(dump, "\x1b*rA\x1b*b1W\xff\x1b*rB");
        QVERIFY(!Start());
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Untitled - Zorvik"));
        m_f->shell.OpenDocumentFile(dump);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("bench dump.pcl - Zorvik"));
        m_f->shell.RunCommand(ID_FILE_NEW);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("Untitled - Zorvik"));
    }

    void recentFileListKeepsTheLastFourOpened() {
        QStringList paths;
        // Five files for a list of four, so that the oldest, dump1.pcl, has to drop off.
        for (int i = 1; i <= 5; ++i) {
            paths << FilePath(QStringLiteral("dump%1.pcl").arg(i));
            WriteFile(paths.last(), QByteArray("\x1b*rA\x1b*b1W\xff\x1b*rB"));
        }
        QVERIFY(!Start());
        for (const QString& path : paths)
            m_f->shell.OpenDocumentFile(path);
        m_f->shell.OpenDocumentFile(paths[2]); // an entry opened again goes first
        // After the five opens the list reads dump5, dump4, dump3, dump2. Opening dump3 again
        // moves it to the front without a second entry, which gives dump3, dump5, dump4, dump2.
        const QStringList expected = {paths[2], paths[4], paths[3], paths[1]};
        QCOMPARE(m_f->shell.RecentFiles().Paths(), expected);

        QStringList menu;
        // Relies on the four recent-file ids being consecutive from ID_FILE_MRU_FILE1.
        for (int i = 0; i < 4; ++i)
            menu << Frame().Action(ID_FILE_MRU_FILE1 + i)->text();
        QCOMPARE(menu, (QStringList{"&1 " + paths[2], "&2 " + paths[4], "&3 " + paths[3],
                                    "&4 " + paths[1]}));
        QVERIFY(!MenuTitled(Frame(), "&File")->actions().contains(nullptr));
        // Stored in the settings at once, for the next start.
        QCOMPARE(QString::fromStdString(Profile::GetProfileString("Recent File List", "File1", "")),
                 paths[2]);
        // A separate list object, so its paths come from the stored settings and not from the
        // shell's own list.
        CRecentFileList reloaded;
        reloaded.Load();
        QCOMPARE(reloaded.Paths(), expected);

        // Choosing an entry opens it.
        m_f->shell.RunCommand(ID_FILE_MRU_FILE4);
        // Entry 4 is paths[1], and as the files are numbered from 1 that is dump2.pcl.
        QCOMPARE(Frame().windowTitle(), QStringLiteral("dump2.pcl - Zorvik"));
        QVERIFY(m_f->boxes.isEmpty());
    }

    void recentFileThatVanishedLeavesTheList() {
        const QString first = FilePath("first.pcl"), second = FilePath("second.pcl");
        WriteFile(first, "\x1b*b1WA");
        WriteFile(second, "\x1b*b1WB");
        QVERIFY(!Start());
        m_f->shell.OpenDocumentFile(first);
        m_f->shell.OpenDocumentFile(second);
        QVERIFY(QFile::remove(first));
        // The file opened last heads the list, so the deleted first.pcl is entry 2.
        m_f->shell.RunCommand(ID_FILE_MRU_FILE2);
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY(m_f->boxes[0].second.contains("Cannot find this file"));
        QCOMPARE(m_f->shell.RecentFiles().Paths(), QStringList{second});
        // The failed open leaves the current document as it was, in both title and bytes.
        QCOMPARE(Frame().windowTitle(), QStringLiteral("second.pcl - Zorvik"));
        const std::string secondBytes = "\x1b*b1WB";
        QCOMPARE(m_f->app.DocumentBytes(),
                 std::vector<uint8_t>(secondBytes.begin(), secondBytes.end()));
    }

    // Open offers the print-outs and plots first, then every file.
    void openOffersPrintOutsFirst() {
        ModalAnswerer answerer;
        QVERIFY(!Start());
        m_f->shell.RunCommand(ID_FILE_OPEN);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        const QStringList filters = answerer.fileDialogs[0].nameFilters;
        QCOMPARE(filters.size(), 2);
        QVERIFY2(filters[0].startsWith("Print-outs and plots (*.pcl *.prn "),
                 qPrintable(filters[0]));
        for (const char* pattern : {"*.hpgl", "*.esc_p", "*.prtcap", "*.bmp", "*.tiff", "*.eps"})
            QVERIFY2(filters[0].contains(pattern), pattern);
        QCOMPARE(filters[1], QString("All Files (*)"));
        QCOMPARE(answerer.fileDialogs[0].acceptMode, QFileDialog::AcceptOpen);
    }

    void saveOfANewDocumentProposesUntitled() {
        ModalAnswerer answerer;
        const QString target = FilePath("saved");
        // Queued ahead of the command, because the dialog is answered while RunCommand is still
        // running.
        answerer.QueueFileName(target);
        QVERIFY(!Start());
        m_f->app.LoadCapture({1, 2, 3});
        m_f->shell.RunCommand(ID_FILE_SAVE);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        const ModalAnswerer::FileDialogSeen& seen = answerer.fileDialogs[0];
        QVERIFY2(seen.proposed.endsWith("/Untitled"), qPrintable(seen.proposed));
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QVERIFY(seen.defaultSuffix.isEmpty());
        QVERIFY(seen.confirmsOverwrite);
        QVERIFY(m_f->boxes.isEmpty());
        QFile saved(target); // the name as typed, no extension added
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The three captured bytes follow their count as two bytes, low byte first: 03 00, then 01
        // 02 03. The explicit length is needed because the zero byte would otherwise end the
        // literal.
        QCOMPARE(saved.readAll(), QByteArray("\x03\x00\x01\x02\x03", 5));
        QCOMPARE(Frame().windowTitle(), QStringLiteral("saved - Zorvik"));
        // Save again writes under the same name without asking.
        m_f->app.LoadCapture({9});
        m_f->shell.RunCommand(ID_FILE_SAVE);
        // The count covers both saves, so still 1 means the second one showed no dialog.
        QCOMPARE(answerer.fileDialogs.size(), 1);
        // QFile refuses to open while it is already open, so it is closed before the new contents
        // are read.
        saved.close();
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Three bytes where there were five: the second save replaces the contents and leaves no
        // tail of the first.
        QCOMPARE(saved.readAll(), QByteArray("\x01\x00\x09", 3));
    }
};

// Supplies main, which creates the application object and runs the private slots. The moc include
// after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestDocumentCommands)
#include "test_document_commands.moc"
