// The command translator: the adapter framing (ESC, "++", line ends), the
// keyword table and its argument rules, the packets a line end builds, the
// state that carries from one Send to the next, and the limits of the line
// buffer and the packet.

#include <QTest>

#include "link/command_translator.h"
#include "support/bytes.h"

namespace {

using Mode = CommandTranslator::Mode;

// Runs each text as one Send does: a clean line buffer, then the text.
void RunSends(CommandTranslator& translator, const QByteArrayList& sends) {
    for (const QByteArray& text : sends) {
        // The same translator takes every text and only its line buffer is cleared between them,
        // so mode, address and flags carry over. A row can therefore split a keyword or an escape
        // across two texts.
        translator.ClearLineBuffer();
        translator.TranslateCommands(text.constData(), static_cast<int>(text.size()));
    }
}

QByteArray PacketOf(const CommandTranslator& translator) {
    return TestSupport::ByteArray(translator.AdapterPacket);
}

// The expected packet: the given leading bytes, zeros after them.
QByteArray Packet(const QByteArray& lead) {
    QByteArray packet = lead;
    // Filling up to the full packet size makes a comparison cover the tail too: bytes left over
    // from an earlier, longer line would show as a mismatch.
    packet.append(static_cast<qsizetype>(CommandTranslator::kPacketSize) - lead.size(), '\0');
    return packet;
}

QByteArray DataPacket(const QByteArray& data) {
    // A data packet is 0x20, a count byte, then the data: "cd" gives 20 02 63 64 and zeros. The
    // explicit length 1 keeps the literal to its single byte.
    return Packet(QByteArray("\x20", 1) + char(data.size()) + data);
}

} // namespace

// Each slot builds its own translator, so no state passes from one test or row to the next.
class TestTranslator : public QObject {
    Q_OBJECT

private slots:
    void translate_data();
    void translate();
    void longLineKeepsItsFirstBytes();
    void nothingToTranslate();
};

void TestTranslator::translate_data() {
    QTest::addColumn<QByteArrayList>("sends");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<int>("addr");
    // Bit values: auto shows as 1, eoi as 2.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("eos");
    QTest::addColumn<int>("mode");

    // An all-zero packet means that no line end has built one. A recognised keyword consumes its
    // own line end, so rows with nothing but keywords expect this.
    const QByteArray none = Packet({});
    const int plain = int(Mode::Plain), plus = int(Mode::Plus), escaped = int(Mode::Escaped);

    // The literal is split after \x1b because the hex escape would otherwise swallow the letters e
    // and f. The packet holds 11 bytes: the first ESC is dropped and lets "e" through, the doubled
    // ESC leaves one. Had ++ver not taken the LF, that LF would have built an empty packet over
    // this one.
    QTest::newRow("auto, addr, escaped data, ++ver drops blanks and takes the LF")
        << QByteArrayList{"++auto 1\r++auto 0\r++addr 20\rabcd\x1b"
                          "efg\x1b\x1bhij\r  ++ver\n"}
        << DataPacket("abcdefg\x1bhij") << 20 << 0 << 0 << plain;
    // The last header byte is 0x6C plus the address: 108 + 20 = 128, or 0x80. The five header
    // bytes cover the whole data packet of "x" (20 01 78), so only zeros follow.
    QTest::newRow("auto on: talk packet with address 20")
        << QByteArrayList{"++addr 20\r++auto 1\rx\r"} << Packet(QByteArray::fromHex("32033F5580"))
        << 20 << 1 << 0 << plain;
    // The data packet 20 06 "abcdef" is built first, then the five header bytes replace 20 06
    // "abc", which leaves "def" behind them.
    QTest::newRow("talk header written over a longer line's data packet")
        << QByteArrayList{"++auto 1\rabcdef\r"} << Packet(QByteArray::fromHex("32033F556C") + "def")
        << 0 << 1 << 0 << plain;
    // 108 + 200 = 308, and 308 - 256 = 52, or 0x34. The LF after the CR ends an empty line, which
    // also builds a talk packet while auto is on.
    QTest::newRow("talk address wraps at 8 bits")
        << QByteArrayList{"++addr 200\r++auto 1\r\n"} << Packet(QByteArray::fromHex("32033F5534"))
        << 200 << 1 << 0 << plain;
    QTest::newRow("upper-case keyword is data")
        << QByteArrayList{"++ADDR 5\r"} << DataPacket("++ADDR 5") << 0 << 0 << 0 << plain;
    // 300 - 256 = 44.
    QTest::newRow("addr 300 keeps the low 8 bits")
        << QByteArrayList{"++addr 300\r"} << none << 44 << 0 << 0 << plain;
    QTest::newRow("auto on reads 0 and clears auto")
        << QByteArrayList{"++auto 1\r++auto on\rx\r"} << DataPacket("x") << 0 << 0 << 0 << plain;
    QTest::newRow("minus sign passed over")
        << QByteArrayList{"++addr -5\r"} << none << 5 << 0 << 0 << plain;
    QTest::newRow("two blanks before the argument")
        << QByteArrayList{"++addr  7\r"} << none << 7 << 0 << 0 << plain;
    QTest::newRow("argument starting with a letter is 0")
        << QByteArrayList{"++addr 5\r++addr x9\r"} << none << 0 << 0 << 0 << plain;
    QTest::newRow("keyword without argument changes nothing")
        << QByteArrayList{"++addr 5\r++addr"} << none << 5 << 0 << 0 << plain;
    QTest::newRow("++end is data")
        << QByteArrayList{"++end\r"} << DataPacket("++end") << 0 << 0 << 0 << plain;
    QTest::newRow("++xyz is data")
        << QByteArrayList{"++xyz 1\r"} << DataPacket("++xyz 1") << 0 << 0 << 0 << plain;
    // The rest of the word, "sion", goes with the keyword and does not become data.
    QTest::newRow("prefix match: ++version is ver and drops the data before it")
        << QByteArrayList{"ab++version\rcd\r"} << DataPacket("cd") << 0 << 0 << 0 << plain;
    QTest::newRow("eoi and eos") << QByteArrayList{"++eoi 1\r++eos 3\r"} << none << 0 << 2 << 3
                                 << plain;
    QTest::newRow("eoi other than 1 clears it")
        << QByteArrayList{"++eoi 1\r++eoi 2\r"} << none << 0 << 0 << 0 << plain;
    QTest::newRow("clr and ifc change nothing")
        << QByteArrayList{"++addr 3\r++clr 1\r++ifc 1\r"} << none << 3 << 0 << 0 << plain;
    // The lone plus enters plus mode, and neither "b" nor the CR leaves it, so the CR does not
    // count as a line end.
    QTest::newRow("a single plus drops the rest: no packet, mode stays plus")
        << QByteArrayList{"a+b\r"} << none << 0 << 0 << 0 << plus;
    QTest::newRow("plus mode carries into the next Send")
        << QByteArrayList{"a+", "+addr 9\r"} << none << 9 << 0 << 0 << plain;
    // The escaped CR is data, so only the second CR ends the line. The "x" is gone because the
    // line buffer is cleared between the texts.
    QTest::newRow("escape carries into the next Send")
        << QByteArrayList{"x\x1b", "\rz\r"} << DataPacket("\rz") << 0 << 0 << 0 << plain;
    QTest::newRow("text ending in ESC leaves escaped mode")
        << QByteArrayList{"q\x1b"} << none << 0 << 0 << 0 << escaped;
    QTest::newRow("escaped plus is data")
        << QByteArrayList{"\x1b+1\r"} << DataPacket("+1") << 0 << 0 << 0 << plain;
    // The LF ends a line of its own, with count 0, and its packet replaces the one that held "ab".
    QTest::newRow("CR LF builds a second, empty packet")
        << QByteArrayList{"ab\r\n"} << DataPacket("") << 0 << 0 << 0 << plain;
    QTest::newRow("each Send starts a new line")
        << QByteArrayList{"abc", "d\r"} << DataPacket("d") << 0 << 0 << 0 << plain;
    QTest::newRow("settings live across Sends")
        << QByteArrayList{"++addr 20\r", "++auto 1\r", "x\r"}
        << Packet(QByteArray::fromHex("32033F5580")) << 20 << 1 << 0 << plain;
    // "++addr 9\r" is 9 characters, so 92 more make 101, one over the limit. The y's have no line
    // end and build no packet.
    QTest::newRow("text over 100 characters: ++ is data")
        << QByteArrayList{"++addr 9\r" + QByteArray(92, 'y')} << DataPacket("++addr 9") << 0 << 0
        << 0 << plain;
    QTest::newRow("text of exactly 100 characters still has keywords")
        << QByteArrayList{"++addr 9\r" + QByteArray(91, 'y')} << none << 9 << 0 << 0 << plain;
    // A keyword that ends its line takes no argument from the next line,
    // and the next line stays in the text.
    QTest::newRow("keyword at its line end keeps the next line")
        << QByteArrayList{"++addr 4\r++clr\rab\r"} << DataPacket("ab") << 4 << 0 << 0 << plain;
    // The search for an argument stops at the CR, so the address stays 4 and "7" becomes a line of
    // data.
    QTest::newRow("blank then line end: no argument, next line kept")
        << QByteArrayList{"++addr 4\r++addr  \r7\r"} << DataPacket("7") << 4 << 0 << 0 << plain;
    QTest::newRow("packet data capped at 98 bytes")
        << QByteArrayList{QByteArray(120, 'k') + '\r'} << DataPacket(QByteArray(98, 'k')) << 0 << 0
        << 0 << plain;
}

void TestTranslator::translate() {
    QFETCH(QByteArrayList, sends);
    QFETCH(QByteArray, packet);
    QFETCH(int, addr);
    QFETCH(int, flags);
    QFETCH(int, eos);
    QFETCH(int, mode);

    CommandTranslator translator;
    RunSends(translator, sends);
    // Only the packet left after the last text is compared; earlier ones have been overwritten by
    // then.
    QCOMPARE(PacketOf(translator).toHex(' '), packet.toHex(' '));
    QCOMPARE(int(translator.AdapterAddr), addr);
    QCOMPARE(int(translator.AdapterFlags), flags);
    QCOMPARE(int(translator.AdapterEos), eos);
    QCOMPARE(int(translator.TranslateMode), mode);
}

// A line longer than the 500-byte line buffer keeps its first 500 bytes;
// nothing is written past the buffer or the packet.
void TestTranslator::longLineKeepsItsFirstBytes() {
    // The repeating alphabet makes a shift or an overwrite visible: byte 499, the last one kept,
    // is 'F', while byte 500 would be 'G'.
    QByteArray line;
    for (int i = 0; i < 600; ++i)
        line.append(char('A' + i % 26));
    CommandTranslator translator;
    // Without a line end the text stays in LineBuffer, where it can be inspected.
    RunSends(translator, {line});
    const QByteArray kept(reinterpret_cast<const char*>(translator.LineBuffer.data()),
                          static_cast<qsizetype>(translator.LineBuffer.size()));
    QCOMPARE(kept, line.left(500));

    // Called directly, without the clearing that RunSends does: the 500 bytes still held must not
    // reach the packet.
    translator.TranslateCommands("\r", 1); // a new call: the line starts empty
    QCOMPARE(PacketOf(translator), DataPacket({}));
    // The CR arrives when the buffer is already full and must still end the line.
    RunSends(translator, {line + '\r'});
    QCOMPARE(PacketOf(translator), DataPacket(line.left(98)));
}

void TestTranslator::nothingToTranslate() {
    CommandTranslator translator;
    // In plus mode the text would complete "++addr 5" if it were read, so an unchanged address and
    // mode show that a length of zero or less reads nothing.
    translator.TranslateMode = Mode::Plus;
    QCOMPARE(translator.TranslateCommands("+addr 5\r", 0), 0);
    QCOMPARE(translator.TranslateCommands("+addr 5\r", -3), 0);
    QCOMPARE(translator.AdapterAddr, uint8_t{0});
    QCOMPARE(translator.TranslateMode, Mode::Plus);
    // Two calls must give the same object, or settings would not last from one caller to the next.
    QCOMPARE(&TheCommandTranslator(), &TheCommandTranslator());
}

QTEST_APPLESS_MAIN(TestTranslator)
#include "test_translator.moc"
