// The first window on a screen too small for the picture: the offscreen
// screen at a scale factor of 2 (set by this test's environment) leaves
// 400 x 400 logical pixels, less than a whole raster with the bars needs.
#include <QScreen>
#include <QTest>

#include "core/zorvik_app.h"
#include "gui/main_frame.h"
#include "gui/zorvik_shell.h"
#include "support/test_support.h"

class TestFirstWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().height() < 500,
                 "the screen is large enough for the whole raster: nothing is tested");
    }

    // The first start, and a start with a size kept from a larger screen.
    void windowFitsTheScreen_data() {
        QTest::addColumn<QSize>("keptSize");
        QTest::newRow("first start") << QSize();
        QTest::newRow("kept from a larger screen") << QSize(1500, 1200);
    }
    void windowFitsTheScreen() {
        QFETCH(QSize, keptSize);
        TestSupport::IsolatedSettings settings;
        CZorvikApp app;
        if (keptSize.isValid()) {
            ZorvikShell earlier(app);
            QVERIFY(!earlier.InitInstance({"zorvik"}));
            earlier.Frame()->resize(keptSize);
            earlier.Frame()->SaveWindowPlacement();
            earlier.ExitInstance();
        }
        ZorvikShell shell(app);
        QVERIFY(!shell.InitInstance({"zorvik"}));
        CMainFrame& frame = *shell.Frame();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect available = frame.screen()->availableGeometry();
        QTRY_VERIFY2(available.contains(frame.frameGeometry()),
                     qPrintable(QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.frameGeometry().width())
                                    .arg(frame.frameGeometry().height())
                                    .arg(available.width())
                                    .arg(available.height())));
        shell.ExitInstance();
    }
};

QTEST_MAIN(TestFirstWindow)
#include "test_first_window.moc"
