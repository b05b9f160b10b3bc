// Smoke test on a real X server (Xvfb): the desktop program started with a
// real print-out on its command line shows the whole picture on screen (the
// TDS420A's rows are 640 pixels wide, its soft-key menu right of column
// 576), found in a screenshot of the whole display, pixel for pixel.
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "core/zorvik_app.h"
#include "core/zorvik_doc.h"
#include "present/raster_image.h"
#include "support/test_support.h"

namespace {

QImage Screenshot(const QString& import) {
    QProcess process;
    process.start(import, {"-window", "root", "png:-"});
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "png");
}

bool Dark(QRgb pixel) {
    return qGray(pixel) < 96;
}
bool Light(QRgb pixel) {
    return qGray(pixel) > 160;
}

// Whether picture shows at origin in shot: every raster pixel dark, every
// other pixel light.
bool ShowsAt(const QImage& shot, const QImage& picture, QPoint origin) {
    if (!shot.rect().contains(QRect(origin, picture.size())))
        return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = shot.pixel(origin + QPoint(x, y));
            if (picture.pixelIndex(x, y) == 1 ? !Dark(pixel) : !Light(pixel))
                return false;
        }
    return true;
}

// Where the picture shows in shot, or nullopt.
std::optional<QPoint> Find(const QImage& shot, const QImage& picture) {
    QPoint first(-1, -1); // the picture's first raster pixel
    for (int y = 0; y < picture.height() && first.x() < 0; ++y)
        for (int x = 0; x < picture.width() && first.x() < 0; ++x)
            if (picture.pixelIndex(x, y) == 1)
                first = QPoint(x, y);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (Dark(shot.pixel(x, y)) && ShowsAt(shot, picture, QPoint(x, y) - first))
                return QPoint(x, y) - first;
    return std::nullopt;
}

} // namespace

class TestSmokeScreen : public QObject {
    Q_OBJECT
private slots:
    void dumpOnTheCommandLineIsOnScreen() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X display (run under xvfb-run)");
        const QString import = QStandardPaths::findExecutable("import");
        if (import.isEmpty())
            QSKIP("ImageMagick's import is not installed");
        const QString samples = TestSupport::SamplesDir();
        if (samples.isEmpty())
            SKIP_WITHOUT_SAMPLES();
        const QString sample = samples + "/tek_tds420a_thinkjet.pcl";
        TestSupport::IsolatedSettings settings;

        CZorvikApp app;
        CZorvikDoc doc(app);
        doc.OnOpenDocument(sample.toStdString());
        const QImage picture = RenderScreen(app.Raster());
        QCOMPARE(picture.size(), QSize(640, 480));

        QProcess gui;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        gui.setProcessEnvironment(environment);
        gui.setProcessChannelMode(QProcess::ForwardedChannels);
        gui.start(qEnvironmentVariable("ZORVIK_GUI"), {sample});
        QVERIFY2(gui.waitForStarted(10000), qPrintable(gui.errorString()));

        std::optional<QPoint> found;
        QImage shot;
        const QDeadlineTimer deadline(30000);
        while (!found && !deadline.hasExpired() && gui.state() == QProcess::Running) {
            QTest::qWait(250);
            shot = Screenshot(import);
            if (!shot.isNull())
                found = Find(shot, picture);
        }
        const bool running = gui.state() == QProcess::Running;
        gui.terminate();
        if (!gui.waitForFinished(5000))
            gui.kill();
        QVERIFY2(running, "zorvik is still running");
        if (!found && !shot.isNull())
            shot.save(QDir::temp().filePath("zorvik-smoke-shot.png"));
        QVERIFY2(found, "the raster is on screen");
        // Below the menu bar and the toolbar, in the view.
        QVERIFY(found->y() > 20);
        qInfo("raster found at (%d, %d)", found->x(), found->y());
    }
};

QTEST_GUILESS_MAIN(TestSmokeScreen)
#include "test_smoke_screen.moc"
