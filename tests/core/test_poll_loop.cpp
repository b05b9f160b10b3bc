// The connection and the poll tick of the classic behaviour, driven tick by
// tick against a real pseudo-terminal: the set-up lines on the wire, the
// status text, when the buffer is emptied and the dump saved (the quiet
// rule of idle ticks), the dump counter in the settings store, the saved
// image read back, and a port that fails during a tick. Outside the classic
// behaviour prints are framed by their content (test_framed_capture).

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "base/profile.h"
#include "base/settings_keys.h"
#include "core/zorvik_app.h"
#include "present/postscript.h"
#include "present/raster_image.h"
#include "support/app_on_pty.h"
#include "support/bytes.h"
#include "support/pty_pair.h"

namespace {

// What switching on must put on the wire, in this order.
const QByteArray kSetupBytes("++eot_enable 0\r\n++auto 1\r\nID;\r\n++loc\r\n");

// A printed page: raster start, one 72-byte row per fill byte, form feed.
QByteArray Page(const QByteArray& fills) {
    QByteArray page("\x1b*rA");
    for (char fill : fills)
        page += "\x1b*b72W" + QByteArray(72, fill);
    return page + '\x0c';
}

// Whether picture pixel x of a 72-byte row filled with `fill` is black: the
// picture shows raster column x; the classic one shows column x + 1, and
// only the first 576 columns.
bool ExpectedBlack(char fill, int x, bool classic) {
    const int column = classic ? x + 1 : x;
    return column < kDrawnColumns && (uint8_t(fill) & (0x80 >> (column % 8)));
}

// Compares a saved image with the rows it should show.
void CheckImage(const QString& path, const QByteArray& fills, bool classic = true) {
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(kDrawnColumns, int(fills.size())));
    for (int y = 0; y < fills.size(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((qGray(image.pixel(x, y)) < 128) != ExpectedBlack(fills[y], x, classic))
                QFAIL(qPrintable(QString("pixel (%1,%2) of %3").arg(x).arg(y).arg(path)));
}

// A print-out: the sample when present, else a made-up page of `rows`.
QByteArray PrintOut(const char* sample, int rows) {
    const QByteArray bytes = TestSupport::ReadSample(sample);
    return bytes.isEmpty() ? Page(QByteArray(rows, '\x5A')) : bytes;
}

QString Status(std::size_t size, int idle) {
    return QString("Buffer size: %1 Idle: %2").arg(size).arg(idle);
}

int StoredLastDump() {
    return Profile::GetProfileInt(SettingsKeys::kSection, SettingsKeys::kLastDump, -1);
}

// The application object on a pty in the classic behaviour, with a dump
// pattern in a temporary folder whose "sub" folder does not exist yet.
struct Rig : TestSupport::AppOnPty {
    QTemporaryDir dir;

    Rig() {
        TestSupport::ChangeSettings(app, [&](AppSettings& s) {
            s.m_strDumpFile = (dir.path() + "/sub/dump%03d.png").toStdString();
            s.m_nLastDump = 1;
            s.m_bClassicPicture = true;
        });
    }
    // Polls until n dumps are saved, at most a few seconds: outside the
    // classic behaviour a print is saved once its end has settled.
    bool TickUntilSaved(std::size_t n) {
        for (int i = 0; i < 500 && host.m_saved.size() < n; ++i) {
            QTest::qSleep(10);
            Tick();
        }
        return host.m_saved.size() >= n;
    }
    QString DumpPath(int n) const { return dir.path() + QString::asprintf("/sub/dump%03d.png", n); }

    // Switches on; true when the set-up lines arrived, byte for byte.
    bool SwitchOn() {
        app.OnComm();
        return pty.Read(kSetupBytes.size()) == kSetupBytes;
    }
    // The instrument sends bytes; true once they wait on the port.
    bool Send(const QByteArray& bytes) {
        const int before = TestSupport::BytesWaiting(app.Port().NativeHandle());
        return pty.Write(bytes) &&
               TestSupport::WaitForBytes(app.Port().NativeHandle(), before + int(bytes.size()));
    }
    // A print larger than the terminal's buffer arrives over several ticks,
    // as a real one does; the last tick brought bytes (idle 1).
    bool SendOverTicks(const QByteArray& bytes) {
        constexpr qsizetype kPiece = 2048;
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            if (!Send(bytes.mid(at, kPiece)))
                return false;
            Tick();
        }
        return true;
    }
    QStringList StatusTexts() const {
        QStringList texts;
        for (const std::string& text : host.m_status)
            texts << QString::fromStdString(text);
        return texts;
    }
    QByteArray Capture() const { return TestSupport::ByteArray(app.Capture()); }
};

} // namespace

class TestPollLoop : public QObject {
    Q_OBJECT

private slots:
    void switchOn();
    void dumpCycle();
    void eachDumpStartsClean_data();
    void eachDumpStartsClean();
    void dumpWithoutPageNeverSaved();
    void twoDumpsCloseTogetherAreOne();
    void switchOffKeepsBufferSwitchOnKeepsPicture();
    void pendingPageSavedWhenIdleReachesSeven_data();
    void pendingPageSavedWhenIdleReachesSeven();
    void saveFailureSaidNumberUsed_data();
    void saveFailureSaidNumberUsed();
    void tickDrainsMoreThanOneRead();
    void portFailureDuringTick();
    void savesNeverReplaceAnImage_data();
    void savesNeverReplaceAnImage();
    void counterNotStoredIsReported();
    void fullCaptureBufferIsEmptied();
    void switchOffEndsWhenTheFlushFails();
    void unknownModeReportedOncePerDump();
    void unreadablePrintIsKeptAsItCame_data();
    void unreadablePrintIsKeptAsItCame();
    void savedImageSaysWhenAndWhere();
};

void TestPollLoop::switchOn() {
    Rig rig;
    QVERIFY(rig.pty.IsValid());
    rig.app.LoadCapture({1, 2, 3});
    rig.app.SetCaptureCounters(3, 4);
    rig.app.Picture().m_bNewPage = true;

    QVERIFY(rig.SwitchOn());
    QVERIFY(rig.app.OnUpdateComm());
    QVERIFY(rig.app.OnUpdateComm());
    QCOMPARE(rig.host.m_periodMs, 2000u);
    QVERIFY(rig.host.m_running != 0);
    QCOMPARE(rig.app.TimerId(), rig.host.m_running);
    QVERIFY(rig.app.Capture().empty());
    QCOMPARE(rig.app.Decoded(), 0);
    // Left as they were.
    QCOMPARE(rig.app.Idle(), 4u);
    QVERIFY(rig.app.Picture().m_bNewPage);
    QCOMPARE(rig.app.Settings().m_nLastDump, 1);

    rig.app.OnTimer(rig.host.m_running + 1); // some other timer
    QVERIFY(rig.host.m_status.empty());
}

void TestPollLoop::dumpCycle() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    const QByteArray fills("\xF0\x0F\xAA");
    const QByteArray dump = Page(fills);
    QVERIFY(rig.Send(dump));

    rig.Tick();
    QCOMPARE(rig.Capture(), dump);
    QCOMPARE(rig.app.Picture().m_nRows, 3u);
    QCOMPARE(rig.host.m_repaints, 1);
    QVERIFY(rig.app.Picture().m_bNewPage);

    rig.Tick(5); // idle 2 to 6; the sixth empties the buffer
    QVERIFY(rig.app.Capture().empty());
    QCOMPARE(rig.app.Decoded(), 0);
    QCOMPARE(rig.host.m_repaints, 2); // the emptied buffer is decoded once
    QVERIFY(rig.host.m_saved.empty());
    QCOMPARE(rig.app.Settings().m_nLastDump, 1);
    QVERIFY(!QFile::exists(rig.DumpPath(2)));

    rig.Tick(); // idle 7: saved as number 2, the missing folder made
    QCOMPARE(rig.app.Settings().m_nLastDump, 2);
    QCOMPARE(StoredLastDump(), 2);
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{rig.DumpPath(2).toStdString()});
    QVERIFY(!rig.app.Picture().m_bNewPage);
    CheckImage(rig.DumpPath(2), fills);

    rig.Tick(2);
    QCOMPARE(rig.host.m_saved.size(), 1u);
    QCOMPARE(rig.host.m_repaints, 2);
    const int n = int(dump.size());
    QCOMPARE(rig.StatusTexts(),
             (QStringList{Status(n, 1), Status(n, 2), Status(n, 3), Status(n, 4), Status(n, 5),
                          Status(n, 6), Status(0, 7), Status(0, 8), Status(0, 9)}));
}

void TestPollLoop::eachDumpStartsClean_data() {
    QTest::addColumn<bool>("classic");
    QTest::newRow("whole picture") << false;
    QTest::newRow("classic picture") << true;
}

// A 338-row print after a 480-row one: each saved image is its own print.
// The picture stays on screen after the buffer is emptied and is cleared
// only when the next print's bytes arrive. The classic picture carries
// the longer print's lower rows into the shorter one's image.
void TestPollLoop::eachDumpStartsClean() {
    QFETCH(bool, classic);
    const QByteArray prints[] = {PrintOut("tek_tds420a_thinkjet.pcl", 5),
                                 PrintOut("hp8563e_print.pcl", 3)};
    Rig rig;
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
    QVERIFY(rig.SwitchOn());
    CZorvikApp expected; // the pictures as the prints alone, or in a row
    TestSupport::ChangeSettings(expected, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
    for (int i = 0; i < 2; ++i) {
        if (!classic) {
            expected.Picture().m_Screen = {};
            expected.Picture().m_nRows = 0;
        }
        expected.LoadCapture({prints[i].begin(), prints[i].end()});
        expected.DecodeCapture();
        QVERIFY(rig.SendOverTicks(prints[i]));
        if (!classic) {
            // The print's end settles and it is saved; the picture stays.
            QVERIFY(rig.TickUntilSaved(std::size_t(i + 1)));
        } else {
            rig.Tick(5); // idle 2 to 6: the buffer is emptied, the picture stays
        }
        QVERIFY(rig.app.Capture().empty());
        QVERIFY(rig.app.Picture().m_Screen == expected.Picture().m_Screen);
        QCOMPARE(rig.app.Picture().m_nRows, expected.Picture().m_nRows);
        if (classic)
            rig.Tick(); // idle 7: saved
        QCOMPARE(rig.host.m_saved.size(), std::size_t(i + 1));
        const QImage saved = QImage(rig.DumpPath(2 + i)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(saved, RenderPicture(expected.Raster()).convertToFormat(QImage::Format_RGB32));
    }
}

void TestPollLoop::dumpWithoutPageNeverSaved() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    const QByteArray answer("HP8563E,001\r\n"); // an answer to "ID;"
    QVERIFY(rig.Send(answer));
    rig.Tick(6);
    QCOMPARE(rig.StatusTexts().last(), Status(answer.size(), 6));
    QVERIFY(rig.app.Capture().empty());
    rig.Tick(4);
    QVERIFY(!rig.app.Picture().m_bNewPage);
    QVERIFY(rig.host.m_saved.empty());
    QCOMPARE(rig.app.Settings().m_nLastDump, 1);
    QCOMPARE(StoredLastDump(), -1);
    QVERIFY(!QFile::exists(rig.dir.path() + "/sub"));
}

void TestPollLoop::twoDumpsCloseTogetherAreOne() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    const QByteArray first = Page("\x11\x22\x33"), second = Page("\xC3\x3C");
    QVERIFY(rig.Send(first));
    rig.Tick(5); // idle 5: still one capture
    QVERIFY(rig.Send(second));
    rig.Tick();
    QCOMPARE(rig.Capture(), first + second);
    QCOMPARE(rig.StatusTexts().last(), Status(first.size() + second.size(), 1));
    rig.Tick(8);
    QCOMPARE(rig.host.m_saved.size(), 1u);
    QCOMPARE(rig.app.Settings().m_nLastDump, 2);
    // The second page overwrote the first from row 0; its third row stays.
    CheckImage(rig.DumpPath(2), "\xC3\x3C\x33");
}

void TestPollLoop::switchOffKeepsBufferSwitchOnKeepsPicture() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    const uint32_t timer = rig.host.m_running;
    const QByteArray dump = Page("\x81\x42");
    QVERIFY(rig.Send(dump));
    rig.Tick(2);

    rig.app.OnComm(); // off
    QVERIFY(!rig.app.OnUpdateComm());
    QVERIFY(!rig.app.OnUpdateComm());
    QVERIFY(!rig.app.Port().IsOpen());
    QCOMPARE(rig.host.m_killed, std::vector<uint32_t>{timer});
    QCOMPARE(rig.host.m_running, 0u);
    QCOMPARE(rig.Capture(), dump);
    QCOMPARE(rig.app.Idle(), 2u);

    QVERIFY(rig.SwitchOn());
    QVERIFY(rig.app.Capture().empty());
    QCOMPARE(rig.app.Picture().m_nRows, 2u);
    QCOMPARE(rig.app.Picture().m_Screen[1][0], uint8_t(0x42));
    QCOMPARE(rig.app.Idle(), 2u);
    QVERIFY(rig.app.Picture().m_bNewPage);

    rig.Tick(4); // idle 3 to 6
    QCOMPARE(rig.StatusTexts().last(), Status(0, 6));
    QVERIFY(rig.host.m_saved.empty());
    rig.Tick(); // idle 7: the picture on screen is saved
    QCOMPARE(rig.host.m_saved.size(), 1u);
    CheckImage(rig.DumpPath(2), "\x81\x42");
}

void TestPollLoop::pendingPageSavedWhenIdleReachesSeven_data() {
    QTest::addColumn<uint>("idle");
    QTest::addColumn<int>("ticks"); // ticks after switching on until the save
    QTest::newRow("after start-up") << 0u << 7;
    QTest::newRow("idle 5") << 5u << 2;
    QTest::newRow("idle 6") << 6u << 1;
    QTest::newRow("idle 9") << 9u << 1;
}

void TestPollLoop::pendingPageSavedWhenIdleReachesSeven() {
    QFETCH(uint, idle);
    QFETCH(int, ticks);
    Rig rig;
    // A dump file loaded and decoded while the connection was off.
    const QByteArray page = Page("\x18");
    rig.app.LoadCapture({page.begin(), page.end()});
    rig.app.DecodeCapture();
    rig.app.SetCaptureCounters(rig.app.Decoded(), idle);
    QVERIFY(rig.SwitchOn());
    int tick = 0;
    while (rig.host.m_saved.empty() && tick < 10) {
        rig.Tick();
        ++tick;
    }
    QCOMPARE(tick, ticks);
    QCOMPARE(rig.app.Settings().m_nLastDump, 2);
    CheckImage(rig.DumpPath(2), "\x18");
}

void TestPollLoop::saveFailureSaidNumberUsed_data() {
    QTest::addColumn<QString>("pattern"); // "<tmp>" is the temporary folder
    QTest::addColumn<QString>("missing"); // the file that must not appear
    QTest::newRow("no image format") << "<tmp>/dump%d.txt"
                                     << "<tmp>/dump2.txt";
    QTest::newRow("folder cannot be made") << "<tmp>/file/sub/dump%d.png"
                                           << "<tmp>/file/sub/dump2.png";
}

void TestPollLoop::saveFailureSaidNumberUsed() {
    QFETCH(QString, pattern);
    QFETCH(QString, missing);
    Rig rig;
    QFile blocker(rig.dir.path() + "/file"); // a file where a folder is wanted
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) {
        s.m_strDumpFile = pattern.replace("<tmp>", rig.dir.path()).toStdString();
    });
    missing.replace("<tmp>", rig.dir.path());

    QVERIFY(rig.SwitchOn());
    for (int number : {2, 3}) {
        QVERIFY(rig.Send(Page("\xFF")));
        rig.Tick(7);
        const QString status = rig.StatusTexts().last();
        QVERIFY2(status.startsWith(QString("Dump %1 not saved: ").arg(number)), qPrintable(status));
        QVERIFY(status.size() > QString("Dump 2 not saved: ").size());
        QCOMPARE(rig.app.Settings().m_nLastDump, number);
        QCOMPARE(StoredLastDump(), number);
        QVERIFY(!rig.app.Picture().m_bNewPage);
    }
    QVERIFY(rig.host.m_saved.empty());
    QVERIFY(!QFile::exists(missing));
}

void TestPollLoop::tickDrainsMoreThanOneRead() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    QByteArray bytes(3000, 0);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    QVERIFY(rig.Send(bytes)); // more than one read of 2000
    rig.Tick();
    QCOMPARE(rig.Capture(), bytes);
    QCOMPARE(rig.StatusTexts(), QStringList{Status(3000, 1)});
}

void TestPollLoop::portFailureDuringTick() {
    // Shared, so a tick that hung would not leave its thread with a dead rig.
    auto rig = std::make_shared<Rig>();
    QVERIFY(rig->SwitchOn());
    const uint32_t timer = rig->host.m_running;
    QVERIFY(rig->Send("\x1b*rA\x1b*b72W"));
    rig->Tick();

    rig->pty.CloseMaster(); // the adapter vanishes
    QVERIFY(TestSupport::FinishesWithin([rig] { rig->Tick(); }));
    // The error names the port and what the poll was doing, says that Comm
    // is off and what to do.
    QCOMPARE(rig->host.m_errors,
             std::vector<std::string>{"Cannot read from " + rig->pty.SlavePath() +
                                      ": Input/output error\nComm was switched off. Check the "
                                      "cable and the adapter, then switch Comm on again."});
    QCOMPARE(rig->host.m_killed, std::vector<uint32_t>{timer});
    QCOMPARE(rig->host.m_running, 0u);
    QCOMPARE(rig->app.TimerId(), 0u);
    QVERIFY(!rig->app.OnUpdateComm());
    QVERIFY(!rig->app.Port().IsOpen());
    QCOMPARE(rig->Capture(), QByteArray("\x1b*rA\x1b*b72W"));

    // The program runs on; ticks of the stopped timer do nothing.
    const std::size_t texts = rig->host.m_status.size();
    rig->app.OnTimer(timer);
    rig->Tick();
    QCOMPARE(rig->host.m_status.size(), texts);
    QCOMPARE(rig->host.m_errors.size(), 1u);
}

// An automatic save takes the next free number, so images already in the
// folder (from an earlier run whose counter was lost) stay as they were; a
// pattern without a number is numbered; the counter wraps to 1.
void TestPollLoop::savesNeverReplaceAnImage_data() {
    QTest::addColumn<QString>("pattern"); // in the rig's "sub" folder
    QTest::addColumn<int>("lastDump");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("saved"); // two dumps, in order
    QTest::addColumn<int>("counter");
    QTest::newRow("taken numbers skipped")
        << "dump%03d.png" << 1 << QStringList{"dump002.png", "dump003.png"}
        << QStringList{"dump004.png", "dump005.png"} << 5;
    QTest::newRow("pattern without number") << "same.png" << 1 << QStringList{"same.png"}
                                            << QStringList{"same-2.png", "same-3.png"} << 3;
    QTest::newRow("counter wraps to 1")
        << "dump%03d.png" << 2147483647 << QStringList{"dump001.png"}
        << QStringList{"dump002.png", "dump003.png"} << 3;
}

void TestPollLoop::savesNeverReplaceAnImage() {
    QFETCH(QString, pattern);
    QFETCH(int, lastDump);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, saved);
    QFETCH(int, counter);
    Rig rig;
    const QString folder = rig.dir.path() + "/sub/";
    QVERIFY(QDir().mkpath(folder));
    for (const QString& name : existing)
        TestSupport::WriteFile(folder + name, "an earlier image");
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) {
        s.m_strDumpFile = (folder + pattern).toStdString();
        s.m_nLastDump = lastDump;
    });

    QVERIFY(rig.SwitchOn());
    for (const char* fill : {"\xFF", "\x0F\x0F"}) {
        QVERIFY(rig.Send(Page(fill)));
        rig.Tick(7);
    }
    QStringList names;
    for (const std::string& path : rig.host.m_saved)
        names << QString::fromStdString(path).remove(folder);
    QCOMPARE(names, saved);
    CheckImage(folder + saved[1], "\x0F\x0F");
    for (const QString& name : existing)
        QCOMPARE(TestSupport::ReadFile(folder + name), QByteArray("an earlier image"));
    QCOMPARE(rig.app.Settings().m_nLastDump, counter);
    QCOMPARE(StoredLastDump(), counter);
}

// A counter that cannot be stored would make the next run reuse numbers:
// the user is told; the image is still saved.
void TestPollLoop::counterNotStoredIsReported() {
    Rig rig;
    // A folder where the settings file should be: no write can succeed,
    // not even the superuser's.
    const QString store = Profile::OpenSettingsStore().fileName();
    QVERIFY(QDir().mkpath(store));
    QVERIFY(rig.SwitchOn());
    QVERIFY(rig.Send(Page("\xFF")));
    rig.Tick(7);
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{rig.DumpPath(2).toStdString()});
    const QStringList warnings = rig.StatusTexts().filter("Dump counter not stored: ");
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(store), qPrintable(warnings[0]));
}

// A peer that never pauses cannot grow the buffer without end: at the
// limit the page is saved and the buffer starts again.
void TestPollLoop::fullCaptureBufferIsEmptied() {
    Rig rig;
    rig.app.SetCaptureLimit(500);
    QVERIFY(rig.SwitchOn());
    const QByteArray page = Page(QByteArray(8, '\xF0')); // 8 rows of 78 bytes
    QVERIFY(rig.Send(page));
    rig.Tick();
    QVERIFY(rig.app.Capture().size() < 500);
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{rig.DumpPath(2).toStdString()});
    QCOMPARE(rig.StatusTexts().filter("Capture buffer full").size(), 1);
    QVERIFY(!rig.app.Picture().m_bNewPage);
}

void TestPollLoop::switchOffEndsWhenTheFlushFails() {
    Rig rig;
    QVERIFY(rig.SwitchOn());
    const uint32_t timer = rig.host.m_running;
    rig.pty.CloseMaster(); // the adapter vanishes before the next tick
    QVERIFY_THROWS_EXCEPTION(CSerialException, rig.app.OnComm());
    // Off all the same: no timer, the port closed, Comm unchecked; the next
    // switch-on starts afresh.
    QVERIFY(!rig.app.OnUpdateComm());
    QVERIFY(!rig.app.Port().IsOpen());
    QCOMPARE(rig.host.m_killed, std::vector<uint32_t>{timer});
    QCOMPARE(rig.host.m_running, 0u);
}

// Rows in a compression mode the decoder does not know: the user is told
// once per dump, however often the growing dump is decoded, and again for
// the next dump; the rows are left blank in the saved image.
void TestPollLoop::unknownModeReportedOncePerDump() {
    QByteArray print("\x1b*rA\x1b*b5M");
    for (int i = 0; i < 100; ++i)
        print += "\x1b*b72W" + QByteArray(72, 'u');
    print += "\x1b*b0M\x1b*b72W" + QByteArray(72, '\xFF') + '\x0c';
    Rig rig;
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) { s.m_bClassicPicture = false; });
    QVERIFY(rig.SwitchOn());
    for (int dump = 1; dump <= 2; ++dump) {
        QVERIFY(rig.SendOverTicks(print));
        QVERIFY(rig.host.m_repaints > 1);
        QVERIFY(rig.TickUntilSaved(std::size_t(dump)));
        QCOMPARE(rig.host.m_saved.size(), std::size_t(dump));
        QCOMPARE(rig.StatusTexts().filter("Rows in unknown compression mode 5 left blank").size(),
                 dump);
    }
    const QImage saved(rig.DumpPath(3));
    QCOMPARE(saved.size(), QSize(kDrawnColumns, 101));
    QVERIFY(qGray(saved.pixel(10, 50)) > 128);
    QVERIFY(qGray(saved.pixel(10, 100)) < 128);
}

void TestPollLoop::unreadablePrintIsKeptAsItCame_data() {
    QTest::addColumn<bool>("withGhostscript");
    QTest::addColumn<QByteArray>("print");
    QTest::addColumn<QString>("message");
    QTest::newRow("no ghostscript")
        << false << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EOF\n")
        << kNeedGhostscript;
    QTest::newRow("endless print")
        << true << QByteArray("%!PS\n{ 1 pop } loop\n") << "Ghostscript gave no picture within 1 s";
}

// A PostScript print that gives no picture (no Ghostscript, or one that
// runs past the time) is said so and kept as it came, under the next dump
// number, when the dump is over.
void TestPollLoop::unreadablePrintIsKeptAsItCame() {
    QFETCH(bool, withGhostscript);
    QFETCH(QByteArray, print);
    QFETCH(QString, message);
    if (withGhostscript && GhostscriptProgram().empty())
        QSKIP("Ghostscript (gs) is not installed");
    QTemporaryDir noTools;
    const QByteArray path = qgetenv("PATH");
    if (!withGhostscript)
        qputenv("PATH", noTools.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    Rig rig;
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) {
        s.m_bClassicPicture = false;
        s.m_nQuietSeconds = 1;
    });
    PostScriptLimits limits;
    limits.time = std::chrono::milliseconds(1000);
    rig.app.SetPostScriptLimits(limits);
    QVERIFY(rig.SwitchOn());
    QVERIFY(rig.Send(print));
    QVERIFY(rig.TickUntilSaved(1));
    QVERIFY2(rig.StatusTexts().filter(message).size() == 1,
             qPrintable(rig.StatusTexts().join('|')));
    const QString kept = rig.dir.path() + "/sub/dump002.eps";
    QCOMPARE(rig.host.m_saved, std::vector<std::string>{kept.toStdString()});
    QCOMPARE(TestSupport::ReadFile(kept), print);
    QCOMPARE(StoredLastDump(), 2);
}

// The saved PNG says when and where it was captured, and what the
// instrument said it is, in the text chunks other programs read ("Creation
// Time", "Source", "Description"; none is "Comment").
void TestPollLoop::savedImageSaysWhenAndWhere() {
    Rig rig;
    TestSupport::ChangeSettings(rig.app, [&](AppSettings& s) { s.m_nGpibId = 17; });
    rig.app.NoteIdentity("HP8563E,ZORVIK-SIM,1.0");
    QVERIFY(rig.SwitchOn());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(rig.Send(Page("\xFF")));
    rig.Tick(7);
    QCOMPARE(rig.host.m_saved.size(), 1u);
    const QImage saved(QString::fromStdString(rig.host.m_saved[0]));
    QStringList keys = saved.textKeys();
    keys.sort();
    QCOMPARE(keys, (QStringList{"Creation Time", "Description", "Source"}));
    const QDateTime created = QDateTime::fromString(saved.text("Creation Time"), Qt::RFC2822Date);
    QVERIFY2(created.isValid() && created >= before && created <= QDateTime::currentDateTime(),
             qPrintable(saved.text("Creation Time")));
    QCOMPARE(saved.text("Source"),
             "GPIB address 17 on " + QString::fromStdString(rig.pty.SlavePath()));
    QCOMPARE(saved.text("Description"), QString("HP8563E,ZORVIK-SIM,1.0"));
}

QTEST_GUILESS_MAIN(TestPollLoop)
#include "test_poll_loop.moc"
