// The desktop program's main window under the offscreen platform: menus,
// toolbar, keys and status bar against the command table, the title, the
// recent-file list, the command line, error boxes and poll ticks.
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "gui/command_table.h"
#include "gui/dump_pane.h"
#include "gui/gui_host.h"
#include "gui/main_frame.h"
#include "gui/recent_files.h"
#include "gui/system_dialog.h"
#include "gui/warning_pane.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "modal_answerer.h"
#include "present/raster_image.h"
#include "shell_fixture.h"
#include "support/pty_pair.h"
#include "support/test_support.h"

namespace {

// The menus as the user sees them: item text, a tab and the key shown.
const QList<QPair<QString, QStringList>> kExpectedMenus = {
    {"&File",
     {"&New\tCtrl+N",
      "&Open...\tCtrl+O",
      "&Save\tCtrl+S",
      "Save &As...",
      "Save &Image as…",
      "Open &Dump Folder",
      "Convert D&umps…",
      "-",
      "&Print...\tCtrl+P",
      "Print Pre&view…",
      "P&rint Setup...",
      "-",
      "Recent &File",
      "-",
      "Settin&gs…",
      "&Comm\tF5",
      "P&lotter",
      "Send co&mmand…",
      "Save Stat&e",
      "Res&tore State…",
      "-",
      "E&xit"}},
    {"&Edit", {"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}},
    {"&View",
     {"&Toolbar", "&Status Bar", "-", "Zoom to &Fit\tF", "&Actual Size\tCtrl+0", "Zoom &In\tCtrl++",
      "Zoom &Out\tCtrl+-", "-", "Rotate &Left\tCtrl+L", "&Rotate Right\tCtrl+R"}},
    {"&Tools", {"&Check CRC…"}},
    {"&Help", {"&About Zorvik..."}},
};

// The mnemonic letter of a menu text, lower case ("&&" is a plain "&");
// empty when it has none, "?" when it has more than one.
QString Mnemonic(const QString& text) {
    // The loop stops one character before the end, so a trailing "&" is ignored and text[i + 1]
    // stays in range. For "Save &As..." the result is "a".
    QString found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        // An escaped "&&" is skipped as a pair; otherwise its second half would count as a marker
        // for the letter after it. In "&1 /d/a&&b.png" only the "1" is found.
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // The caller's check rejects "?" as well as an empty result, so a second marker fails the
        // test just as a missing one does.
        if (!found.isEmpty())
            return QStringLiteral("?");
        found = text[i + 1].toLower();
    }
    return found;
}

// Builds one line in the form kExpectedMenus uses. shortcut() gives only the first key of an
// action, so Undo reads "&Undo\tCtrl+Z" although it also answers to Alt+Backspace. PortableText
// keeps the key names the same in any locale.
QString ShownText(const QAction* action) {
    if (action->isSeparator())
        return QStringLiteral("-");
    const QString key = action->shortcut().toString(QKeySequence::PortableText);
    return key.isEmpty() ? action->text() : action->text() + QLatin1Char('\t') + key;
}

// Compares the raw text, so the title must be given with its "&", as in "&File". The result is
// null when no menu matches, and the tests below use it without a check.
QMenu* MenuTitled(CMainFrame& frame, const QString& title) {
    for (QAction* action : frame.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// Stays empty when there is no samples folder, so that a test can tell this from a path and skip
// itself.
QString SamplePath(const QString& name) {
    const QString dir = TestSupport::SamplesDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

using TestSupport::WriteFile;

// A printed page of `rows` rows of 72 bytes: raster start, the rows, form
// feed.
QByteArray Page(int rows) {
    // The size matters to dumpPaneFollowsTheCapture: 4 bytes of raster start, 78 bytes a row (a
    // 6-byte command and 72 of data) and 1 byte of form feed. 220 rows make 4 + 17160 + 1 = 17165
    // bytes.
    QByteArray page("\x1b*rA");
    for (int row = 0; row < rows; ++row)
        page += "\x1b*b72W" + QByteArray(72, char(0x5A));
    return page + '\x0c';
}

// Takes the place of the file manager: the "file" URLs the program asks the
// desktop to open are recorded instead.
class FileUrlCatcher : public QObject {
    Q_OBJECT
public:
    // QDesktopServices calls the handler by its name through the meta-object, so "Open" has to
    // stay a slot with this spelling. The handler holds for the whole process; the destructor
    // removes it so that later tests do not reach a dead object.
    FileUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FileUrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

// Runs a built program with a time limit; its stdout, or a note of what
// went wrong.
QString RunProgram(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment) {
    // A program that does not start, runs past 30 seconds, crashes or exits with a code other than
    // 0 gives the "(failed: ...)" text. That text never equals the expected output, so the
    // comparison in the test fails and prints the program's stderr.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("(failed: %1)")
            .arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

// Each test function, and each data row of it, runs between init() and cleanup() with a fixture of
// its own. The shell is not started by init(): a test first prepares files, settings or
// environment and then calls Start() with the command line it needs. Tests change the
// application's fields directly and then look at the frame, the recorded boxes, the settings store
// or the files written.
class TestMainWindow : public QObject {
    Q_OBJECT

    struct Fixture : ShellFixture {
        // Icon and text of each box shown through the host since Start() returned, oldest first.
        // An empty list is how the tests check that no command reported an error.
        QList<QPair<QMessageBox::Icon, QString>> boxes;
        // Tells cleanup() that InitInstance has run and ExitInstance is due. A test that must not
        // have ExitInstance called again sets it back to false.
        bool started = false;
    };
    // Created anew by init() and destroyed by cleanup(), so no raster, box or shell state passes
    // from one test to the next.
    std::unique_ptr<Fixture> m_f;

    // Starts the desktop program's GUI side; the message boxes of commands
    // are then recorded instead of shown. Returns the early exit code.
    std::optional<int> Start(const QStringList& arguments = {}) {
        // The program name goes first, as in a real argument list. No value means that the program
        // would go on to its event loop, which is why the tests write QVERIFY(!Start()); a value
        // is the code to exit with.
        const std::optional<int> exitCode =
            m_f->shell.InitInstance(QStringList{"zorvik"} + arguments);
        // Set even when start-up ended early, so that cleanup() also shuts down a shell that got
        // only part of the way.
        m_f->started = true;
        // There may be no host after an early exit. The recorder is installed only after
        // InitInstance, so boxes shown during start-up do not reach it; the tests that expect or
        // rule out such boxes use a ModalAnswerer.
        if (GuiHost* host = m_f->shell.Host())
            host->SetBoxFunction([this](QMessageBox::Icon icon, const QString& text) {
                m_f->boxes.append({icon, text});
            });
        return exitCode;
    }
    // Needs a Start() that got far enough to build the frame. badArgumentsEndStartUp asks the
    // shell for the pointer instead, because there it is null.
    CMainFrame& Frame() { return *m_f->shell.Frame(); }
    // Only forms the path; the file exists once a test or the program has written it.
    QString FilePath(const QString& name) const { return m_f->files.filePath(name); }

private slots:
    // Several tests close the main window and carry on. With Qt's default the last window closed
    // would ask the application to quit and end the event loops that later waits depend on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { m_f = std::make_unique<Fixture>(); }
    void cleanup() {
        // Shuts the shell down while the application and the folders in the fixture still exist.
        // Tests that restart the program have already called ExitInstance themselves, so it has to
        // bear a second call.
        if (m_f->started)
            m_f->shell.ExitInstance();
        m_f.reset();
    }

    // Walks the real menu bar beside kExpectedMenus, checking order, texts, keys, enabled state
    // and check boxes, and last compares the status tips with the command table. A new menu item
    // has to be added to kExpectedMenus and, where it applies, to the two lists below.
    void menusFollowTheCommandTable() {
        QVERIFY(!Start());
        const QList<QAction*> bar = Frame().menuBar()->actions();
        // A failed QCOMPARE leaves the function, so the index into kExpectedMenus in the loop
        // stays in range.
        QCOMPARE(bar.size(), kExpectedMenus.size());
        // With nothing on screen, nothing to copy, save, print, zoom or turn.
        const QStringList disabled = {
            "Recent &File",         "&Undo\tCtrl+Z",        "Cu&t\tCtrl+X",
            "&Paste\tCtrl+V",       "&Copy\tCtrl+C",        "Save &Image as…",
            "&Print...\tCtrl+P",    "Print Pre&view…",      "Zoom to &Fit\tF",
            "&Actual Size\tCtrl+0", "Zoom &In\tCtrl++",     "Zoom &Out\tCtrl+-",
            "Rotate &Left\tCtrl+L", "&Rotate Right\tCtrl+R"};
        // Texts in both lists are matched against ShownText(), so an item with a key must be
        // written with its tab and key, and a changed shortcut has to be changed here too.
        const QStringList checkable = {"&Comm\tF5", "P&lotter",    "Save Stat&e",
                                       "&Toolbar",  "&Status Bar", "Zoom to &Fit\tF"};
        for (int m = 0; m < bar.size(); ++m) {
            QCOMPARE(bar[m]->text(), kExpectedMenus[m].first);
            QStringList shown;
            for (QAction* item : bar[m]->menu()->actions()) {
                const QString text = ShownText(item);
                shown << text;
                if (item->isSeparator())
                    continue;
                // Compared for equality, so both directions are checked: a listed item must be
                // disabled and an unlisted one must be enabled.
                QVERIFY2(item->isEnabled() == !disabled.contains(text), qPrintable(text));
                QVERIFY2(item->isCheckable() == checkable.contains(text), qPrintable(text));
            }
            QCOMPARE(shown, kExpectedMenus[m].second);
        }
        // Every item is the command table's action for its number.
        for (const CommandSpec& command : Commands())
            if (QAction* action = Frame().Action(command.id))
                QCOMPARE(action->statusTip(), QString::fromUtf8(command.prompt));
    }

    // Every menu and every item in it has a mnemonic, unique in its menu,
    // read from the menus as they are built (commands added later are held
    // to it too).
    void mnemonicsAreUniquePerMenu_data() {
        QTest::addColumn<QStringList>("texts");
        // Qt Test calls a data function before init(), so m_f cannot be used here and the function
        // starts a shell of its own. The texts are copied into the rows, so this shell may be gone
        // before the first row runs.
        ShellFixture shell;
        QVERIFY(!shell.shell.InitInstance({"zorvik"}));
        // Recent entries, numbered &1 to &4, as after a few captures.
        shell.shell.Frame()->SetRecentFiles({"/d/a&b.png", "/d/b.png"});
        QStringList titles;
        for (QAction* menu : shell.shell.Frame()->menuBar()->actions()) {
            titles << menu->text();
            QStringList items;
            // Hidden items are left out because the user cannot reach them by a letter. The recent
            // file "a&b.png" is in the list on purpose: unless its "&" is doubled, it gives the
            // item a second mnemonic and Mnemonic() returns "?".
            for (QAction* item : menu->menu()->actions())
                if (!item->isSeparator() && item->isVisible())
                    items << item->text();
            QTest::newRow(qPrintable(menu->text())) << items;
        }
        // The titles on the bar compete with each other for Alt+letter, so they form one more set
        // that must be free of repeats.
        QTest::newRow("menu bar") << titles;
        shell.shell.ExitInstance();
    }
    void mnemonicsAreUniquePerMenu() {
        QFETCH(QStringList, texts);
        QStringList letters;
        for (const QString& text : texts) {
            const QString letter = Mnemonic(text);
            // The length check catches a missing letter and "?" catches a second one. Only after
            // this can the letter be compared with the earlier ones.
            QVERIFY2(letter.size() == 1 && letter != "?", qPrintable(text));
            QVERIFY2(!letters.contains(letter), qPrintable(text + " repeats " + letter));
            letters << letter;
        }
    }

    void acceleratorKeys_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("keys");
        // The casts match the column type, because Qt Test requires the streamed type to be the
        // declared one. The first key of a row is the one the menu shows; a second is an
        // alternative that only works from the keyboard.
        QTest::newRow("New") << int(ID_FILE_NEW) << QStringList{"Ctrl+N"};
        QTest::newRow("Open") << int(ID_FILE_OPEN) << QStringList{"Ctrl+O"};
        QTest::newRow("Save") << int(ID_FILE_SAVE) << QStringList{"Ctrl+S"};
        QTest::newRow("Print") << int(ID_FILE_PRINT) << QStringList{"Ctrl+P"};
        QTest::newRow("Comm") << int(ID_COMM) << QStringList{"F5"};
        QTest::newRow("Undo") << int(ID_EDIT_UNDO) << QStringList{"Ctrl+Z", "Alt+Backspace"};
        QTest::newRow("Cut") << int(ID_EDIT_CUT) << QStringList{"Ctrl+X", "Shift+Del"};
        QTest::newRow("Copy") << int(ID_EDIT_COPY) << QStringList{"Ctrl+C", "Ctrl+Ins"};
        QTest::newRow("Paste") << int(ID_EDIT_PASTE) << QStringList{"Ctrl+V", "Shift+Ins"};
        QTest::newRow("Zoom to Fit") << int(ID_VIEW_ZOOM_FIT) << QStringList{"F"};
        QTest::newRow("Zoom In") << int(ID_VIEW_ZOOM_IN) << QStringList{"Ctrl++", "Ctrl+="};
        QTest::newRow("Zoom Out") << int(ID_VIEW_ZOOM_OUT) << QStringList{"Ctrl+-"};
        QTest::newRow("next pane") << int(ID_NEXT_PANE) << QStringList{"F6"};
        QTest::newRow("previous pane") << int(ID_PREV_PANE) << QStringList{"Shift+F6"};
    }
    // Compares the whole list in order, so an extra key fails as well as a missing one. The two
    // pane commands have no menu item, and their keys are checked only here.
    void acceleratorKeys() {
        QFETCH(int, command);
        QFETCH(QStringList, keys);
        QVERIFY(!Start());
        QStringList actual;
        for (const QKeySequence& key : Frame().Action(command)->shortcuts())
            actual << key.toString(QKeySequence::PortableText);
        QCOMPARE(actual, keys);
    }

    // Sends a real key press through the window rather than running the command, so that the
    // second shortcut of Copy is exercised from key to clipboard.
    void ctrlInsertCopiesThePicture() {
        QVERIFY(!Start());
        m_f->app.m_nRows = 2;
        m_f->app.m_nWidth = 16;
        // The highest bit of a byte is its leftmost pixel, so 0x80 in byte 0 blackens x = 0 and
        // leaves x = 1 to 15 white.
        m_f->app.m_Screen[1][0] = 0x80; // column 0 of row 1: x = 0
        m_f->shell.Host()->Repaint();
        // Emptied first, so that a picture left on the clipboard by an earlier test cannot make
        // this one pass.
        QGuiApplication::clipboard()->clear();
        Frame().activateWindow();
        // Qt delivers shortcuts only in the active window; a key sent before activation would be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        QTest::keyClick(&Frame(), Qt::Key_Insert, Qt::ControlModifier);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(16, 2));
        QCOMPARE(qGray(copied.pixel(0, 1)), 0);
        // The pixel beside the black one must have the background colour, which shows that a
        // single dot was set and not the whole byte.
        QCOMPARE(copied.pixel(1, 1), copied.pixel(0, 0));
        QVERIFY(m_f->boxes.isEmpty());
    }

    // Rotate Right and Rotate Left turn the painted, copied and printed
    // picture a quarter turn each way and store the turn at once; the
    // next start takes it up.
    void rotationTurnsThePictureAndIsRemembered() {
        QVERIFY(!Start());
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        m_f->app.m_nRows = 2;
        m_f->app.m_nWidth = 16;
        // 0x10 is binary 00010000, so the dot is at (3, 1). An off-centre dot gives a different
        // place for each of the four turns, which a symmetric picture would not.
        m_f->app.m_Screen[1][0] = 0x10; // column 3 of row 1
        m_f->shell.Host()->Repaint();
        const auto blackPixels = TestSupport::BlackPixels;
        // A right turn of a picture H high takes (x, y) to (H - 1 - y, x), so with H = 2 the dot
        // (3, 1) goes to (0, 3). Half a turn gives (15 - 3, 1 - 1) = (12, 0), and 270 degrees
        // gives (1, 15 - 3) = (1, 12). The last step goes left from 0 and must wrap to 270, not to
        // -90.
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
            // Read from the store after each step, so a turn that is written only at exit fails.
            // The default of -1 is no valid rotation and shows up a missing entry.
            QCOMPARE(Profile::GetProfileInt(SettingsKeys::kSection, SettingsKeys::kRotation, -1),
                     step.rotation);
            QCOMPARE(blackPixels(Frame().View().viewport()->grab().toImage()),
                     QList<QPoint>{step.black});
        }
        m_f->shell.RunCommand(ID_EDIT_COPY);
        // The picture is still at 270 degrees here, so width and height are swapped: 16 x 2 has
        // become 2 x 16.
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(2, 16));
        QCOMPARE(blackPixels(copied), QList<QPoint>{QPoint(1, 12)});
        // Printing puts the same turned picture on the page.
        QCOMPARE(blackPixels(Frame().View().PrintImage()), QList<QPoint>{QPoint(1, 12)});
        m_f->shell.ExitInstance();

        // A new application object holds none of the earlier state, so the 270 found in it can
        // only come from the settings store. The shell is declared after it and so is destroyed
        // before it.
        CZorvikApp next;
        ZorvikShell restarted(next);
        QVERIFY(!restarted.InitInstance({"zorvik"}));
        QCOMPARE(next.Settings().m_nRotation, 270);
        restarted.ExitInstance();
        QVERIFY(m_f->boxes.isEmpty());
    }

    // A settings file that cannot be written: the turn holds for this run
    // and the warning pane says it was not kept.
    void rotationThatCannotBeStoredSaysSo() {
        QVERIFY(!Start());
        const QString file = Profile::OpenSettingsStore().fileName();
        // The file has to go first, since mkpath fails where a plain file has the name. A folder
        // in its place stops the write even for root, whom a read-only file would not stop.
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        m_f->shell.RunCommand(ID_VIEW_ROTATE_RIGHT);
        QCOMPARE(m_f->app.Settings().m_nRotation, 90);
        QCOMPARE(Frame().Warnings().Count(), 1);
        QVERIFY2(Frame().Warnings().LastReason().contains("not stored"),
                 qPrintable(Frame().Warnings().LastReason()));
        // Removes the folder, so that the path is free again when cleanup() shuts the shell down.
        QDir(file).removeRecursively();
    }

    // The zoom keys: Ctrl+plus (or Ctrl+=) and Ctrl+minus step, F fits
    // with its check mark, Ctrl+0 is the actual size.
    void zoomKeys() {
        QVERIFY(!Start());
        m_f->app.m_nRows = 2;
        m_f->app.m_nWidth = 16;
        m_f->shell.Host()->Repaint();
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        const CZorvikView& view = Frame().View();
        // The steps from the starting zoom of 1.0 are 1.5 and then 2.0. Both spellings of the plus
        // key are pressed once, since on many keyboards "+" is the shifted "=".
        QTest::keyClick(&Frame(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 1.5);
        QTest::keyClick(&Frame(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 2.0);
        QTest::keyClick(&Frame(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(view.Zoom(), 1.5);
        QTest::keyClick(&Frame(), Qt::Key_F);
        QVERIFY(view.IsZoomToFit());
        QVERIFY(Frame().Action(ID_VIEW_ZOOM_FIT)->isChecked());
        QTest::keyClick(&Frame(), Qt::Key_0, Qt::ControlModifier);
        // Going to the actual size has to leave the fit mode as well, so the check mark set by F
        // is tested again below.
        QCOMPARE(view.Zoom(), 1.0);
        QVERIFY(!Frame().Action(ID_VIEW_ZOOM_FIT)->isChecked());
    }

    // Reads the buttons from the toolbar itself, so their order and the separators, shown as "-",
    // are part of the check. Tool tips name the buttons, and each one needs an icon.
    void toolbarButtons() {
        QVERIFY(!Start());
        QToolBar* bar = Frame().ToolBar();
        QVERIFY(bar->isMovable());
        QVERIFY(bar->isFloatable());
        QStringList tips;
        for (QAction* action : bar->actions()) {
            tips << (action->isSeparator() ? QStringLiteral("-") : action->toolTip());
            if (!action->isSeparator())
                QVERIFY2(!action->icon().isNull(), qPrintable(action->toolTip()));
        }
        QCOMPARE(tips, (QStringList{"New", "Open", "Save", "-", "Cut", "Copy", "Paste", "-",
                                    "Comm: capture the instrument's prints",
                                    "Plotter: answer as a plotter and capture the plots", "-",
                                    "Print", "About"}));
        QVERIFY(!Frame().Action(ID_EDIT_CUT)->isEnabled());
        // Copy and Print wait for a picture.
        QVERIFY(!Frame().Action(ID_EDIT_COPY)->isEnabled());
        QVERIFY(!Frame().Action(ID_FILE_PRINT)->isEnabled());
        // The picture is put straight into the application's fields, and Repaint() tells the host
        // of it. The two actions must be enabled after that without a menu having been opened.
        m_f->app.m_nRows = 2;
        m_f->app.m_nWidth = 16;
        m_f->shell.Host()->Repaint();
        QVERIFY(Frame().Action(ID_EDIT_COPY)->isEnabled());
        QVERIFY(Frame().Action(ID_FILE_PRINT)->isEnabled());
    }

    // Puts the application into each link mode directly, without the menu commands, so the check
    // marks must be derived from the application's state and not from the last click.
    void checkMarksFollowTheApplication() {
        QVERIFY(!Start());
        QMenu* file = MenuTitled(Frame(), "&File");
        QAction* comm = Frame().Action(ID_COMM);
        QAction* saveState = Frame().Action(ID_SAVE_STATE);
        TestSupport::PtyPair pty;
        // The slave end of a pseudo-terminal stands in for the serial adapter, so polling can be
        // started without hardware.
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        // Goes from one mode straight to the other before switching off, so the mark of the old
        // mode must disappear as the new one is set.
        for (const LinkMode mode : {LinkMode::Capture, LinkMode::SavingState, LinkMode::Off}) {
            if (mode == LinkMode::Off)
                m_f->app.EndPolling();
            else
                m_f->app.StartPolling({}, CZorvikApp::kPollPeriodMs, mode);
            // Emitted by hand because no menu is really popped up. It is the signal Qt sends just
            // before a menu appears, and the marks must be right by then.
            emit file->aboutToShow();
            QCOMPARE(comm->isChecked(), (mode == LinkMode::Capture));
            QCOMPARE(saveState->isChecked(), (mode == LinkMode::SavingState));
            // The mode's toolbar button stays down while it is on.
            const auto* button =
                qobject_cast<QToolButton*>(Frame().ToolBar()->widgetForAction(comm));
            QVERIFY(button && button->isChecked() == (mode == LinkMode::Capture));
            emit file->aboutToHide();
            // The program's own commands are never disabled.
            QVERIFY(comm->isEnabled() && saveState->isEnabled());
        }
    }

    // Uses isHidden() rather than isVisible(): it tells whether the bar itself was hidden and does
    // not depend on the window being on screen.
    void viewMenuShowsAndHidesTheBars() {
        QVERIFY(!Start());
        QAction* toolbar = Frame().Action(ID_VIEW_TOOLBAR);
        QAction* status = Frame().Action(ID_VIEW_STATUS_BAR);
        QVERIFY(toolbar->isChecked() && status->isChecked());
        m_f->shell.RunCommand(ID_VIEW_TOOLBAR);
        QVERIFY(Frame().ToolBar()->isHidden());
        QVERIFY(!toolbar->isChecked());
        m_f->shell.RunCommand(ID_VIEW_STATUS_BAR);
        QVERIFY(Frame().statusBar()->isHidden());
        QVERIFY(!status->isChecked());
        // The hidden status bar still takes the poll text and shows the
        // latest when it comes back.
        m_f->shell.Host()->SetStatusText("Buffer size: 7 Idle: 1");
        m_f->shell.RunCommand(ID_VIEW_STATUS_BAR);
        QVERIFY(!Frame().statusBar()->isHidden());
        QCOMPARE(Frame().StatusText(), QStringLiteral("Buffer size: 7 Idle: 1"));
        m_f->shell.RunCommand(ID_VIEW_TOOLBAR);
        QVERIFY(toolbar->isChecked() && !Frame().ToolBar()->isHidden());
    }

    // Both bars come back as they were left, in any combination.
    void barsAreRememberedForTheNextStart_data() {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("statusBar");
        QTest::newRow("toolbar hidden") << false << true;
        QTest::newRow("status bar hidden") << true << false;
        QTest::newRow("both hidden") << false << false;
    }
    void barsAreRememberedForTheNextStart() {
        QFETCH(bool, toolbar);
        QFETCH(bool, statusBar);
        QVERIFY(!Start());
        // The commands toggle and both bars start out shown, so a command is run only for a bar
        // that this row wants hidden.
        if (!toolbar)
            m_f->shell.RunCommand(ID_VIEW_TOOLBAR);
        if (!statusBar)
            m_f->shell.RunCommand(ID_VIEW_STATUS_BAR);
        Frame().close();
        m_f->shell.ExitInstance();
        // Looks into the store itself before the restart, so a failure shows whether saving or
        // loading went wrong.
        QSettings store = Profile::OpenSettingsStore();
        store.beginGroup(SettingsKeys::kWindowSection);
        QCOMPARE(store.value(SettingsKeys::kToolbarShown).toBool(), toolbar);
        QCOMPARE(store.value(SettingsKeys::kStatusBarShown).toBool(), statusBar);

        for (int run = 0; run < 2; ++run) {
            // A new shell builds a new frame over the same application object, so the state of its
            // bars has to come from the store.
            ZorvikShell next(m_f->app);
            QVERIFY(!next.InitInstance({"zorvik"}));
            QCOMPARE(next.Frame()->IsToolbarShown(), toolbar);
            QCOMPARE(next.Frame()->IsStatusBarShown(), statusBar);
            QCOMPARE(next.Frame()->Action(ID_VIEW_TOOLBAR)->isChecked(), toolbar);
            QCOMPARE(next.Frame()->Action(ID_VIEW_STATUS_BAR)->isChecked(), statusBar);
            // Shown again, they stay shown at the start after.
            if (run == 0) {
                // The fetched values are overwritten to become the expectation of the second run:
                // run 0 must find the bars as the row left them, run 1 must find both shown.
                toolbar = statusBar = true;
                next.Frame()->ShowToolbar(true);
                next.Frame()->ShowStatusBar(true);
            }
            next.Frame()->close();
            next.ExitInstance();
        }
    }

    // Follows the title through opening a file and starting a new document. Only the file name
    // appears, without its folder but with its extension.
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

    void messagePaneSharesPromptsReadyAndPollText() {
        QVERIFY(!Start());
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        m_f->shell.Host()->SetStatusText("Buffer size: 120 Idle: 0");
        QCOMPARE(Frame().StatusText(), QStringLiteral("Buffer size: 120 Idle: 0"));
        // A highlighted menu item shows its prompt; the program's own
        // commands have none and leave the pane empty; closing the menu
        // brings back "Ready".
        QMenu* file = MenuTitled(Frame(), "&File");
        // Signals that the menu is open before any item is highlighted, in the order a user causes
        // it; aboutToHide further down ends it.
        emit file->aboutToShow();
        // showStatusText() sends the frame the same status tip event as a pointer resting on the
        // item, so the frame's own handling is tested.
        Frame().Action(ID_FILE_NEW)->showStatusText(&Frame());
        QCOMPARE(Frame().StatusText(), QStringLiteral("Create a new document"));
        Frame().Action(ID_COMM)->showStatusText(&Frame());
        QCOMPARE(Frame().StatusText(), QString());
        emit file->aboutToHide();
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        // The pointer leaving a toolbar button: an empty tip, "Ready".
        QStatusTipEvent leave{QString()};
        // An empty tip outside a menu means "nothing is pointed at" and must give "Ready", whereas
        // the empty prompt of Comm in the open menu left the pane blank.
        QApplication::sendEvent(&Frame(), &leave);
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        // The lock-key panes have no reading under the offscreen platform.
        QCOMPARE(Frame().IndicatorTexts(), (QStringList{"", "", ""}));
    }

    // Compares the window with an independent rendering of the same raster, pixel by pixel, and
    // then checks that the file given at start-up also entered the recent list.
    void dumpOnTheCommandLineIsShown() {
        const QString sample = SamplePath("hp8563e_print.pcl");
        if (sample.isEmpty())
            SKIP_WITHOUT_SAMPLES();
        QVERIFY(!Start({sample}));
        QCOMPARE(Frame().windowTitle(), QStringLiteral("hp8563e_print.pcl - Zorvik"));
        QCOMPARE(m_f->app.m_nRows, 338u);
        const QImage expected = RenderScreen(m_f->app.Raster());
        const QImage shown = Frame().View().grab().toImage();
        // Two empty pictures would agree in every pixel, so the black pixels are counted as well
        // as the wrong ones.
        int black = 0, wrong = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width() && x < shown.width(); ++x) {
                // Index 1 in the rendered picture is black. The grabbed window has full colours,
                // so anything darker than mid-grey counts as black there.
                const bool set = expected.pixelIndex(x, y) == 1;
                black += set;
                wrong += set != (qGray(shown.pixel(x, y)) < 128);
            }
        QVERIFY2(black > 5000, "the graticule and trace are drawn");
        QCOMPARE(wrong, 0);
        QCOMPARE(m_f->shell.RecentFiles().Paths().value(0), QFileInfo(sample).absoluteFilePath());
    }

    // The box comes up inside InitInstance, before the recorder is in place, so a ModalAnswerer
    // has to close it; the call would otherwise wait for a click. The frame has been built by then
    // but must not have been shown.
    void unreadableDumpOnTheCommandLineEndsStartUp() {
        ModalAnswerer answerer;
        const std::optional<int> exitCode = Start({FilePath("missing.pcl")});
        QVERIFY(exitCode && *exitCode != 0);
        QCOMPARE(answerer.boxTexts.size(), 1);
        QVERIFY2(answerer.boxTexts[0].contains("Cannot find this file"),
                 qPrintable(answerer.boxTexts[0]));
        QVERIFY(!Frame().isVisible());
    }

    // The file is valid, so the failure can only come from the printer name. Exit code 1 is a job
    // that failed, as against 2 for a wrong command line in the next test.
    void printToAPrinterThatIsNotThereFailsWithoutABox() {
        const QString dump = FilePath("dump.pcl");
        WriteFile(dump, "\x1b*rA\x1b*b1W\xff\x1b*rB");
        ModalAnswerer answerer;
        const std::optional<int> exitCode = Start({"--print-to", dump, "no-such-printer"});
        QCOMPARE(exitCode, std::optional<int>(1));
        // No display to show a box on: the error went to stderr.
        QVERIFY2(answerer.boxTexts.isEmpty(), qPrintable(answerer.boxTexts.join('|')));
        QVERIFY(!Frame().isVisible());
    }

    void badArgumentsEndStartUp() {
        // --print-to also needs a printer name, which is left out here. The arguments are refused
        // before any window is built, so the frame pointer is null.
        QCOMPARE(Start({"--print-to", FilePath("a.pcl")}), std::optional<int>(2));
        QVERIFY(!m_f->shell.Frame());
    }

    // Opening dump1 to dump5 pushes dump1 out and leaves 5, 4, 3, 2. Opening dump3 again moves it
    // to the front without a second entry: 3, 5, 4, 2, which are paths[2], [4], [3] and [1].
    void recentFileListKeepsTheLastFourOpened() {
        QStringList paths;
        for (int i = 1; i <= 5; ++i) {
            paths << FilePath(QStringLiteral("dump%1.pcl").arg(i));
            WriteFile(paths.last(), QByteArray("\x1b*rA\x1b*b1W\xff\x1b*rB"));
        }
        QVERIFY(!Start());
        for (const QString& path : paths)
            m_f->shell.OpenDocumentFile(path);
        m_f->shell.OpenDocumentFile(paths[2]); // an entry opened again goes first
        const QStringList expected = {paths[2], paths[4], paths[3], paths[1]};
        QCOMPARE(m_f->shell.RecentFiles().Paths(), expected);

        QStringList menu;
        // Relies on the four ID_FILE_MRU_FILE numbers being consecutive.
        for (int i = 0; i < 4; ++i)
            menu << Frame().Action(ID_FILE_MRU_FILE1 + i)->text();
        QCOMPARE(menu, (QStringList{"&1 " + paths[2], "&2 " + paths[4], "&3 " + paths[3],
                                    "&4 " + paths[1]}));
        QVERIFY(!MenuTitled(Frame(), "&File")->actions().contains(nullptr));
        // Stored in the settings at once, for the next start.
        QCOMPARE(QString::fromStdString(Profile::GetProfileString("Recent File List", "File1", "")),
                 paths[2]);
        // A second list object, filled from the settings alone, must show the same paths in the
        // same order.
        CRecentFileList reloaded;
        reloaded.Load();
        QCOMPARE(reloaded.Paths(), expected);

        // Choosing an entry opens it.
        m_f->shell.RunCommand(ID_FILE_MRU_FILE4);
        QCOMPARE(Frame().windowTitle(), QStringLiteral("dump2.pcl - Zorvik"));
        QVERIFY(m_f->boxes.isEmpty());
    }

    // The newest file stands first, so "first.pcl" is entry 2 when it is chosen. The failed open
    // must take only that entry out and leave the document on screen as it was.
    void recentFileThatVanishedLeavesTheList() {
        const QString first = FilePath("first.pcl"), second = FilePath("second.pcl");
        WriteFile(first, "\x1b*b1WA");
        WriteFile(second, "\x1b*b1WB");
        QVERIFY(!Start());
        m_f->shell.OpenDocumentFile(first);
        m_f->shell.OpenDocumentFile(second);
        QVERIFY(QFile::remove(first));
        m_f->shell.RunCommand(ID_FILE_MRU_FILE2);
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY(m_f->boxes[0].second.contains("Cannot find this file"));
        QCOMPARE(m_f->shell.RecentFiles().Paths(), QStringList{second});
        QCOMPARE(Frame().windowTitle(), QStringLiteral("second.pcl - Zorvik"));
        const std::string secondBytes = "\x1b*b1WB";
        // The title alone would not show a half-finished open. The capture buffer must still hold
        // the raw bytes of the second file, commands included.
        QCOMPARE(m_f->app.m_Capture, std::vector<uint8_t>(secondBytes.begin(), secondBytes.end()));
    }

    // A port path that does not exist makes Comm fail as it starts. The user gets one critical
    // box, and neither the application nor the check mark may be left in the switched-on state.
    void commandErrorShowsOneBox() {
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strPort = FilePath("no-such-adapter").toStdString();
        });
        m_f->shell.RunCommand(ID_COMM);
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(m_f->boxes[0].first, QMessageBox::Critical);
        QVERIFY(!m_f->boxes[0].second.isEmpty());
        QVERIFY(!m_f->app.OnUpdateComm());
        QVERIFY(!Frame().Action(ID_COMM)->isChecked());
    }

    void tickErrorIsShownOnce() {
        QVERIFY(!Start());
        // A connection whose port has gone: the tick's read fails.
        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        // A period of 10 ms keeps the test short. Closing the port behind the application's back
        // makes the next tick fail, while the mode still counts as on.
        m_f->app.StartPolling({}, 10, LinkMode::Capture);
        m_f->app.m_Port.Close();
        m_f->shell.UpdateCommandUi();
        QVERIFY(Frame().Action(ID_COMM)->isChecked());
        QTRY_COMPARE(m_f->boxes.size(), 1);
        // 100 ms is room for about ten more ticks. If polling went on after the error, each of
        // them could add a box.
        QTest::qWait(100);
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY(!m_f->app.OnUpdateComm());
        QVERIFY(!Frame().Action(ID_COMM)->isChecked());
        // The status says why instead of keeping the last tick's text.
        QVERIFY2(Frame().StatusText().startsWith("Connection off: "),
                 qPrintable(Frame().StatusText()));
    }

    // A dump that was not saved leaves a sign that the next tick's status
    // text does not wipe out; a successful save or a click clears it.
    void failedSaveLeavesALastingWarning() {
        QVERIFY(!Start());
        // Calls go through the interface the application uses, so the order of reports below is
        // one the application itself could send.
        IAppHost& host = *m_f->shell.Host();
        WarningPane& pane = Frame().Warnings();
        QVERIFY(pane.isHidden());
        host.DumpNotSaved("Dump 3 not saved: disk full");
        host.ReportWarning("Dump counter not stored: read-only");
        host.SetStatusText("Buffer size: 0 Idle: 1");
        QVERIFY(!pane.isHidden());
        // An unsaved dump and a general warning are counted together, and the pane keeps the
        // reason of the latest.
        QCOMPARE(pane.Count(), 2);
        QCOMPARE(pane.LastReason(), QString("Dump counter not stored: read-only"));
        host.DumpSaved("/tmp/d4.png");
        QVERIFY(pane.isHidden());
        // The feedback pane shows the file name only, here "d4.png" out of "/tmp/d4.png".
        QCOMPARE(Frame().DumpFeedback().text(), QString("Saved: d4.png"));
        host.DumpNotSaved("Dump 5 not saved: disk full");
        QVERIFY(!pane.isHidden());
        // A click has to reset the count as well as hide the pane, or the next warning would be
        // counted on top of those already seen.
        pane.click();
        QVERIFY(pane.isHidden());
        QCOMPARE(pane.Count(), 0);
    }

    void receivingText_data() {
        // The rows fix the rounding and the plurals: 999 is still given in bytes, a kB is 1000
        // bytes, and a half rounds up, so 31499 gives 31 and 31500 gives 32. Only a count of 1
        // takes the singular; 0 reads "0 rows".
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<uint>("count");
        QTest::addColumn<bool>("plot");
        QTest::addColumn<QString>("text");
        QTest::newRow("a short answer") << 13ull << 0u << false << "Receiving: 13 bytes, 0 rows";
        QTest::newRow("one row") << 999ull << 1u << false << "Receiving: 999 bytes, 1 row";
        QTest::newRow("rounded down") << 31499ull << 220u << false << "Receiving: 31 kB, 220 rows";
        QTest::newRow("rounded up") << 31500ull << 220u << false << "Receiving: 32 kB, 220 rows";
        QTest::newRow("a plot's one vector")
            << 40ull << 1u << true << "Receiving: 40 bytes, 1 vector";
        QTest::newRow("a plot's vectors")
            << 5200ull << 312u << true << "Receiving: 5 kB, 312 vectors";
    }
    void receivingText() {
        QFETCH(qulonglong, bytes);
        QFETCH(uint, count);
        QFETCH(bool, plot);
        QFETCH(QString, text);
        QCOMPARE(ReceivingText(bytes, count, plot ? DumpParts::Vectors : DumpParts::Rows), text);
    }

    // A capture from a real pty, tick by tick: the dump pane follows the
    // dump while the message pane keeps the poll's own text.
    void dumpPaneFollowsTheCapture() {
        TestSupport::PtyPair pty;
        QVERIFY(pty.IsValid());
        QVERIFY(!Start());
        CZorvikApp& app = m_f->app;
        // The last dump number is 1, so the next file must be number 2, which the pattern
        // "dump%04d.png" turns into "dump0002.png".
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strPort = pty.SlavePath();
            s.m_strDumpFile = FilePath("dump%04d.png").toStdString();
            s.m_nLastDump = 1;
        });
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(app.OnUpdateComm());
        // Ticks by hand; the real timer's ticks wait for an event loop,
        // which this test never runs.
        const auto tick = [&](int n = 1) {
            // OnTimer is given the application's current timer number, as if that timer had fired.
            // Idle counts can then be checked exactly, since no tick comes by itself.
            for (int i = 0; i < n; ++i)
                app.OnTimer(app.m_nTimer);
        };
        // Writing to the master end does not mean that the slave can read it yet. Waiting until
        // the bytes have arrived makes sure that the next tick() finds the whole piece.
        const auto send = [&](const QByteArray& bytes) {
            const int before = TestSupport::BytesWaiting(app.m_Port.NativeHandle());
            return pty.Write(bytes) &&
                   TestSupport::WaitForBytes(app.m_Port.NativeHandle(), before + int(bytes.size()));
        };
        DumpPane& pane = Frame().DumpFeedback();
        QVERIFY(pane.isHidden());

        // The dump comes over several ticks, as a real one does (and as the
        // pty's input buffer needs).
        const QByteArray page = Page(220);
        constexpr int kChunk = 3900;
        // The 17165 bytes go out in five pieces. After them 3900, 7800, 11700, 15600 and 17165
        // bytes have arrived, shown as 4, 8, 12, 16 and 17 kB; adding 500 before the division
        // rounds as ReceivingText does.
        for (qsizetype at = 0; at < page.size(); at += kChunk) {
            QVERIFY(send(page.mid(at, kChunk)));
            tick();
            const qsizetype arrived = std::min(at + kChunk, page.size());
            QVERIFY2(
                pane.text().startsWith(QString("Receiving: %1 kB, ").arg((arrived + 500) / 1000)),
                qPrintable(pane.text()));
        }
        QCOMPARE(pane.text(), QString("Receiving: 17 kB, 220 rows"));
        QVERIFY(!pane.isHidden());
        // The tick that read the last piece has already set the idle count to 1, so the six quiet
        // ticks that follow bring it to 7, where the page is written and the buffer emptied.
        QCOMPARE(Frame().StatusText(), QString("Buffer size: %1 Idle: 1").arg(page.size()));
        tick(6); // saved at idle 7
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));
        QCOMPARE(pane.toolTip(), FilePath("dump0002.png"));
        QVERIFY(QFile::exists(FilePath("dump0002.png")));
        QCOMPARE(Frame().StatusText(), QString("Buffer size: 0 Idle: 7"));
        // Further quiet ticks must neither clear the name of the saved file nor save again.
        tick(3);
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));

        // Bytes that hold no page: shown while they come, then the pane
        // goes back to the last dump saved.
        QVERIFY(send("HP8563E,001\r\n"));
        tick();
        QVERIFY2(pane.text().startsWith("Receiving: 13 bytes, "), qPrintable(pane.text()));
        // The page above needed idle 7 to be saved; after these five quiet ticks the short answer
        // must already have given way to the last saved name.
        tick(5);
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));

        // Switching off in the middle of a dump: nothing is arriving.
        QVERIFY(send(page.left(3000)));
        tick();
        QVERIFY(pane.text().startsWith("Receiving: 3 kB"));
        // No tick follows the command, so switching off must itself take the "Receiving" text
        // away.
        m_f->shell.RunCommand(ID_COMM);
        QVERIFY(!app.OnUpdateComm());
        QCOMPARE(pane.text(), QString("Saved: dump0002.png"));
        QVERIFY(m_f->boxes.isEmpty());
    }

    void openDumpFolderShowsThePatternsFolder_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("folder"); // below the home folder
        QTest::newRow("in the home folder") << "~/Zorvik/Screendump%04d.png"
                                            << "Zorvik";
        QTest::newRow("folder not there yet") << "~/bench/scope/d%d.gif"
                                              << "bench/scope";
        QTest::newRow("no number in the pattern") << "~/same.png"
                                                  << "";
    }
    // The folder is the pattern up to its last slash, with "~" standing for the home folder. It is
    // created when missing, and the desktop is asked to open it once.
    void openDumpFolderShowsThePatternsFolder() {
        QFETCH(QString, pattern);
        QFETCH(QString, folder);
        // Has to exist before the command runs, or the desktop's real file manager would be
        // started.
        FileUrlCatcher fileManager;
        QVERIFY(!Start());
        TestSupport::ChangeSettings(
            m_f->app, [&](AppSettings& s) { s.m_strDumpFile = pattern.toStdString(); });
        m_f->shell.RunCommand(ID_OPEN_DUMP_FOLDER);
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        // cleanPath removes the slash left at the end when the row's folder is empty, so the last
        // row expects the home folder itself.
        const QString expected = QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + folder);
        QCOMPARE(fileManager.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
        QVERIFY(QFileInfo(expected).isDir());
    }

    void openDumpFolderThatCannotBeMadeSaysSo() {
        FileUrlCatcher fileManager;
        // A plain file stands where the pattern needs a folder, so the folder cannot be made. The
        // box must name it and nothing may be opened.
        WriteFile(FilePath("plain file"), "x");
        QVERIFY(!Start());
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) {
            s.m_strDumpFile = FilePath("plain file/d%04d.png").toStdString();
        });
        m_f->shell.RunCommand(ID_OPEN_DUMP_FOLDER);
        QCOMPARE(m_f->boxes.size(), 1);
        QCOMPARE(m_f->boxes[0].second, "Cannot create the dump folder " + FilePath("plain file"));
        QVERIFY(fileManager.urls.isEmpty());
    }

    // The real programs on the terminal, without a display.
    void versionAndHelpOnTheTerminal() {
        const QString gui = qEnvironmentVariable("ZORVIK_GUI");
        const QString cli = qEnvironmentVariable("ZORVIK_CLI");
        // The paths come from the environment. When a variable is not set, the empty path is not
        // executable either, and the test is skipped instead of failing.
        if (!QFileInfo(gui).isExecutable() || !QFileInfo(cli).isExecutable())
            QSKIP("zorvik and zorvik-cli are not built");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without these variables the GUI program has no display to connect to, so it must answer
        // --version and --help before it needs one.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // The child programs get the fixture's folder as their home, which keeps them away from
        // the settings of whoever runs the tests.
        environment.insert("HOME", m_f->settings.path());
        environment.insert("XDG_CONFIG_HOME", m_f->settings.path() + "/config");
        QCOMPARE(RunProgram(gui, {"--version"}, environment), QString("zorvik 1.0.0.3\n"));
        QCOMPARE(RunProgram(cli, {"--version"}, environment), QString("zorvik 1.0.0.3\n"));
        const QString help = RunProgram(gui, {"--help"}, environment);
        for (const char* option : {"--demo", "--version", "--print-to"})
            QVERIFY2(help.contains(QLatin1String(option)), qPrintable(help));
        // This option must not be listed among those offered to the user.
        QVERIFY2(!help.contains("--quit-after-first-paint"), qPrintable(help));
    }

    // Sets up the same failing port as tickErrorIsShownOnce, but inside a SystemDialogScope. The
    // ticks due in that time must do nothing, neither report the error nor switch the mode off;
    // once the scope ends, the next tick reports it.
    void ticksAreDroppedWhileASystemDialogIsOpen() {
        QVERIFY(!Start());
        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        {
            SystemDialogScope dialog;
            m_f->app.StartPolling({}, 10, LinkMode::Capture);
            m_f->app.m_Port.Close();
            QTest::qWait(100);
            QVERIFY(m_f->boxes.isEmpty());
            QVERIFY(m_f->app.OnUpdateComm());
        }
        QTRY_COMPARE(m_f->boxes.size(), 1);
    }

    // Runs the program with --demo against the simulator and checks that port, dump folder and
    // settings store all belong to the demo and leave the user's settings alone.
    void demoCapturesFromTheSimulator() {
        if (TestSupport::BuiltProgram("ZORVIK_SIM").isEmpty())
            QSKIP("zorvik-sim is not built");
        // Set before Start(), which puts the demo's files below this folder, and removed right
        // after, since the environment is shared by the whole test program.
        qputenv("XDG_DATA_HOME", m_f->settings.path().toLocal8Bit() + "/data");
        QVERIFY(!Start({"--demo"}));
        qunsetenv("XDG_DATA_HOME");
        QVERIFY2(m_f->boxes.isEmpty(), qPrintable(m_f->boxes.value(0).second));
        QVERIFY(m_f->app.OnUpdateComm());
        QVERIFY(Frame().Action(ID_COMM)->isChecked());
        const QString pty = QString::fromStdString(m_f->app.Settings().m_strPort);
        QVERIFY2(QFile::exists(pty), qPrintable(pty));
        // For this run only: the settings keep their values.
        QCOMPARE(Profile::GetProfileString(SettingsKeys::kSection, SettingsKeys::kPort, "unset"),
                 std::string("unset"));
        QCOMPARE(QString::fromStdString(m_f->app.Settings().m_strDumpFile),
                 m_f->settings.path() + "/data/Tovrane/Zorvik/demo/Screendump%04d.png");
        // The demo keeps its own settings store: the dump counter it
        // advances is not the user's.
        Profile::WriteProfileInt(SettingsKeys::kSection, SettingsKeys::kLastDump, 7);
        // The value written just above must have gone to the demo's file, and the ordinary
        // settings file must not even have been created.
        QVERIFY(QFile::exists(m_f->settings.path() +
                              "/data/Tovrane/Zorvik/demo/config/Tovrane/Zorvik.conf"));
        QVERIFY(!QFile::exists(m_f->settings.path() + "/config/Tovrane/Zorvik.conf"));
        // A real poll tick writes its text into the message pane.
        QTRY_VERIFY_WITH_TIMEOUT(Frame().StatusText().startsWith("Buffer size: "), 5000);
        QVERIFY(Frame().StatusText().contains(" Idle: "));

        m_f->shell.ExitInstance();
        // The shell is shut down here so that its effect on the simulator can be checked; clearing
        // the flag keeps cleanup() from doing it again.
        m_f->started = false;
        QVERIFY(!m_f->app.OnUpdateComm());
        // The pseudo-terminal's path disappears when the process behind it ends, which takes a
        // moment, so the check is repeated until it holds.
        QTRY_VERIFY(!QFile::exists(pty)); // the simulator has ended
    }

    void saveOfANewDocumentProposesUntitled() {
        ModalAnswerer answerer;
        const QString target = FilePath("saved");
        // Queued in advance because the file dialog is modal: RunCommand returns only after the
        // dialog has been answered.
        answerer.QueueFileName(target);
        QVERIFY(!Start());
        m_f->app.m_Capture = {1, 2, 3};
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
        // The saved file starts with the number of bytes, low byte first, followed by the bytes:
        // 03 00 and then 01 02 03. The length is passed explicitly because the zero byte would
        // otherwise end the string.
        QCOMPARE(saved.readAll(), QByteArray("\x03\x00\x01\x02\x03", 5));
        QCOMPARE(Frame().windowTitle(), QStringLiteral("saved - Zorvik"));
        // Save again writes under the same name without asking.
        m_f->app.m_Capture = {9};
        m_f->shell.RunCommand(ID_FILE_SAVE);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        // Reopening puts the read position back to the start, so the second read sees the whole
        // file, now 01 00 09 with nothing left of the longer first save.
        saved.close();
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("\x01\x00\x09", 3));
    }

    void printSetupChoosesThePrinterWithoutPrinting() {
        QVERIFY(!Start());
        QString title, okText;
        // Starts as true, the opposite of what is expected, so the test also fails when no dialog
        // was found.
        bool pageRange = true;
        // RunCommand blocks while the dialog is open, so the check is queued beforehand and runs
        // in the dialog's own event loop. It has to close the dialog, or RunCommand would not
        // return.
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
        // Puts the variable back however the function ends, whether by a failed check, the skip or
        // the normal way out.
        const auto restore = qScopeGuard([&] { qputenv("PAPERSIZE", old); });
        // Must be set before Start(), so that the value is in place before the shell has a printer
        // to set up.
        qputenv("PAPERSIZE", "letter");
        QVERIFY(!Start());
        QPrinter& printer = m_f->shell.Printer();
        if (!printer.printerName().isEmpty())
            QSKIP("a printer is set up here: its paper counts");
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    }

    void saveImageAs() {
        ModalAnswerer answerer;
        QVERIFY(!Start());
        m_f->app.m_nRows = 3;
        m_f->app.m_nWidth = 40;
        // Byte 1 covers x = 8 to 15, so in row 2 the pixel at 8 must be black and its neighbour at
        // 7 light.
        m_f->app.m_Screen[2][1] = 0xFF;

        // The upper-case extension must select the format too. The file is read back below as
        // "png" explicitly, so the content has to match and not only the name.
        answerer.QueueFileName(FilePath("shot.PNG"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QCOMPARE(answerer.fileDialogs.size(), 1);
        const ModalAnswerer::FileDialogSeen& seen = answerer.fileDialogs[0];
        QCOMPARE(
            seen.nameFilters,
            QStringList{
                "Please add extensions at the end of file name "
                "(*.png,*.gif,*.jpeg,*.bmp,*.svg,*.pdf) (*.png *.gif *.jpeg *.bmp *.svg *.pdf)"});
        QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
        QVERIFY(seen.defaultSuffix.isEmpty());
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

        // A name that selects no format: nothing written, a box says why.
        answerer.QueueFileName(FilePath("shot.txt"));
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QVERIFY(!QFile::exists(FilePath("shot.txt")));
        QCOMPARE(m_f->boxes.size(), 1);
        QVERIFY2(m_f->boxes[0].second.contains(".png"), qPrintable(m_f->boxes[0].second));

        // Cancel saves nothing and says nothing.
        const QStringList before = QDir(m_f->files.path()).entryList(QDir::Files);
        // No file name is queued this time, so the dialog is cancelled. It is the fourth one seen,
        // after those for PNG, PDF and the unknown extension, and the one box counted is still
        // that of "shot.txt".
        m_f->shell.RunCommand(ID_SAVE_IMAGE);
        QCOMPARE(answerer.fileDialogs.size(), 4);
        QCOMPARE(QDir(m_f->files.path()).entryList(QDir::Files), before);
        QCOMPARE(m_f->boxes.size(), 1);
    }

    // The window's first size follows the picture's width; a wider picture
    // later leaves the window as it is and is fitted to it instead.
    void windowIsSizedOnceAtStartUp() {
        // Written to the store before Start(), because the width of the picture at start-up
        // decides the first size of the window.
        Profile::WriteProfileBool(SettingsKeys::kSection, SettingsKeys::kClassicPicture, true);
        QVERIFY(!Start());
        QVERIFY(m_f->app.Settings().m_bClassicPicture);
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QCOMPARE(Frame().View().width(), 576);
        const QSize window = Frame().size();
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) { s.m_bClassicPicture = false; });
        m_f->app.m_nRows = 2;
        m_f->app.m_nWidth = 1280;
        m_f->shell.Host()->Repaint();
        // Gives a resize that might have been queued by the repaint time to happen, so that the
        // comparison of sizes means something.
        QTest::qWait(50);
        QCOMPARE(Frame().size(), window);
        QVERIFY(Frame().View().IsZoomToFit());
    }

    // Checks the least size of the view at the first start, then gives the window a size of its
    // own, closes it and expects a second shell to open with the same 700 x 650.
    void windowShowsAWholeRasterAndRemembersItsPlace() {
        QVERIFY(!Start());
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QVERIFY(Frame().View().width() >= CZorvikView::kFirstViewWidth);
        QVERIFY(Frame().View().height() >= 500);
        Frame().resize(700, 650);
        Frame().close();
        m_f->shell.ExitInstance();

        // The first shell has been shut down before this one starts, so the size must have been
        // stored by then.
        ZorvikShell second(m_f->app);
        QVERIFY(!second.InitInstance({"zorvik"}));
        QCOMPARE(second.Frame()->size(), QSize(700, 650));
        second.ExitInstance();
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
