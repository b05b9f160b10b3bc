// The state file: checksum, Check CRC on good and bad files, the data-line
// escaping and split, the trailer and the "*.bin" rule.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "base/exception.h"
#include "core/zorvik_app.h"
#include "state/crc.h"
#include "state/state_file.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;
using TestSupport::Hex;
using TestSupport::Span;

} // namespace

// Each function with a _data twin runs once per row of it. The CheckCrc() tests go through real
// files and a CZorvikApp, the others call the state functions directly on bytes in memory.
class TestStateFile : public QObject {
    Q_OBJECT

    TestSupport::IsolatedSettings m_settings;
    // Shared by all rows and removed with the test object; rows reuse the same few file names, so
    // each writes its file afresh before loading it.
    QTemporaryDir m_dir;

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        TestSupport::WriteFile(path, bytes);
        return path;
    }

private slots:
    // The empty row pins the start value at 0 with nothing applied at the end; the row "01" then
    // gives the table's entry 1, 8005.
    void calcCrc_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("crc");
        QTest::newRow("empty") << QByteArray() << 0x0000;
        QTest::newRow("01") << Hex("01") << 0x8005;
        // Differs from CRC-16/UMTS (CADB, FEE8) from the second byte on.
        QTest::newRow("abc") << QByteArray("abc") << 0x82A6;
        QTest::newRow("123456789") << QByteArray("123456789") << 0x009E;
    }
    void calcCrc() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, crc);
        QCOMPARE(int(CalcCrc(Span(bytes).data(), std::size_t(bytes.size()))), crc);
    }

    // Samples both ends of the table. Entries combine by exclusive or, which helps when checking a
    // value by hand: entry 3 is 8005 ^ 800F = 000A, and entry 255 is entry 253 ^ entry 2, 820D ^
    // 800F = 0202.
    void crcTableEnds() {
        const uint16_t first[] = {0x0000, 0x8005, 0x800F, 0x000A, 0x801B, 0x001E, 0x0014, 0x8011};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(CrcTable[i], first[i]);
        QCOMPARE(CrcTable[253], uint16_t(0x820D));
        QCOMPARE(CrcTable[254], uint16_t(0x8207));
        QCOMPARE(CrcTable[255], uint16_t(0x0202));
    }

    // The layout the rows rely on: two bytes that are not looked at, a length with its high byte
    // first, the body, then the CRC. The length counts the body and the two CRC bytes, so "abc"
    // has 3 + 2 = 5 and the file 4 + 5 = 9 bytes.
    void checkCrc_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("worked example") << Hex("00 00 00 05 61 62 63 82 A6")
                                        << "Length: 5, File CRC: 82A6, Calculated CRC: 82A6";
        QTest::newRow("empty body")
            << Hex("00 00 00 02 00 00") << "Length: 2, File CRC: 0, Calculated CRC: 0";
        QTest::newRow("trailing bytes ignored")
            << Hex("AB CD 00 05 61 62 63 82 A6 FF FF 01")
            << "Length: 5, File CRC: 82A6, Calculated CRC: 82A6";
        // The message prints hex without leading zeros, so the stored 00 2A shows as 2A. Differing
        // sums still count as a successful check, and it is for the reader to compare them.
        QTest::newRow("mismatch shown, no error")
            << Hex("00 00 00 05 61 62 63 00 2A") << "Length: 5, File CRC: 2A, Calculated CRC: 82A6";
    }
    void checkCrc() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        CZorvikApp app;
        RecordingHost host;
        app.SetHost(&host);
        // Sixteen bytes, more than any file in the rows, so leftovers of an earlier capture would
        // show up in the comparison with the file below.
        app.LoadCapture({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const std::string path = Write("state.dat", file).toStdString();

        // Twice: the buffer is emptied before each load.
        const auto first = app.CheckCrc(path);
        // If the second load were added to the first, the buffer would hold the file twice and the
        // comparison with it would fail.
        const auto second = app.CheckCrc(path);
        QVERIFY(first && second);
        QCOMPARE(QString::fromStdString(CheckCrcMessage(*first)), message);
        QCOMPARE(CheckCrcMessage(*second), CheckCrcMessage(*first));
        QVERIFY(host.m_messages.empty()); // showing the figures is the caller's
        QCOMPARE(ByteArray(app.Capture()), file);
        QCOMPARE(host.m_repaints, 0);
        // The file's bytes now sit in the capture buffer, yet a check must neither decode them nor
        // repaint.
        QCOMPARE(app.Decoded(), 0);
    }

    // A file needs 4 bytes to hold the length field, a length of at least 2 for the CRC itself,
    // and 4 + length bytes in all.
    void checkCrcBadFile_data() {
        QTest::addColumn<QByteArray>("file"); // empty with missing: no file at all
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("3 bytes") << Hex("00 00 00") << false << "3 bytes long, too short";
        QTest::newRow("empty file") << QByteArray() << false << "0 bytes long, too short";
        // One byte short: length 6 asks for 4 + 6 = 10 bytes and the file has 9.
        QTest::newRow("length past end")
            << Hex("00 00 00 06 61 62 63 82 A6") << false << "at least 10 bytes";
        QTest::newRow("length 0") << Hex("00 00 00 00 61 62") << false << "length field is 0";
        QTest::newRow("length 1") << Hex("00 00 00 01 61 62") << false << "length field is 1";
        // The largest length, 65535 + 4 = 65539, which also shows that the sum is not cut to 16
        // bits.
        QTest::newRow("length FFFF") << Hex("00 00 FF FF 00 00") << false << "at least 65539";
        QTest::newRow("missing file") << QByteArray() << true << "cannot be opened";
    }
    void checkCrcBadFile() {
        QFETCH(QByteArray, file);
        QFETCH(bool, missing);
        QFETCH(QString, reason);
        CZorvikApp app;
        RecordingHost host;
        app.SetHost(&host);
        const std::vector<uint8_t> before = {9, 9, 9};
        app.LoadCapture(before);
        // Nothing in this class writes "absent.dat", so opening it has to fail.
        const QString path = missing ? m_dir.filePath("absent.dat") : Write("bad.dat", file);

        const auto check = app.CheckCrc(path.toStdString());
        QVERIFY2(!check, "a bad state file gives the reason");
        const QString text = QString::fromStdString(check.error());
        QVERIFY2(text.startsWith(path + ": "), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        // The reason travels only in the returned error; the host is told nothing, so the caller
        // decides how to show it.
        QVERIFY(host.m_messages.empty() && host.m_errors.empty());
        // The bytes loaded stay; a file that never opened leaves the buffer.
        QCOMPARE(ByteArray(app.Capture()), missing ? ByteArray(before) : file);
    }

    // Four bytes get an escape (1B) in front: 0A, 0D, 1B and 2B. The 0A that ends the line gets
    // none, which is how it differs from a line feed in the data.
    void escapeDataLine_data() {
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("line feed") << Hex("0A") << Hex("1B 0A 0A");
        QTest::newRow("carriage return") << Hex("0D") << Hex("1B 0D 0A");
        QTest::newRow("escape") << Hex("1B") << Hex("1B 1B 0A");
        QTest::newRow("plus") << Hex("2B") << Hex("1B 2B 0A");
        // Mostly the direct neighbours of the escaped values, such as 2A and 2C around 2B, to
        // catch a range test where single values are meant.
        QTest::newRow("others pass")
            << Hex("00 09 0B 0C 1A 1C 2A 2C 7F FF") << Hex("00 09 0B 0C 1A 1C 2A 2C 7F FF 0A");
        QTest::newRow("worked example")
            << Hex("41 0D 2B 1B 42") << Hex("41 1B 0D 1B 2B 1B 1B 42 0A");
    }
    void escapeDataLine() {
        QFETCH(QByteArray, fileBytes);
        QFETCH(QByteArray, line);
        QCOMPARE(ByteArray(EscapeDataLine(Span(fileBytes))), line);
    }

    // A line takes up to 32 file bytes, and its size here includes the closing 0A: 33 bytes make
    // lines of 32 + 1 and 1 + 1. An exact multiple leaves no empty line behind.
    void dataLineSplit_data() {
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QList<int>>("lineSizes");
        QTest::newRow("empty") << QByteArray() << QList<int>{};
        QTest::newRow("1") << QByteArray(1, 'A') << QList<int>{2};
        QTest::newRow("32") << QByteArray(32, 'A') << QList<int>{33};
        QTest::newRow("33") << QByteArray(33, 'A') << QList<int>{33, 2};
        QTest::newRow("64") << QByteArray(64, 'A') << QList<int>{33, 33};
        QTest::newRow("65") << QByteArray(65, 'A') << QList<int>{33, 33, 2};
        // The limit counts file bytes before escaping, so a line can grow to 32 * 2 + 1 = 65 bytes
        // and an escape is never parted from its byte.
        QTest::newRow("32 all escaped") << QByteArray(32, '+') << QList<int>{65};
        QTest::newRow("33 all escaped") << QByteArray(33, '\r') << QList<int>{65, 3};
    }
    void dataLineSplit() {
        QFETCH(QByteArray, fileBytes);
        QFETCH(QList<int>, lineSizes);
        const auto lines = MakeDataLines(Span(fileBytes));
        QList<int> sizes;
        QByteArray joined;
        for (const auto& line : lines) {
            sizes << int(line.size());
            QCOMPARE(line.back(), uint8_t(0x0A));
            // Only the closing 0A is dropped; the escapes stay, so the joined lines can be
            // compared with the whole input escaped as one line.
            joined += ByteArray(line).chopped(1);
        }
        QCOMPARE(sizes, lineSizes);
        // Together the lines carry every file byte, in order, escaped.
        QCOMPARE(joined, ByteArray(EscapeDataLine(Span(fileBytes))).chopped(1));
    }

    // Ten escaped pairs of carriage return and line feed, closed by a bare 0A like a data line: 10
    // * 4 + 1 = 41 bytes.
    void trailer() {
        QByteArray expected;
        for (int i = 0; i < 10; ++i)
            expected += Hex("1B 0D 1B 0A");
        expected += Hex("0A");
        QCOMPARE(expected.size(), 41);
        QCOMPARE(ByteArray(kTrailer), expected);
    }

    // The extension is what follows the last dot of the file name, and it counts as soon as it
    // contains "bin" in upper or lower case; "xbinx" therefore passes and "bni" does not.
    void binRule_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bin");
        QTest::newRow("bin") << "/tmp/state.bin" << true;
        QTest::newRow("BIN") << "STATE.BIN" << true;
        QTest::newRow("Bin") << "state.Bin" << true;
        QTest::newRow("longer extension") << "state.xbinx" << true;
        QTest::newRow("last dot counts") << "state.bin.dat" << false;
        QTest::newRow("dat") << "state.dat" << false;
        QTest::newRow("other extension") << "state.bni" << false;
        QTest::newRow("no extension") << "/tmp/statebin" << false;
        // A dot before the last slash belongs to the folder, so this file has no extension at all.
        QTest::newRow("dot in folder") << "a.bin/file" << false;
        QTest::newRow("dot in folder, dat") << "/x.bin/file.dat" << false;
    }
    void binRule() {
        QFETCH(QString, path);
        QFETCH(bool, bin);
        QCOMPARE(IsBinStateFile(path.toStdString()), bin);
    }
};

QTEST_GUILESS_MAIN(TestStateFile)
#include "test_state_file.moc"
