// The desktop notification of a saved capture, sent to a notification
// service of the test's own on a private session bus (a dbus-daemon the
// test starts): sent while the window is not active when NotifyOnCapture
// is on (the default), never when it is off.
#include <QDBusConnection>
#include <QDBusError>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "core/zorvik_app.h"
#include "gui/capture_notice.h"
#include "main_window_rig.h"
#include "support/test_support.h"

namespace {

// Stands in for the desktop's notification service: records each Notify.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;
    QString appName;

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        appName = app;
        summaries << summary;
        bodies << body;
        return uint(summaries.size());
    }
};

constexpr const char* kServiceConnection = "fake-notifications";

} // namespace

class TestCaptureNotice : public MainWindowTest {
    Q_OBJECT

    QProcess m_daemon;
    FakeNotifications m_service;
    bool m_busReady = false;

private slots:
    // The bus is the test's own before the program's first use of it.
    void initTestCase() {
        BeginAll();
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address"});
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 10000);
        const QByteArray address = m_daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection service =
            QDBusConnection::connectToBus(QString::fromLatin1(address), kServiceConnection);
        QVERIFY2(service.isConnected(), qPrintable(service.lastError().message()));
        QVERIFY(service.registerService("org.freedesktop.Notifications"));
        QVERIFY(service.registerObject("/org/freedesktop/Notifications", &m_service,
                                       QDBusConnection::ExportAllSlots));
        m_busReady = true;
    }
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(kServiceConnection);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    void init() {
        Begin();
        m_service.summaries.clear();
        m_service.bodies.clear();
    }
    void cleanup() { End(); }

    void sentByItself() {
        QVERIFY(NotifyCaptureSaved("/bench/dumps/Screendump0042.png"));
        QTRY_COMPARE(m_service.summaries, QStringList{"Saved Screendump0042.png"});
        QCOMPARE(m_service.bodies, QStringList{"/bench/dumps/Screendump0042.png"});
        QCOMPARE(m_service.appName, QString("Zorvik"));
    }

    // The window under the offscreen platform is never the active one.
    void sentAfterACapture_data() {
        QTest::addColumn<bool>("notify");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void sentAfterACapture() {
        QFETCH(bool, notify);
        QVERIFY(AppSettings{}.m_bNotifyOnCapture);
        QVERIFY(TestSupport::StoreSettings(m_f->app, [&](AppSettings& s) {
            s.m_strDumpFile = FilePath("Screendump%04d.png").toStdString();
            s.m_bNotifyOnCapture = notify;
        }));
        QVERIFY(!Start());
        QVERIFY(!Frame().isActiveWindow());
        const QString path = FilePath("Screendump0007.png");
        QImage(4, 4, QImage::Format_Mono).save(path);
        m_f->shell.Host()->DumpSaved(path.toStdString());
        if (notify) {
            QTRY_COMPARE(m_service.summaries, QStringList{"Saved Screendump0007.png"});
        } else {
            QTest::qWait(300);
            QVERIFY(m_service.summaries.isEmpty());
        }
    }
};

QTEST_MAIN(TestCaptureNotice)
#include "test_capture_notice.moc"
