// The row compression modes: each decoder on hand-made rows (the edges of
// its format), rows past the output's end, and every encoder's rows read
// back exactly by its decoder.

#include <QRandomGenerator>
#include <QTest>
#include <vector>

#include "capture/row_compression.h"
#include "support/bytes.h"

namespace {

using TestSupport::ByteArray;
using TestSupport::ByteVector;

// Runs one row through DecompressRow and returns just the bytes it reports as written. The buffer
// starts as 0xEE, so a byte the decoder counts but never sets shows up as 0xEE instead of passing
// for a clear one. The reported count must not exceed capacity, since first(n) requires that.
QByteArray Decompressed(int mode, const QByteArray& data, const QByteArray& seed,
                        std::size_t capacity = 1024) {
    std::vector<uint8_t> out(capacity, 0xEE);
    const std::vector<uint8_t> in = ByteVector(data), previous = ByteVector(seed);
    const std::size_t n = DecompressRow(mode, in, previous, out);
    return ByteArray(std::span(out).first(n));
}

// A row with runs and noise, as a printed picture has.
QByteArray RandomRow(QRandomGenerator& random, int length) {
    // Segments are appended until the row is long enough, then the overshoot is cut off. A length
    // of 0 draws nothing and gives an empty row.
    QByteArray row;
    while (row.size() < length) {
        // The upper bound is exclusive, so runs reach 299 bytes. That is more than one run-length
        // pair (256) or one packbits repeat (128) can hold, so the encoders have to split them.
        const int run = random.bounded(1, 300);
        // Three runs in four are certain to be clear bytes; the rest take a random value.
        const char byte = char(random.bounded(4) == 0 ? random.bounded(256) : 0);
        if (random.bounded(2))
            row += QByteArray(run, byte);
        else
            for (int i = 0; i < run; ++i)
                row += char(random.bounded(256));
    }
    return row.left(length);
}

} // namespace

// QTest calls each slot ending in _data before its namesake and then runs the namesake once for
// every row it added.
class TestRowCompression : public QObject {
    Q_OBJECT

private slots:
    void decompress_data();
    void decompress();
    void outputCapped_data();
    void outputCapped();
    void roundTrip_data();
    void roundTrip();
};

void TestRowCompression::decompress_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QByteArray>("row");

    // The seed differs from the data on purpose: raw rows must ignore it.
    QTest::newRow("raw") << 0 << QByteArray("ab\x1b\x0c") << QByteArray("xyz")
                         << QByteArray("ab\x1b\x0c");
    // The first byte of a pair is the number of copies less one: 0x02 gives three a, 0x00 gives
    // one b. The length 4 is passed because the data holds a zero byte, where the plain
    // constructor would stop. The literal is split so that the hex escape doesn't swallow the a.
    QTest::newRow("run-length pairs") << 1
                                      << QByteArray("\x02"
                                                    "a\x00"
                                                    "b",
                                                    4)
                                      << QByteArray() << QByteArray("aaab");
    // The largest count byte gives 255 + 1 copies.
    QTest::newRow("run-length 256 copies") << 1
                                           << QByteArray("\xff"
                                                         "c")
                                           << QByteArray() << QByteArray(256, 'c');
    // The y is a count with no value after it, so it adds nothing.
    QTest::newRow("run-length lone last byte") << 1
                                               << QByteArray("\x01"
                                                             "xy")
                                               << QByteArray() << QByteArray("xx");
    // A control byte up to 0x7f is followed by that many plus one literal bytes, here 0x02 and
    // three. Above 0x80 the next byte is repeated 257 minus the control byte times: 0xfe is 254,
    // so three z. 0x80 itself is skipped without taking a byte.
    QTest::newRow("packbits literal, repeat, no-op") << 2
                                                     << QByteArray("\x02"
                                                                   "abc\xfe"
                                                                   "z\x80\x00"
                                                                   "q",
                                                                   9)
                                                     << QByteArray() << QByteArray("abczzzq");
    // 257 - 129 = 128 copies.
    QTest::newRow("packbits longest repeat") << 2
                                             << QByteArray("\x81"
                                                           "r")
                                             << QByteArray() << QByteArray(128, 'r');
    // 0x05 announces six literals but two follow; those two are kept.
    QTest::newRow("packbits literal cut short") << 2
                                                << QByteArray("\x05"
                                                              "ab")
                                                << QByteArray() << QByteArray("ab");
    QTest::newRow("packbits repeat with no byte")
        << 2 << QByteArray("\xff") << QByteArray() << QByteArray();
    QTest::newRow("delta, no commands repeats the seed")
        << 3 << QByteArray() << QByteArray("abcde") << QByteArray("abcde");
    // A command byte holds the replacement count less one in its top three bits and the offset in
    // its low five. X goes to position 0, and the next offset of 1 starts at position 1, so Y
    // lands on position 2.
    QTest::newRow("delta offsets count from the last replacement")
        << 3 << QByteArray("\x00X\x01Y", 4) << QByteArray("abcde") << QByteArray("XbYde");
    // 0x41 is 010 00001 in bits: three bytes at offset 1.
    QTest::newRow("delta count 3")
        << 3 << QByteArray("\x41XYZ") << QByteArray("abcde") << QByteArray("aXYZe");
    // 0x23 means two bytes at offset 3. Position 2 lies past the seed's two bytes and has to be
    // set to zero, or the 0xEE fill would show.
    QTest::newRow("delta past the seed's end, gap clear")
        << 3
        << QByteArray("\x23"
                      "PQ")
        << QByteArray("ab") << QByteArray("ab\0PQ", 5);
    // An offset field of 31 means that another byte is added to it: 31 + 2 = 33.
    QTest::newRow("delta offset 31 plus one byte") << 3
                                                   << QByteArray("\x1f\x02"
                                                                 "Q",
                                                                 3)
                                                   << QByteArray() << QByteArray(33, '\0') + "Q";
    // An added byte of 255 calls for one more, so the chain ends at the first byte below 255.
    QTest::newRow("delta offset chained through 255")
        << 3
        << QByteArray("\x1f\xff\x01"
                      "Q",
                      4)
        << QByteArray() << QByteArray(31 + 255 + 1, '\0') + "Q";
    // The chain is still open when the data ends, so no replacement follows and the seed stands.
    QTest::newRow("delta offset cut short")
        << 3 << QByteArray("\x1f\xff") << QByteArray("ab") << QByteArray("ab");
    // 0xe0 asks for eight bytes at offset 0. The two present are used, and the rest of the seed
    // remains.
    QTest::newRow("delta replacement cut short") << 3
                                                 << QByteArray("\xe0"
                                                               "AB")
                                                 << QByteArray("abcd") << QByteArray("ABcd");
    QTest::newRow("unknown mode gives nothing")
        << 5 << QByteArray("abc") << QByteArray("x") << QByteArray();
}

void TestRowCompression::decompress() {
    QFETCH(int, mode);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, seed);
    QFETCH(QByteArray, row);
    QCOMPARE(Decompressed(mode, data, seed), row);
}

void TestRowCompression::outputCapped_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("seed");
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("raw") << 0 << QByteArray("abcdef") << QByteArray() << QByteArray("abcd");
    // Ten copies are asked for, and four fit.
    QTest::newRow("run-length") << 1
                                << QByteArray("\x09"
                                              "a")
                                << QByteArray() << QByteArray("aaaa");
    // The two literals fit; of the six copies that 0xfb (257 - 251) asks for, two do.
    QTest::newRow("packbits") << 2
                              << QByteArray("\x01"
                                            "ab\xfb"
                                            "c")
                              << QByteArray() << QByteArray("abcc");
    QTest::newRow("delta seed longer")
        << 3 << QByteArray() << QByteArray("abcdef") << QByteArray("abcd");
    // P takes position 3, the last one, and Q falls outside. R is then read as a command, 0x52,
    // whose offset of 18 points further past the end.
    QTest::newRow("delta replacement past the end") << 3
                                                    << QByteArray("\x23"
                                                                  "PQRS")
                                                    << QByteArray() << QByteArray("\0\0\0P", 4);
}

// Bytes past the output's end are dropped, whatever the mode.
void TestRowCompression::outputCapped() {
    QFETCH(int, mode);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, seed);
    QFETCH(QByteArray, row);
    QCOMPARE(Decompressed(mode, data, seed, 4), row);
}

void TestRowCompression::roundTrip_data() {
    QTest::addColumn<int>("mode");
    // Looping to kRowModeCount gives a newly added mode its round trip without a change here.
    for (int mode = 0; mode < kRowModeCount; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

// Random rows of random lengths, each sent against the previous one as its
// seed: the decoder gives each row back, a delta row shorter than its seed
// padded with clear bytes.
void TestRowCompression::roundTrip() {
    QFETCH(int, mode);
    // A fixed seed for each mode makes a failing row number reproducible.
    QRandomGenerator random(1234 + mode);
    QByteArray seed;
    for (int i = 0; i < 400; ++i) {
        // About one row in eight repeats the previous one, the case where a delta row has nothing
        // to replace. Other lengths run from 0 to 1024, the default capacity of Decompressed;
        // longer rows would be cut and fail.
        const QByteArray row =
            random.bounded(8) == 0 ? seed : RandomRow(random, random.bounded(0, 1025));
        const std::vector<uint8_t> sent = CompressRow(mode, ByteVector(row), ByteVector(seed));
        const QByteArray back = Decompressed(mode, ByteArray(sent), seed);
        QByteArray expected = row;
        // A delta row starts as a copy of its seed and cannot shorten it. With a 10-byte seed and
        // a 6-byte row, the decoder returns the 6 bytes and 4 clear ones.
        if (mode == 3 && expected.size() < seed.size())
            expected += QByteArray(seed.size() - expected.size(), '\0');
        if (back != expected)
            QFAIL(qPrintable(QString("row %1 of %2 bytes differs").arg(i).arg(row.size())));
        // The decoded row, padding included, becomes the next seed, so encoder and decoder work
        // from the same bytes. In mode 3 the seed therefore never gets shorter.
        seed = back;
    }
}

QTEST_GUILESS_MAIN(TestRowCompression)
#include "test_row_compression.moc"
