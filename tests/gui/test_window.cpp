// The main window itself: showing and hiding its bars, kept for the next
// start, and its size and place.
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "gui/command_table.h"
#include "gui/zorvik_shell.h"
#include "gui/zorvik_view.h"
#include "main_window_rig.h"

// Runs a shell by command id and checks the effect on the frame's widgets and their checkable
// actions. What must outlast a run is tested by closing the frame, calling ExitInstance and then
// starting another ZorvikShell on the same app object. Start and InitInstance return false when
// start-up went well, so each test checks that before it touches the frame.
class TestWindow : public MainWindowTest {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, but init and cleanup around every test function and every
    // data row, so each row gets its own Begin and End.
    void initTestCase() { BeginAll(); }
    void init() { Begin(); }
    void cleanup() { End(); }

    void viewMenuShowsAndHidesTheBars() {
        QVERIFY(!Start());
        QAction* toolbar = Frame().Action(ID_VIEW_TOOLBAR);
        QAction* status = Frame().Action(ID_VIEW_STATUS_BAR);
        QVERIFY(toolbar->isChecked() && status->isChecked());
        // The command toggles: run here it hides the bar, and run again at the end it shows it.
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
        // Both bars shown needs no row, as the second pass of the test's loop checks that state.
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
        // Both bars start out shown, so a command is run only for a bar the row wants hidden.
        if (!toolbar)
            m_f->shell.RunCommand(ID_VIEW_TOOLBAR);
        if (!statusBar)
            m_f->shell.RunCommand(ID_VIEW_STATUS_BAR);
        // The first run has to end before the store is read and another shell starts.
        Frame().close();
        m_f->shell.ExitInstance();
        QSettings store = Profile::OpenSettingsStore();
        store.beginGroup(SettingsKeys::kWindowSection);
        QCOMPARE(store.value(SettingsKeys::kToolbarShown).toBool(), toolbar);
        QCOMPARE(store.value(SettingsKeys::kStatusBarShown).toBool(), statusBar);

        // The first pass checks the row's state, the second what the first pass left. For "toolbar
        // hidden" the first expects false and true, the second true and true.
        for (int run = 0; run < 2; ++run) {
            ZorvikShell next(m_f->app);
            QVERIFY(!next.InitInstance({"zorvik"}));
            QCOMPARE(next.Frame()->IsToolbarShown(), toolbar);
            QCOMPARE(next.Frame()->IsStatusBarShown(), statusBar);
            QCOMPARE(next.Frame()->Action(ID_VIEW_TOOLBAR)->isChecked(), toolbar);
            QCOMPARE(next.Frame()->Action(ID_VIEW_STATUS_BAR)->isChecked(), statusBar);
            // Shown again, they stay shown at the start after.
            if (run == 0) {
                // The fetched values double as the expectation, so they change together with the
                // bars.
                toolbar = statusBar = true;
                next.Frame()->ShowToolbar(true);
                next.Frame()->ShowStatusBar(true);
            }
            next.Frame()->close();
            next.ExitInstance();
        }
    }

    // The window's first size follows the picture's width; a wider picture
    // later leaves the window as it is and is fitted to it instead.
    void windowIsSizedOnceAtStartUp() {
        // Written before Start, so that the setting is already in force when the window gets its
        // first size.
        Profile::WriteProfileBool(SettingsKeys::kSection, SettingsKeys::kClassicPicture, true);
        QVERIFY(!Start());
        QVERIFY(m_f->app.Settings().m_bClassicPicture);
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QCOMPARE(Frame().View().width(), 576);
        const QSize window = Frame().size();
        TestSupport::ChangeSettings(m_f->app, [&](AppSettings& s) { s.m_bClassicPicture = false; });
        m_f->app.Picture().m_nRows = 2;
        // 1280 is wider than the 576 the view was given, so the picture cannot fit unscaled.
        m_f->app.Picture().m_nWidth = 1280;
        m_f->shell.Host()->Repaint();
        // Lets the event loop run, so that a resize caused by the repaint would show up before the
        // sizes are compared.
        QTest::qWait(50);
        QCOMPARE(Frame().size(), window);
        QVERIFY(Frame().View().IsZoomToFit());
    }

    void windowShowsAWholeRasterAndRemembersItsPlace() {
        QVERIFY(!Start());
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QVERIFY(Frame().View().width() >= CZorvikView::kFirstViewWidth);
        QVERIFY(Frame().View().height() >= 500);
        // The second shell must come up with exactly this size.
        Frame().resize(700, 650);
        Frame().close();
        m_f->shell.ExitInstance();

        ZorvikShell second(m_f->app);
        QVERIFY(!second.InitInstance({"zorvik"}));
        QCOMPARE(second.Frame()->size(), QSize(700, 650));
        second.ExitInstance();
    }
};

// The widgets need the application object this main creates; the moc include follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
