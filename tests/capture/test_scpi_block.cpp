// The block header of a screen image an instrument answers with: the
// payload is found in complete, open and cut-short answers, and an answer
// without a header (or with a broken one) is taken as it stands.

#include <QTest>
#include <span>

#include "capture/scpi_block.h"
#include "support/bytes.h"

// Makes BlockState known to Qt's meta-type system, which addColumn and QFETCH use to store and
// check cells. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(BlockState)

namespace {

using TestSupport::Span;

// The length is given because the bytes include zeros. The CR, LF and 0x1a inside also show that a
// payload of known length isn't cut at a line end.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

} // namespace

class TestScpiBlock : public QObject {
    Q_OBJECT

private slots:
    void unwrap_data();
    void unwrap();
};

void TestScpiBlock::unwrap_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<BlockState>("state");
    QTest::addColumn<qulonglong>("length"); // announced or held
    QTest::addColumn<QByteArray>("payload");

    // The digit after the hash says how many length digits follow: 2, then 16, then 16 bytes. The
    // final line end is outside the block.
    QTest::newRow("png, line end after") << "#216" + kPng + "\n"
                                         << BlockState::Complete << 16ull << kPng;
    QTest::newRow("bmp, nine digits") << QByteArray("#9000000004BM6\x01") << BlockState::Complete
                                      << 4ull << QByteArray("BM6\x01");
    QTest::newRow("gif, one digit")
        << QByteArray("#16GIF89a") << BlockState::Complete << 6ull << QByteArray("GIF89a");
    QTest::newRow("line ends before the header")
        << QByteArray("\r\n #13GIF\n") << BlockState::Complete << 3ull << QByteArray("GIF");
    // The payload looks like a header itself; the first header decides.
    QTest::newRow("payload holds a '#'")
        << QByteArray("#14#14x") << BlockState::Complete << 4ull << QByteArray("#14x");
    QTest::newRow("empty block") << QByteArray("#10\n") << BlockState::Complete << 0ull
                                 << QByteArray();
    QTest::newRow("leading zeros")
        << QByteArray("#40003abc") << BlockState::Complete << 3ull << QByteArray("abc");
    QTest::newRow("bytes after the block kept out")
        << QByteArray("#12BMextra") << BlockState::Complete << 2ull << QByteArray("BM");

    // The length stays the announced 100 although two bytes are held.
    QTest::newRow("cut in the payload")
        << QByteArray("#3100BM") << BlockState::Incomplete << 100ull << QByteArray("BM");
    // Three length digits are promised and one is there. The payload is empty, whereas an answer
    // that is no block comes back whole.
    QTest::newRow("cut in the length")
        << QByteArray("#31") << BlockState::Incomplete << 0ull << QByteArray();
    QTest::newRow("only the hash")
        << QByteArray("#") << BlockState::Incomplete << 0ull << QByteArray();
    QTest::newRow("huge length") << QByteArray("#9999999999BM") << BlockState::Incomplete
                                 << 999999999ull << QByteArray("BM");

    // A count of 0 announces no length, so the block runs to the end of the answer. The length
    // counts all 8 bytes held, while the payload drops the closing CR LF.
    QTest::newRow("open block, CR LF")
        << QByteArray("#0GIF89a\r\n") << BlockState::Open << 8ull << QByteArray("GIF89a");
    QTest::newRow("open block, no end")
        << QByteArray("#0BM") << BlockState::Open << 2ull << QByteArray("BM");

    QTest::newRow("bare bmp") << QByteArray("BM6\x01") << BlockState::NotABlock << 0ull
                              << QByteArray("BM6\x01");
    QTest::newRow("empty") << QByteArray() << BlockState::NotABlock << 0ull << QByteArray();
    // Leading blanks are passed over in the search for a hash, but with none found the answer is
    // returned with its blanks.
    QTest::newRow("blanks only") << QByteArray(" \r\n") << BlockState::NotABlock << 0ull
                                 << QByteArray(" \r\n");
    QTest::newRow("letter for the count")
        << QByteArray("#A12") << BlockState::NotABlock << 0ull << QByteArray("#A12");
    // The bad character is a space, which a lenient number parser would skip and read 12.
    QTest::newRow("letter in the length")
        << QByteArray("#3 12abc") << BlockState::NotABlock << 0ull << QByteArray("#3 12abc");
    QTest::newRow("text answer") << QByteArray("HP8563E\r\n") << BlockState::NotABlock << 0ull
                                 << QByteArray("HP8563E\r\n");
}

void TestScpiBlock::unwrap() {
    QFETCH(QByteArray, answer);
    QFETCH(BlockState, state);
    QFETCH(qulonglong, length);
    QFETCH(QByteArray, payload);

    // Both functions get the same answer: FindScpiBlock is checked for state and length,
    // UnwrapScpiBlock for the bytes.
    const ScpiBlock block = FindScpiBlock(Span(answer));
    QCOMPARE(block.state, state);
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(static_cast<qulonglong>(block.length), length);
    const std::span<const uint8_t> got = UnwrapScpiBlock(Span(answer));
    QCOMPARE(TestSupport::ByteArray(got), payload);
}

QTEST_APPLESS_MAIN(TestScpiBlock)
#include "test_scpi_block.moc"
