// Prints framed by their content: where a PCL print or an HP-GL plot ends,
// what stays with it, where the next one begins; the real print-outs' four
// ways of ending, alone and back to back; streams that arrive in pieces;
// and the stream framer that recognises each print's language.

#include <QTest>
#include <span>
#include <vector>

#include "capture/hpgl_framer.h"
#include "capture/pcl_framer.h"
#include "capture/stream_framer.h"
#include "support/stream_framing.h"
#include "support/test_support.h"

namespace {

using TestSupport::Framed;
using TestSupport::FrameStream;

QByteArray Esc(const char* rest) {
    return QByteArray("\x1b") + rest;
}

std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// One framer over a whole stream in pieces: the cut it gives and whether
// the print has ended.
template <class Framer> std::pair<int, bool> FrameOne(const QByteArray& stream, qsizetype piece) {
    Framer framer;
    for (qsizetype at = 0; at < stream.size(); at += piece)
        if (const auto cut = framer.Feed(Span(stream.mid(at, piece))))
            return {int(*cut), false};
    return {-1, framer.Ended()};
}

const QByteArray kRaster = Esc("*r1A") + Esc("*b2W") + "\x01\x02" + Esc("*b2W") + "\x1b\x0c";
const char* const kSamples[] = {"hp8563e_print.pcl", "tek_tds420a_thinkjet.pcl",
                                "advantest_r3273_mono.pcl", "tek_tds420a_laserjet.pcl",
                                "advantest_r3273_color.pcl"};

} // namespace

class TestPrintFraming : public QObject {
    Q_OBJECT

private slots:
    void pclPrints_data();
    void pclPrints();
    void plots_data();
    void plots();
    void realPrintsEndAlone();
    void realPrintsBackToBack();
    void streamsOfNoLanguage();
    void thePlotSampleHasNoEndMark();
};

// cut: the offset where the next print begins, -1 for none; ended: the
// print has ended (when there is no cut).
void TestPrintFraming::pclPrints_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("ended");

    const int r = int(kRaster.size());
    QTest::newRow("rows, no end yet") << kRaster << -1 << false;
    QTest::newRow("raster end") << (kRaster + Esc("*rB")) << -1 << true;
    QTest::newRow("raster end C") << (kRaster + Esc("*rC")) << -1 << true;
    QTest::newRow("form feed after rows") << (kRaster + "\x0c") << -1 << true;
    QTest::newRow("reset after rows") << (kRaster + Esc("E")) << -1 << true;
    QTest::newRow("paper moves, page length, reset stay")
        << (kRaster + Esc("*rB") + Esc("E") + "\r\n\x0c" + Esc("&l6D") + Esc("&l0o1E") + "\n") << -1
        << true;
    QTest::newRow("a second raster end stays") << (kRaster + Esc("*rB") + Esc("*rC")) << -1 << true;
    QTest::newRow("reset after paper moves, nothing after: stays")
        << (kRaster + Esc("*rB") + "\r\n" + Esc("E")) << -1 << true;
    QTest::newRow("reset after paper moves opens the next print")
        << (kRaster + Esc("*rB") + "\r\n" + Esc("E") + "\r\n" + Esc("*r3F")) << r + 4 + 2 << false;
    QTest::newRow("reset right after the mark stays, set-up opens the next")
        << (kRaster + Esc("*rB") + Esc("E") + Esc("*t300R")) << r + 4 + 2 << false;
    QTest::newRow("page set-up after a reset that stays opens the next")
        << (kRaster + Esc("*rB") + Esc("E") + Esc("&l0O") + "\r\n" + Esc("*t300R")) << r + 4 + 2
        << false;
    QTest::newRow("page set-up after a reset that stays, nothing after")
        << (kRaster + Esc("*rB") + Esc("E") + Esc("&l0O") + "\r\n") << -1 << true;
    QTest::newRow("text after the end begins the next")
        << (kRaster + Esc("*rB") + "\r\nHP8563E") << r + 4 + 2 << false;
    QTest::newRow("rows after the end begin the next")
        << (kRaster + "\x0c" + kRaster) << r + 1 << false;
    QTest::newRow("a broken sequence after the end begins the next")
        << (kRaster + Esc("*rB") + "\n" + Esc("*b2!")) << r + 4 + 1 << false;
    QTest::newRow("end marks before any raster are none")
        << (Esc("E") + Esc("*rC") + "\x0c" + Esc("*r3F") + kRaster) << -1 << false;
    QTest::newRow("an answer before the print is no print's end")
        << (QByteArray("HP8563E,1\r\n\x0c") + kRaster) << -1 << false;
    QTest::newRow("data bytes that look like an end")
        << (kRaster + Esc("*b6W") + Esc("*rB") + "\x0c" + "\x1b" + "E") << -1 << false;
}

void TestPrintFraming::pclPrints() {
    QFETCH(QByteArray, stream);
    QFETCH(int, cut);
    QFETCH(bool, ended);
    for (qsizetype piece : {stream.size(), qsizetype(1), qsizetype(3)}) {
        const auto [gotCut, gotEnded] = FrameOne<PclFramer>(stream, piece);
        QCOMPARE(gotCut, cut);
        QCOMPARE(gotEnded, ended);
    }
}

void TestPrintFraming::plots_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("ended");

    const QByteArray plot = "IN;SP1;PU0,0;PD100,100;";
    const int p = int(plot.size());
    QTest::newRow("drawing, no end") << plot << -1 << false;
    QTest::newRow("page ends it") << (plot + "PG;\r\n") << -1 << true;
    QTest::newRow("page, then the next plot") << (plot + "PG;\r\n" + plot) << p + 5 << false;
    QTest::newRow("IN after drawing begins the next")
        << (plot + "PU;SP0;\r\n" + plot) << p + 9 << false;
    QTest::newRow("lower case mnemonics") << (plot + "pg;in;") << p + 3 << false;
    QTest::newRow("IN and PG before drawing end nothing")
        << QByteArray("IN;DF;PG;IN;SP1;PA10,10;") << -1 << false;
    QTest::newRow("pen-up moves draw nothing")
        << QByteArray("IN;PU;PA5,5;PR1,1;PG;IN;") << -1 << false;
    QTest::newRow("a label draws; its text ends nothing")
        << QByteArray("IN;LBPG; IN;\x03;PG;") << -1 << true;
    QTest::newRow("a terminator set by DT")
        << QByteArray("IN;DT@;LBIN;PG;\x03IN;@PG;") << -1 << true;
    QTest::newRow("a circle draws with the pen up") << QByteArray("IN;CI50;IN;") << 8 << false;
    QTest::newRow("an answer after the page begins the next")
        << (plot + "PG;HP8563E") << p + 3 << false;
}

void TestPrintFraming::plots() {
    QFETCH(QByteArray, stream);
    QFETCH(int, cut);
    QFETCH(bool, ended);
    for (qsizetype piece : {stream.size(), qsizetype(1), qsizetype(2)}) {
        const auto [gotCut, gotEnded] = FrameOne<HpglFramer>(stream, piece);
        QCOMPARE(gotCut, cut);
        QCOMPARE(gotEnded, ended);
    }
}

// Each real print-out ends in its own way (ESC*rB ESC&l6D CR LF; ESC*rB and
// line feeds; ESC*rB ESC E; ESC*rB CR LF FF): each is found, and not before.
void TestPrintFraming::realPrintsEndAlone() {
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    for (const char* name : kSamples) {
        const QByteArray sample = TestSupport::ReadSample(name);
        QVERIFY2(!sample.isEmpty(), name);
        for (qsizetype piece : {qsizetype(0), qsizetype(509)}) {
            const Framed whole = FrameStream(sample, piece);
            QVERIFY2(whole.lengths.empty(), name);
            QVERIFY2(whole.ended && whole.holdsPrint, name);
            QCOMPARE(whole.language, QByteArray("pcl"));
        }
        QVERIFY2(!FrameStream(sample.left(sample.size() - 16)).ended, name);
    }
}

// Two prints in one stream are two prints, whichever way the first ends,
// with or without an answer or a reset opening the second.
void TestPrintFraming::realPrintsBackToBack() {
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const QByteArray openers[] = {QByteArray(), Esc("E"), QByteArray("HP8563E,1\r\n")};
    for (const char* first : kSamples) {
        const QByteArray a = TestSupport::ReadSample(first);
        for (const char* second : kSamples) {
            const QByteArray b = TestSupport::ReadSample(second);
            for (const QByteArray& opener : openers) {
                const Framed framed = FrameStream(a + opener + b, 4096);
                const QByteArray what = QByteArray(first) + " then " + second;
                // The LaserJet print opens with its orientation (ESC&l0O):
                // that stays with an ended print, unless a reset came first.
                const bool orientationStays =
                    opener.isEmpty() && !a.endsWith(Esc("E")) && b.startsWith(Esc("&l"));
                const std::size_t length = std::size_t(a.size()) + (orientationStays ? 5 : 0);
                QVERIFY2(framed.lengths == std::vector<std::size_t>{length}, what.constData());
                QVERIFY2(framed.ended, what.constData());
            }
        }
    }
    // Three in one write.
    const QByteArray hp = TestSupport::ReadSample(kSamples[0]);
    const Framed three = FrameStream(hp + hp + hp);
    QCOMPARE(three.lengths,
             (std::vector<std::size_t>{std::size_t(hp.size()), std::size_t(hp.size())}));
}

// Text alone, such as an instrument's answer, is no print: nothing is cut,
// nothing ends, and no language is found; the quiet time ends it.
void TestPrintFraming::streamsOfNoLanguage() {
    for (qsizetype piece : {qsizetype(0), qsizetype(1)}) {
        const Framed answer = FrameStream("HP8563E,1\r\n", piece);
        QVERIFY(answer.lengths.empty());
        QVERIFY(!answer.ended && !answer.holdsPrint);
        QCOMPARE(answer.language, QByteArray());
    }
    // A long stream in no language is read a bounded number of times and
    // a print that follows it is no longer looked for.
    const QByteArray noise(int(StreamFramer::kRecogniseLimit) * 2, 'x');
    const Framed framed = FrameStream(noise + kRaster + Esc("*rB") + kRaster, 1000);
    QVERIFY(framed.lengths.empty());
    QVERIFY(!framed.ended);
    // An answer, then a plot.
    const Framed plot = FrameStream("HP8563E,1\r\nIN;SP1;PD10,10;PG;", 3);
    QCOMPARE(plot.language, QByteArray("hpgl"));
    QVERIFY(plot.ended && plot.holdsPrint);
}

// The real plot ends with no PG: the quiet time ends it, and nothing in its
// labels or instructions cuts it.
void TestPrintFraming::thePlotSampleHasNoEndMark() {
    const QByteArray plot = TestSupport::ReadSample("rs_audio_analyzer_plot.hpgl");
    if (plot.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    const Framed framed = FrameStream(plot, 100);
    QVERIFY(framed.lengths.empty());
    QVERIFY(!framed.ended && framed.holdsPrint);
    QCOMPARE(framed.language, QByteArray("hpgl"));
    // After a PG the next plot begins at its first instruction.
    const Framed two = FrameStream(plot + "PG;" + plot, 100);
    QCOMPARE(two.lengths, std::vector<std::size_t>{std::size_t(plot.size() + 3)});
}

QTEST_APPLESS_MAIN(TestPrintFraming)
#include "test_print_framing.moc"
