// The main window's menus, toolbar, keys and message pane against the
// command table: texts, mnemonics, accelerators, enable states, check marks
// and the prompts shown.
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/zorvik_shell.h"
#include "main_window_rig.h"
#include "support/pty_pair.h"

namespace {

// The menus as the user sees them: item text, a tab and the key shown.
const QList<QPair<QString, QStringList>> kExpectedMenus = {
    {"&File",
     {"&New\tCtrl+N",
      "&Open…\tCtrl+O",
      "&Save\tCtrl+S",
      "Save &As…",
      "Save &Image as…",
      "Open Dump &Folder",
      "Convert D&umps…",
      "Export Trace &Data…",
      "-",
      "&Print…\tCtrl+P",
      "Print Previe&w…",
      "P&rint Setup…",
      "-",
      "Recent &File",
      "-",
      "Settin&gs…",
      "&Comm\tF5",
      "P&lotter\tF7",
      "Networ&k Printer\tF8",
      "G&et Screen\tCtrl+G",
      "Send co&mmand…",
      "Sa&ve State",
      "Res&tore State…",
      "-",
      "E&xit"}},
    {"&Edit", {"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V"}},
    {"&View",
     {"&Toolbar", "&Status Bar", "Capture &History\tF9", "-", "Zoom to &Fit\tF",
      "&Actual Size\tCtrl+0", "Zoom &In\tCtrl++", "Zoom &Out\tCtrl+-", "-", "Rotate &Left\tCtrl+L",
      "&Rotate Right\tCtrl+R", "-", "&Monochrome prints"}},
    {"&Tools", {"&Check CRC…", "&Identify Instrument", "Co&mpare…"}},
    {"&Help", {"&About Zorvik…"}},
};

// The mnemonic letter of a menu text, lower case ("&&" is a plain "&");
// empty when it has none, "?" when it has more than one.
QString Mnemonic(const QString& text) {
    QString found;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (!found.isEmpty())
            return QStringLiteral("?");
        found = text[i + 1].toLower();
    }
    return found;
}

QString ShownText(const QAction* action) {
    if (action->isSeparator())
        return QStringLiteral("-");
    const QString key = action->shortcut().toString(QKeySequence::PortableText);
    return key.isEmpty() ? action->text() : action->text() + QLatin1Char('\t') + key;
}

} // namespace

class TestMenus : public MainWindowTest {
    Q_OBJECT

private slots:
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void menusFollowTheCommandTable() {
        QVERIFY(!Start());
        const QList<QAction*> bar = Frame().menuBar()->actions();
        QCOMPARE(bar.size(), kExpectedMenus.size());
        // With nothing on screen, nothing to copy, save, print, zoom or turn.
        const QStringList disabled = {
            "Recent &File",      "&Undo\tCtrl+Z",        "Cu&t\tCtrl+X",
            "&Paste\tCtrl+V",    "&Copy\tCtrl+C",        "Save &Image as…",
            "&Print…\tCtrl+P",   "Print Previe&w…",      "Export Trace &Data…",
            "Zoom to &Fit\tF",   "&Actual Size\tCtrl+0", "Zoom &In\tCtrl++",
            "Zoom &Out\tCtrl+-", "Rotate &Left\tCtrl+L", "&Rotate Right\tCtrl+R"};
        const QStringList checkable = {
            "&Comm\tF5",         "P&lotter\tF7", "Networ&k Printer\tF8", "Sa&ve State",
            "&Toolbar",          "&Status Bar",  "Capture &History\tF9", "Zoom to &Fit\tF",
            "&Monochrome prints"};
        for (int m = 0; m < bar.size(); ++m) {
            QCOMPARE(bar[m]->text(), kExpectedMenus[m].first);
            QStringList shown;
            for (QAction* item : bar[m]->menu()->actions()) {
                const QString text = ShownText(item);
                shown << text;
                if (item->isSeparator())
                    continue;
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
    // and ends in "…" rather than "..." when it opens a dialog; read from
    // the menus as they are built (commands added later are held to it too).
    void mnemonicsAreUniquePerMenu_data() {
        QTest::addColumn<QStringList>("texts");
        ShellFixture shell;
        QVERIFY(!shell.shell.InitInstance({"zorvik"}));
        // Recent entries, numbered &1 to &4, as after a few captures.
        shell.shell.Frame()->SetRecentFiles({"/d/a&b.png", "/d/b.png"});
        QStringList titles;
        for (QAction* menu : shell.shell.Frame()->menuBar()->actions()) {
            titles << menu->text();
            QStringList items;
            for (QAction* item : menu->menu()->actions())
                if (!item->isSeparator() && item->isVisible())
                    items << item->text();
            QTest::newRow(qPrintable(menu->text())) << items;
        }
        QTest::newRow("menu bar") << titles;
        shell.shell.ExitInstance();
    }

    void mnemonicsAreUniquePerMenu() {
        QFETCH(QStringList, texts);
        QStringList letters;
        for (const QString& text : texts) {
            const QString letter = Mnemonic(text);
            QVERIFY2(letter.size() == 1 && letter != "?", qPrintable(text));
            // An item that opens a dialog ends in one "…", never in three dots.
            QVERIFY2(!text.contains(QLatin1String("...")), qPrintable(text));
            QVERIFY2(!letters.contains(letter), qPrintable(text + " repeats " + letter));
            letters << letter;
        }
    }

    void acceleratorKeys_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("New") << int(ID_FILE_NEW) << QStringList{"Ctrl+N"};
        QTest::newRow("Open") << int(ID_FILE_OPEN) << QStringList{"Ctrl+O"};
        QTest::newRow("Save") << int(ID_FILE_SAVE) << QStringList{"Ctrl+S"};
        QTest::newRow("Print") << int(ID_FILE_PRINT) << QStringList{"Ctrl+P"};
        QTest::newRow("Comm") << int(ID_COMM) << QStringList{"F5"};
        QTest::newRow("Get Screen") << int(ID_GET_SCREEN) << QStringList{"Ctrl+G"};
        QTest::newRow("Plotter") << int(ID_PLOTTER) << QStringList{"F7"};
        QTest::newRow("Network Printer") << int(ID_NET_PRINTER) << QStringList{"F8"};
        QTest::newRow("Capture History") << int(ID_VIEW_HISTORY) << QStringList{"F9"};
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

    void acceleratorKeys() {
        QFETCH(int, command);
        QFETCH(QStringList, keys);
        QVERIFY(!Start());
        QStringList actual;
        for (const QKeySequence& key : Frame().Action(command)->shortcuts())
            actual << key.toString(QKeySequence::PortableText);
        QCOMPARE(actual, keys);
    }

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
                                    "Plotter: answer as a plotter and capture the plots",
                                    "Network Printer: take print jobs from instruments on the LAN",
                                    "Get Screen: ask the instrument for its screen", "-", "Print",
                                    "About"}));
        QVERIFY(!Frame().Action(ID_EDIT_CUT)->isEnabled());
        // Copy and Print wait for a picture.
        QVERIFY(!Frame().Action(ID_EDIT_COPY)->isEnabled());
        QVERIFY(!Frame().Action(ID_FILE_PRINT)->isEnabled());
        m_f->app.Picture().m_nRows = 2;
        m_f->app.Picture().m_nWidth = 16;
        m_f->shell.Host()->Repaint();
        QVERIFY(Frame().Action(ID_EDIT_COPY)->isEnabled());
        QVERIFY(Frame().Action(ID_FILE_PRINT)->isEnabled());
    }

    void checkMarksFollowTheApplication() {
        QVERIFY(!Start());
        QMenu* file = MenuTitled(Frame(), "&File");
        QAction* comm = Frame().Action(ID_COMM);
        QAction* saveState = Frame().Action(ID_SAVE_STATE);
        TestSupport::PtyPair pty;
        TestSupport::ChangeSettings(m_f->app,
                                    [&](AppSettings& s) { s.m_strPort = pty.SlavePath(); });
        for (const LinkMode mode : {LinkMode::Capture, LinkMode::SavingState, LinkMode::Off}) {
            if (mode == LinkMode::Off)
                m_f->app.EndPolling();
            else
                m_f->app.StartPolling({}, CZorvikApp::kPollPeriodMs, mode);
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

    void messagePaneSharesPromptsReadyAndPollText() {
        QVERIFY(!Start());
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        m_f->shell.Host()->SetStatusText("Buffer size: 120 Idle: 0");
        QCOMPARE(Frame().StatusText(), QStringLiteral("Buffer size: 120 Idle: 0"));
        // A highlighted menu item shows its prompt; the program's own
        // commands have none and leave the pane empty; closing the menu
        // brings back "Ready".
        QMenu* file = MenuTitled(Frame(), "&File");
        emit file->aboutToShow();
        Frame().Action(ID_FILE_NEW)->showStatusText(&Frame());
        QCOMPARE(Frame().StatusText(), QStringLiteral("Create a new document"));
        Frame().Action(ID_COMM)->showStatusText(&Frame());
        QCOMPARE(Frame().StatusText(), QString());
        emit file->aboutToHide();
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        // The pointer leaving a toolbar button: an empty tip, "Ready".
        QStatusTipEvent leave{QString()};
        QApplication::sendEvent(&Frame(), &leave);
        QCOMPARE(Frame().StatusText(), QStringLiteral("Ready"));
        // The lock-key panes have no reading under the offscreen platform.
        QCOMPARE(Frame().IndicatorTexts(), (QStringList{"", "", ""}));
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
