/*
 * Saves, opens and clears documents through CZorvikDoc and checks the bytes on disk, the state
 * left in CZorvikApp and the text of the errors thrown. A test builds its own app with a document
 * on top of it, loads a capture or decodes a made-up stream, then calls the document and compares
 * both sides. Where the classic picture setting changes the outcome, it is set before the document
 * is used. The failure tests also check that the capture buffer and the path name stay as they
 * were. Expected messages are spelled out in full, so changed wording fails here.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <unistd.h>

#include "base/exception.h"
#include "core/zorvik_doc.h"
#include "present/dump_document.h"
#include "present_fixture.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;
using TestSupport::Span;

using TestSupport::ByteVector;

using TestSupport::ReadFile;
using TestSupport::WriteFile;

// Runs call, which must throw a CMessageException; returns its text.
template <class F> std::string ThrownText(F call) {
    // Only exceptions derived from CException are turned into text; another type leaves the helper
    // and fails the test as unexpected.
    try {
        call();
    } catch (const CException& error) {
        return error.ReportText();
    }
    // Returned rather than failing here, so that the caller's QCOMPARE prints this text beside the
    // message it expected.
    return "(nothing thrown)";
}

// Shared by the open rows, the save into a missing folder and the ENOENT row, which must all give
// the same text.
std::string NotFoundText(const QString& path) {
    return path.toStdString() +
           "\nCannot find this file.\nPlease verify that the correct path and file name are given.";
}

// Expected for a read-only target file, for a folder in the target's place and for EROFS.
std::string ReadOnlyText(const QString& path) {
    return "Unable to write to " + path.toStdString() +
           ", it is read-only or opened by someone else.";
}

} // namespace

// Qt Test calls the private slots in the order declared and runs a test once for each row its
// _data slot adds. No app or document outlives the test that made it, so the tests don't depend on
// that order.
class TestZorvikDoc : public QObject {
    Q_OBJECT

private slots:
    void saveWritesCountThenBytes_data();
    void saveWritesCountThenBytes();
    void printerStreamOpensAsItsBytes_data();
    void printerStreamOpensAsItsBytes();
    void savedPrintOfAnyLanguageReopens();
    void unreadableFileSaysSo();
    void emptyFileKeepsTheBuffer();
    void newDocumentKeepsTheBuffer();
    void openStartsAClearPicture();
    void captionIsTheNameOrTheCaptureTime();
    void openErrorsLeaveEverything_data();
    void openErrorsLeaveEverything();
    void saveErrorsKeepTheOldFile_data();
    void saveErrorsKeepTheOldFile();
    void errorTextByErrno_data();
    void errorTextByErrno();

private:
    // Shared by the tests and removed with the test object. Files left by one test are still there
    // for the next, so a new test needs file names that don't clash, above all with those expected
    // to be missing.
    QTemporaryDir m_dir;
};

// A saved buffer is its count (2 bytes, or FF FF and 4 bytes from 65535
// on) and the bytes; opening that file puts the count into the buffer too.
void TestZorvikDoc::saveWritesCountThenBytes_data() {
    // The count is little-endian: 65534 is FFFE, stored as FE FF. 65535 would be FF FF, which
    // already announces the long form, so it becomes FF FF followed by FF FF 00 00. 70000 is
    // 0x11170, hence FF FF 70 11 01 00. The rows sit on both sides of that switch.
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("prefix");
    QTest::newRow("empty") << 0 << QByteArray::fromHex("0000");
    QTest::newRow("one byte") << 1 << QByteArray::fromHex("0100");
    QTest::newRow("65534") << 65534 << QByteArray::fromHex("feff");
    QTest::newRow("65535") << 65535 << QByteArray::fromHex("ffffffff0000");
    QTest::newRow("70000") << 70000 << QByteArray::fromHex("ffff70110100");
}

void TestZorvikDoc::saveWritesCountThenBytes() {
    QFETCH(int, size);
    QFETCH(QByteArray, prefix);
    QByteArray capture(size, '\0');
    // The pattern starts 7, 38, 69 and, cut to a byte, repeats only after 256 bytes, so dropped or
    // shifted bytes show up in the comparison.
    for (int i = 0; i < size; ++i)
        capture[i] = static_cast<char>(i * 31 + 7);
    CZorvikApp app;
    app.LoadCapture(ByteVector(capture));
    CZorvikDoc doc(app);
    const QString path = m_dir.filePath(QString("saved%1.dmp").arg(size));
    doc.OnSaveDocument(path.toStdString());
    QCOMPARE(ReadFile(path), prefix + capture);
    // A successful save also gives the document its path and, from the last part of it, its title.
    QCOMPARE(doc.GetPathName(), path.toStdString());
    QCOMPARE(doc.GetTitle(), QString("saved%1.dmp").arg(size).toStdString());
    QVERIFY(!doc.IsModified());

    // These bytes are no print-out: only the classic picture, which reads
    // every file as PCL, opens them.
    CZorvikApp reader;
    TestSupport::ChangeSettings(reader, [](AppSettings& s) { s.m_bClassicPicture = true; });
    CZorvikDoc reopened(reader);
    reopened.OnOpenDocument(path.toStdString());
    // The prefix is now part of the buffer, so the decoded count grows by 2 or 6: the one-byte
    // dump gives 3 and the 70000-byte dump 70006. Even the empty dump reopens as two bytes, not as
    // an empty file.
    QCOMPARE(reader.Capture(), ByteVector(prefix + capture));
    QCOMPARE(reader.Decoded(), static_cast<int32_t>(prefix.size() + size));
}

void TestZorvikDoc::printerStreamOpensAsItsBytes_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<uint32_t>("rows");
    QTest::addColumn<int32_t>("width");
    // 72 bytes of 8 pixels give the width of 576.
    QTest::newRow("made-up, 3 rows of 72") << PresentFixture::MakeStream(3, 72) << 3u << 576;
    QTest::newRow("hp8563e sample") << TestSupport::ReadSample("hp8563e_print.pcl") << 338u << 640;
}

void TestZorvikDoc::printerStreamOpensAsItsBytes() {
    QFETCH(QByteArray, stream);
    QFETCH(uint32_t, rows);
    QFETCH(int32_t, width);
    // A sample that can't be read arrives as an empty array and skips its row; the made-up row
    // needs no sample.
    if (stream.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const QString path = m_dir.filePath("stream.pcl");
    WriteFile(path, stream);
    RecordingHost host;
    CZorvikApp app;
    // The host is attached before the capture is loaded, so the single repaint expected below
    // covers both the load and the open.
    app.SetHost(&host);
    // Three recognisable bytes, there to prove that opening a file leaves the capture buffer
    // alone.
    app.LoadCapture({1, 2, 3});
    CZorvikDoc doc(app);
    doc.OnOpenDocument(path.toStdString());
    // The file's bytes are the document's, apart from the capture buffer.
    QCOMPARE(app.DocumentBytes(), ByteVector(stream));
    QCOMPARE(app.Capture(), ByteVector(QByteArray("\x01\x02\x03")));
    QCOMPARE(app.Picture().m_nRows, rows);
    QCOMPARE(app.Picture().m_nWidth, width);
    QVERIFY(app.Picture().m_bNewPage);
    QCOMPARE(host.m_repaints, 1);
    QCOMPARE(doc.GetTitle(), std::string("stream.pcl"));
}

// A saved dump holds its count in front of the print: the language is still
// found behind it, so a saved image file or Epson print opens as itself.
void TestZorvikDoc::savedPrintOfAnyLanguageReopens() {
    // The coloured pixels run down in diagonals, wrapping every 12 columns, so a picture that
    // comes back upside down or mirrored fails. Blue alone is set, so swapped red and blue would
    // read 0xC80000 instead of 0x0000C8.
    QImage screen(40, 12, QImage::Format_RGB32);
    screen.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        screen.setPixel(x, x % 12, qRgb(0, 0, 200));
    QByteArray bmp;
    {
        // The inner block ends the buffer's life before the bytes it wrote into bmp are used.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(screen.save(&buffer, "BMP"));
    }
    CZorvikApp app;
    app.LoadCapture(ByteVector(bmp));
    CZorvikDoc doc(app);
    const QString path = m_dir.filePath("saved-bmp.dmp");
    doc.OnSaveDocument(path.toStdString());
    // A second app has no capture of its own, so the language found can only come from the
    // reopened file. The classic setting is left alone here, because that picture would read the
    // file as PCL.
    CZorvikApp reader;
    CZorvikDoc reopened(reader);
    reopened.OnOpenDocument(path.toStdString());
    // QVERIFY leaves the test on failure, which guards the dereference in the next check.
    QVERIFY(reader.CapturedLanguage());
    QCOMPARE(reader.CapturedLanguage()->name, std::string_view("bmp"));
    const DotPicture dots = reader.PictureDots();
    QCOMPARE(QSize(dots.width, dots.height), screen.size());
    for (int x = 0; x < 40; ++x)
        QCOMPARE(dots.Colour(x, x % 12), 0x0000C8u);
}

// A file the user may not read is named with the reason (the superuser may
// read every file, so there the case cannot be made).
void TestZorvikDoc::unreadableFileSaysSo() {
    if (geteuid() == 0)
        QSKIP("the superuser reads every file");
    const QString path = m_dir.filePath("locked.pcl");
    WriteFile(path, PresentFixture::MakeStream(2, 72));
    // Takes away read permission but leaves the file in place, so opening fails with a permission
    // error and not with "Cannot find this file".
    QFile::setPermissions(path, QFile::WriteOwner);
    CZorvikApp app;
    CZorvikDoc doc(app);
    QCOMPARE(ThrownText([&] { doc.OnOpenDocument(path.toStdString()); }),
             path.toStdString() + "\nYou may not read this file (permission denied).");
}

// In the classic picture an empty file leaves the capture buffer and the
// raster carries over; elsewhere it holds no print-out (see
// openErrorsLeaveEverything).
void TestZorvikDoc::emptyFileKeepsTheBuffer() {
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = true; });
    PresentFixture::Decode(app, PresentFixture::MakeStream(4, 72));
    // These are values of their own, not references; a reference would follow the app and make the
    // comparisons after the open pass whatever happened.
    const auto capture = app.Capture();
    const auto screen = app.Picture().m_Screen;
    const int32_t decoded = app.Decoded();
    const QString path = m_dir.filePath("empty.dmp");
    WriteFile(path, {});
    CZorvikDoc doc(app);
    doc.OnOpenDocument(path.toStdString());
    // The document takes the empty file's name even though the data shown is still that of the
    // earlier print.
    QCOMPARE(doc.GetPathName(), path.toStdString());
    QCOMPARE(app.Capture(), capture);
    QCOMPARE(app.Decoded(), decoded);
    QVERIFY(app.Picture().m_Screen == screen);
    QCOMPARE(app.Picture().m_nRows, 4u);
    QVERIFY(app.Picture().m_bNewPage);
}

// New keeps the capture buffer: it is what the next Save writes. The
// picture starts blank; the classic picture stays.
void TestZorvikDoc::newDocumentKeepsTheBuffer() {
    for (const bool classic : {false, true}) {
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        PresentFixture::Decode(app, PresentFixture::MakeStream(2, 72));
        const auto capture = app.Capture();
        CZorvikDoc doc(app);
        // Gives New an old name to clear; the path is never opened, so it needn't exist.
        doc.SetPathName("/somewhere/old.dmp");
        QVERIFY(doc.OnNewDocument());
        QCOMPARE(doc.GetPathName(), std::string());
        QCOMPARE(doc.GetTitle(), std::string("Untitled"));
        QCOMPARE(app.Capture(), capture);
        // Off the classic picture, rows, width, raster and the new-page flag all go back to zero;
        // in the classic one they keep the values of the 2-row print.
        QCOMPARE(app.Picture().m_nRows, classic ? 2u : 0u);
        QCOMPARE(app.Picture().m_nWidth, classic ? 576 : 0);
        // Relies on the made-up stream having a non-zero first byte in its second row.
        QCOMPARE(app.Picture().m_Screen[1][0] != 0, classic);
        QCOMPARE(app.Picture().m_bNewPage, classic);
        const QString path = m_dir.filePath("after-new.dmp");
        doc.OnSaveDocument(path.toStdString());
        // Skips the count in front of the bytes; a capture of two 72-byte rows is short enough for
        // the 2-byte form.
        QCOMPARE(ReadFile(path).mid(2), ByteArray(capture));
    }
}

// Opening a shorter dump after a longer one shows only the shorter one;
// the classic picture keeps the longer one's lower rows.
void TestZorvikDoc::openStartsAClearPicture() {
    const QString longer = m_dir.filePath("longer.pcl"), shorter = m_dir.filePath("shorter.pcl");
    // The first dump must be both longer and wider than the second, 6 rows of 80 bytes against 3
    // of 72, to leave something over below the new rows and to the right of them.
    WriteFile(longer, PresentFixture::MakeStream(6, 80));
    WriteFile(shorter, PresentFixture::MakeStream(3, 72));
    for (const bool classic : {false, true}) {
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_bClassicPicture = classic; });
        CZorvikDoc doc(app);
        doc.OnOpenDocument(longer.toStdString());
        // Taken before the second open, which overwrites the first rows of the raster.
        const auto longerScreen = app.Picture().m_Screen;
        doc.OnOpenDocument(shorter.toStdString());
        QCOMPARE(app.Picture().m_nRows, classic ? 6u : 3u);
        // The width follows the newer dump in both modes, 72 x 8 = 576, even where the classic
        // picture still counts 6 rows.
        QCOMPARE(app.Picture().m_nWidth, 576);
        CZorvikApp alone;
        // The shorter dump decoded in a fresh app gives the expected first three rows with nothing
        // carried over.
        PresentFixture::Decode(alone, PresentFixture::MakeStream(3, 72));
        for (int r = 0; r < 6; ++r) {
            using Row = std::vector<uint8_t>;
            const auto rowOf = [](const RasterStore& store, int index) {
                return Row(store[index].begin(), store[index].begin() + kScreenRowBytes);
            };
            // Row 1 must match the shorter dump in both modes. Row 4 lies below it: in the classic
            // picture it is still the longer dump's row, otherwise all zero.
            Row row = r < 3     ? rowOf(alone.Picture().m_Screen, r)
                      : classic ? rowOf(longerScreen, r)
                                : Row(kScreenRowBytes, 0);
            // Bytes 72..79 of the first rows: the longer dump's, carried
            // over in the classic picture only.
            if (r < 3 && classic)
                std::copy(longerScreen[r].begin() + 72, longerScreen[r].begin() + kScreenRowBytes,
                          row.begin() + 72);
            QVERIFY2(rowOf(app.Picture().m_Screen, r) == row, qPrintable(QString("row %1").arg(r)));
        }
    }
}

// The printed page's caption: the document's file name, else when the
// last dump began to arrive, else nothing.
void TestZorvikDoc::captionIsTheNameOrTheCaptureTime() {
    CZorvikApp app;
    CZorvikDoc doc(app);
    // With neither a name nor a capture the caption is empty.
    QCOMPARE(doc.PictureCaption(), std::string());
    const QByteArray page = PresentFixture::MakeStream(1, 72);
    // The caption holds whole seconds, so a dump arriving at 10:00:05.7 reads back as 10:00:05,
    // earlier than the moment just before it. The second taken off here keeps that from failing.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    app.AppendCapture(Span(page));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QString caption = QString::fromStdString(doc.PictureCaption());
    QVERIFY2(caption.startsWith("Captured "), qPrintable(caption));
    // "Captured " is 9 characters long; the rest is the time.
    const QDateTime when = QDateTime::fromString(caption.mid(9), "yyyy-MM-dd HH:mm:ss");
    QVERIFY2(when >= before && when <= after, qPrintable(caption));
    // A name wins over the capture time, which is still known at this point, and only its last
    // part is shown.
    doc.SetPathName("/bench/scope shot.pcl");
    QCOMPARE(doc.PictureCaption(), std::string("scope shot.pcl"));
}

void TestZorvikDoc::openErrorsLeaveEverything_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    const QString missing = m_dir.filePath("no-such.dmp");
    const QString inMissingFolder = m_dir.filePath("no-folder/x.dmp");
    QTest::newRow("missing file") << missing << QString::fromStdString(NotFoundText(missing));
    QTest::newRow("missing folder")
        << inMissingFolder << QString::fromStdString(NotFoundText(inMissingFolder));
    QTest::newRow("a folder") << m_dir.path() << m_dir.path() + "\nThis is a folder, not a file.";
    const QString loop = m_dir.filePath("loop");
    // QFile::link takes the target first: loop points to loop-back, and the next line points
    // loop-back to loop. Neither needs its target to exist when it is made.
    QFile::link(loop + "-back", loop);
    QFile::link(loop, loop + "-back");
    QTest::newRow("symlink loop") << loop << loop + "\nIts symbolic links lead round in a loop.";
    const QString text = m_dir.filePath("notes.txt");
    WriteFile(text, "Bench notes: trace 3 was taken at 10 dB/div.\n");
    QTest::newRow("no print-out") << text << text + " holds no print-out Zorvik can read.";
    const QString empty = m_dir.filePath("empty.pcl");
    WriteFile(empty, {});
    // This holds outside the classic picture, where an empty file is refused like one with no
    // print-out in it.
    QTest::newRow("empty file") << empty << empty + " holds no print-out Zorvik can read.";
}

void TestZorvikDoc::openErrorsLeaveEverything() {
    QFETCH(QString, path);
    QFETCH(QString, message);
    CZorvikApp app;
    // Gives the app a picture and a capture that a failed open could damage; the name set below
    // does the same for the path.
    PresentFixture::Decode(app, PresentFixture::MakeStream(2, 72));
    const auto capture = app.Capture();
    CZorvikDoc doc(app);
    doc.SetPathName("/old/name.dmp");
    QCOMPARE(ThrownText([&] { doc.OnOpenDocument(path.toStdString()); }), message.toStdString());
    QCOMPARE(app.Capture(), capture);
    QCOMPARE(doc.GetPathName(), std::string("/old/name.dmp"));
    // The view keeps what it showed.
    QCOMPARE(app.Picture().m_nRows, 2u);
}

// A save that fails says why by the standard text and never replaces the
// good file that was there; no temporary file is left behind.
void TestZorvikDoc::saveErrorsKeepTheOldFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup"); // "read-only", "folder", "none", "too big..."
    QTest::addColumn<QString>("message");
    // Messages are built with the shared folder's path because the folder each row really uses
    // doesn't exist yet; the test swaps the path in.
    QTest::newRow("read-only file")
        << "ro.dmp"
        << "read-only" << QString::fromStdString(ReadOnlyText(m_dir.filePath("ro.dmp")));
    QTest::newRow("a folder as target")
        << "folder.dmp"
        << "folder" << QString::fromStdString(ReadOnlyText(m_dir.filePath("folder.dmp")));
    QTest::newRow("missing folder")
        << "gone/x.dmp"
        << "none" << QString::fromStdString(NotFoundText(m_dir.filePath("gone/x.dmp")));
    QTest::newRow("write fails part way") << "big.dmp"
                                          << "too big"
                                          << "Failed to save document.";
    QTest::newRow("last write fails part way") << "small.dmp"
                                               << "too big, small"
                                               << "Failed to save document.";
}

void TestZorvikDoc::saveErrorsKeepTheOldFile() {
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // A fresh folder for each row keeps the file count at the end exact.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString expected = QString(message).replace(m_dir.path(), dir.path());
    const QByteArray good("good old dump");
    // Matches both "too big" and "too big, small"; the second differs only in the size of the
    // buffer.
    const bool tooBig = setup.startsWith("too big");
    const bool keepsOld = setup == "read-only" || tooBig;
    if (keepsOld) {
        WriteFile(path, good);
        if (setup == "read-only")
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    } else if (setup == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(name));
    }
    CZorvikApp app;
    // A small buffer fails in the last write, a large one at once.
    app.LoadCapture(std::vector<uint8_t>(setup.endsWith("small") ? 3000 : 200000, 0x5A));
    const auto capture = app.Capture();
    CZorvikDoc doc(app);
    {
        // The limit applies only inside this block. At 1000 bytes both the 3000-byte and the
        // 200000-byte capture are too long to be written whole; the other rows run without a
        // limit.
        PresentFixture::FileSizeLimit limit(tooBig ? 1000 : RLIM_INFINITY);
        QCOMPARE(ThrownText([&] { doc.OnSaveDocument(path.toStdString()); }),
                 expected.toStdString());
    }
    QCOMPARE(app.Capture(), capture);
    // A failed save must not give the document the name it was asked to save under.
    QCOMPARE(doc.GetPathName(), std::string());
    if (keepsOld)
        QCOMPARE(ReadFile(path), good);
    // Hidden files are counted so that a leftover temporary file with a leading dot is noticed.
    // Folders are not, so the row with a folder as target expects 0, while rows that began with an
    // old file expect just that one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), keepsOld ? 1 : 0);
}

// Covers errors that are hard to bring about on a real disk. The same number can read differently
// by direction: EIO on opening adds the path and the system's own text, on saving it gives the
// general sentence alone.
void TestZorvikDoc::errorTextByErrno_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<bool>("saving");
    QTest::addColumn<QString>("message");
    QTest::newRow("disk full") << ENOSPC << true << "Destination disk drive is full.";
    QTest::newRow("quota") << EDQUOT << true << "Destination disk drive is full.";
    QTest::newRow("read-only fs") << EROFS << true << QString::fromStdString(ReadOnlyText("/p"));
    QTest::newRow("access on open")
        << EACCES << false << "/p\nYou may not read this file (permission denied).";
    QTest::newRow("io error on open")
        << EIO << false << "Failed to open document.\n/p: Input/output error";
    QTest::newRow("io error saving") << EIO << true << "Failed to save document.";
    QTest::newRow("not found") << ENOENT << false << QString::fromStdString(NotFoundText("/p"));
}

void TestZorvikDoc::errorTextByErrno() {
    QFETCH(int, err);
    QFETCH(bool, saving);
    QFETCH(QString, message);
    // The path is only text for the message here; the outcome is chosen by the error number and
    // the saving flag.
    QCOMPARE(DocumentErrorText(err, saving, "/p"), message.toStdString());
}

QTEST_GUILESS_MAIN(TestZorvikDoc)
#include "test_zorvik_doc.moc"
