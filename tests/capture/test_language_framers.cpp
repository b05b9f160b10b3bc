// Where a print ends in each language beside PCL and HP-GL, by what its own
// stream says: the image files by their structure, PostScript by its
// "%%EOF" line, the Epson family by its form feeds, resets and feeds. Each
// real print-out ends at its last byte, whole and in pieces; two back to
// back are cut where the second begins; and the bytes that only look like
// an end (in graphics data, in an embedded document) end nothing.

#include <QTest>
#include <memory>
#include <vector>

#include "capture/languages.h"
#include "capture/print_framer.h"
#include "capture/stream_framer.h"
#include "support/bytes.h"
#include "support/stream_framing.h"
#include "support/test_support.h"

namespace {

using TestSupport::Framed;
using TestSupport::FrameStream;

using TestSupport::Bytes;
using TestSupport::Esc;
using TestSupport::Span;

// The framer of the language named.
std::unique_ptr<PrintFramer> FramerOf(const QByteArray& language) {
    const PrinterLanguage* entry = FindPrinterLanguage(language.toStdString());
    return entry && entry->frame ? entry->frame() : nullptr;
}

// One framer over a stream in pieces of `piece` bytes: the cut it gives
// (-1 for none) and whether the print has ended.
std::pair<int, bool> FrameOne(const QByteArray& language, const QByteArray& stream,
                              qsizetype piece) {
    const std::unique_ptr<PrintFramer> framer = FramerOf(language);
    for (qsizetype at = 0; at < stream.size(); at += piece)
        if (const auto cut = framer->Feed(Span(stream.mid(at, piece))))
            return {int(*cut), false};
    return {-1, framer->Ended()};
}

struct Sample {
    const char* file;
    const char* language;
};

const Sample kSamples[] = {
    {"tek_tds420a_epson9.esc_p", "escp"},
    {"advantest_r3273_epson24_mono.esc_p", "escp"},
    {"advantest_r3273_escp2_raster_mono.esc_p_rast", "escp2"},
    {"advantest_r3273_escp2_raster_colour.esc_p_rast", "escp2"},
    {"tek_tds420a_dpu411.prtcap", "dpu"},
    {"tek_tds420a_screen.bmp", "bmp"},
    {"tek_tds420a_screen.pcx", "pcx"},
    {"tek_tds420a_screen.tiff", "tiff"},
    {"tek_tds420a_mono_image.eps", "eps"},
    {"tek_tds420a_colour_plot.eps", "eps"},
};

// The 24-pin print ends with paper fed twice, which only ends it when
// nothing follows: graphics or text after it carry on the print.
bool EndsWithFeedsOnly(const char* file) {
    return QByteArray(file) == "advantest_r3273_epson24_mono.esc_p";
}

// Bytes as a PNG, GIF, ... of the smallest kind.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk;
    const auto n = quint32(data.size());
    chunk += Bytes({int(n >> 24), int(n >> 16 & 0xFF), int(n >> 8 & 0xFF), int(n & 0xFF)});
    return chunk + type + data + QByteArray(4, '\x5A'); // CRC, not checked
}

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

// A 1-bit BMP of 8 x 2 dots: 14 + 40 bytes of header, 8 of palette, two
// rows of 4 bytes. The file header's size is wrong, as instruments write it.
QByteArray Bmp(int compression = 0, int imageBytes = 0) {
    QByteArray b = "BM" + Bytes({0x07, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0});
    b += Bytes({8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0, compression, 0, 0, 0, imageBytes, 0, 0, 0});
    b += QByteArray(16, '\0');
    b += Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) + QByteArray(8, '\x0C');
    return b;
}

// A PCX header: 8 x 2 dots, run-length coded, in `bits` bits and one plane.
QByteArray PcxHeader(int bits) {
    QByteArray h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = char(bits);
    h[8] = 7;  // xmax
    h[10] = 1; // ymax
    h[65] = 1;
    h[66] = char(bits == 8 ? 8 : 2); // bytes a line
    return h;
}

// An ESC/P 8-dot bit image of n columns (ESC L), its data all `fill`.
QByteArray BitImage(int n, char fill = '\xFF') {
    return Esc("L") + Bytes({n, 0}) + QByteArray(n, fill);
}

// An ESC/P2 raster block of one row of 16 dots, raw.
QByteArray RasterRow(char fill = '\xFF') {
    return Esc(".") + Bytes({0, 20, 20, 1, 16, 0}) + QByteArray(2, fill);
}

// A DPU-411 band: ESC ^ with n 16-dot columns.
QByteArray DpuBand(int n) {
    return Esc("^") + Bytes({1, n, 0}) + QByteArray(2 * n, '\x81');
}

} // namespace

class TestLanguageFramers : public QObject {
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void realPrintsEndAlone();
    void realPrintsBackToBack();
    void everyLanguageHasAFramer();
};

// language, stream, cut (-1: none), ended.
void TestLanguageFramers::framing_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("cut");
    QTest::addColumn<bool>("ended");

    // PNG: IEND with its CRC ends it; the letters "IEND" in a chunk's data
    // do not.
    const QByteArray png = kPngSignature + PngChunk("IHDR", QByteArray(13, '\1')) +
                           PngChunk("tEXt", "IEND IEND") + PngChunk("IEND", {});
    const int pngSize = int(png.size());
    QTest::newRow("png whole") << QByteArray("png") << png << -1 << true;
    QTest::newRow("png, IEND's CRC to come") << QByteArray("png") << png.chopped(1) << -1 << false;
    QTest::newRow("png, line feeds stay, then the next")
        << QByteArray("png") << (png + "\r\n" + png) << pngSize + 2 << false;
    QTest::newRow("png, a chunk longer than PNG allows: no end")
        << QByteArray("png")
        << (kPngSignature + Bytes({0x80, 0, 0, 0}) + "IDAT" + PngChunk("IEND", {})) << -1 << false;

    // GIF: the trailer ends it; a 0x3B inside an image's sub-blocks does not.
    const QByteArray gif = "GIF89a" + Bytes({2, 0, 2, 0, 0x80, 0, 0}) + QByteArray(6, '\0') +
                           Bytes({0x21, 0xF9, 4, 0x3B, 0x3B, 0, 0, 0}) +
                           Bytes({0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x3B, 0x3B, 0}) +
                           Bytes({0x3B});
    QTest::newRow("gif whole") << QByteArray("gif") << gif << -1 << true;
    QTest::newRow("gif, trailer to come") << QByteArray("gif") << gif.chopped(1) << -1 << false;
    QTest::newRow("gif, then an answer")
        << QByteArray("gif") << (gif + QByteArray("\0\0OK", 4)) << int(gif.size()) + 2 << false;
    QTest::newRow("gif, a block no GIF has: no end")
        << QByteArray("gif") << (gif.left(13 + 6) + Bytes({0x99, 0x3B})) << -1 << false;

    // BMP: the pixels the info header gives, whatever the file header says.
    QTest::newRow("bmp whole") << QByteArray("bmp") << Bmp() << -1 << true;
    QTest::newRow("bmp, a row short") << QByteArray("bmp") << Bmp().chopped(4) << -1 << false;
    QTest::newRow("bmp, then the next") << QByteArray("bmp") << (Bmp() + Bmp()) << 70 << false;
    QTest::newRow("bmp, run-length with its size")
        << QByteArray("bmp") << (Bmp(1, 4).left(62) + Bytes({0, 1, 0, 1})) << -1 << true;
    QTest::newRow("bmp, run-length without its size: no end")
        << QByteArray("bmp") << (Bmp(1, 0).left(62) + Bytes({0, 1, 0, 1}) + "x") << -1 << false;

    // PCX: the rows the header gives, a run going on past a row's end.
    const QByteArray pcx = PcxHeader(1) + Bytes({0xC3, 0xAA, 0x55});
    QTest::newRow("pcx whole") << QByteArray("pcx") << pcx << -1 << true;
    QTest::newRow("pcx, a byte short") << QByteArray("pcx") << pcx.chopped(1) << -1 << false;
    QTest::newRow("pcx, then an answer") << QByteArray("pcx") << (pcx + "\r\nOK") << 133 << false;
    const QByteArray pcx256 = PcxHeader(8) + Bytes({0xD0, 0x0C});
    QTest::newRow("pcx 256 colours, no palette: ended, then the next")
        << QByteArray("pcx") << (pcx256 + Esc("@")) << 130 << false;
    QTest::newRow("pcx 256 colours, rows only: ended") << QByteArray("pcx") << pcx256 << -1 << true;
    QTest::newRow("pcx 256 colours with its palette")
        << QByteArray("pcx") << (pcx256 + '\x0C' + QByteArray(768, 'x') + "x") << 130 + 769
        << false;
    QTest::newRow("pcx 256 colours, palette cut short")
        << QByteArray("pcx") << (pcx256 + '\x0C' + QByteArray(700, 'x')) << -1 << false;

    // PostScript.
    const QByteArray ps = "%!PS-Adobe-3.0\r/x 1 def\r%%EOF\r";
    const int psSize = int(ps.size());
    QTest::newRow("ps whole") << QByteArray("eps") << ps << -1 << true;
    QTest::newRow("ps, %%EOF with its line to end")
        << QByteArray("eps") << ps.chopped(1) << -1 << true;
    QTest::newRow("ps, a line that only begins %%EOF")
        << QByteArray("eps") << (ps.chopped(1) + "X\n") << -1 << false;
    QTest::newRow("ps, Ctrl-D and line ends stay, then the next")
        << QByteArray("eps") << (ps + "\n\x04\r\n" + ps) << psSize + 4 << false;
    QTest::newRow("ps, Ctrl-D ends a job")
        << QByteArray("eps") << QByteArray("%!\nshowpage\n\x04%!") << 13 << false;
    QTest::newRow("ps, a Ctrl-D before it begins")
        << QByteArray("eps") << QByteArray("\x04%!\nshowpage\n") << -1 << false;
    QTest::newRow("ps, an embedded document's %%EOF")
        << QByteArray("eps")
        << QByteArray("%!PS\n%%BeginDocument: a.eps\n%!PS\n%%EOF\n%%EndDocument\nshowpage\n") << -1
        << false;
    const QByteArray nested = "%!PS\n%%BeginDocument: a.eps\n%%EOF\n%%EndDocument\n%%EOF\n";
    QTest::newRow("ps, the outer %%EOF after an embedded one")
        << QByteArray("eps") << (nested + "next") << int(nested.size()) << false;
    QTest::newRow("ps, binary data that holds %%EOF and Ctrl-D")
        << QByteArray("eps")
        << QByteArray("%!PS\r\n%%BeginBinary: 9\r\n\r%%EOF\r\x04\r\n%%EndBinary\r\n") << -1
        << false;
    QTest::newRow("ps, data counted in lines")
        << QByteArray("eps")
        << QByteArray("%!PS\n%%BeginData: 2 Hex Lines\n%%EOF\n%%EOF\n%%EndData\n") << -1 << false;
    const QByteArray data = "%!PS\n%%BeginData: 1 Hex Lines\n%%EOF\n%%EndData\n%%EOF\n";
    QTest::newRow("ps, data counted in lines, then the end")
        << QByteArray("eps") << (data + "%!") << int(data.size()) << false;
    const QByteArray binary =
        Bytes({0xC5, 0xD0, 0xD3, 0xC6, 30, 0,  0, 0, 4, 0, 0, 0, 0, 0,    0,
               0,    0,    0,    0,    0,  34, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF}) +
        "%!\n\n" + "II";
    QTest::newRow("eps with a binary header, by its sections")
        << QByteArray("eps") << (binary + binary) << 36 << false;
    QTest::newRow("eps with a binary header, preview to come")
        << QByteArray("eps") << binary.chopped(1) << -1 << false;

    // ESC/P: a form feed after graphics ends it; in graphics data it does not.
    const QByteArray band = BitImage(4) + Esc("J") + Bytes({24}) + "\r";
    const int bandSize = int(band.size());
    QTest::newRow("escp, bands only") << QByteArray("escp") << (band + band) << -1 << false;
    QTest::newRow("escp, form feed, paper moves stay")
        << QByteArray("escp") << (band + "\x0c" + Esc("2") + "\r\n") << -1 << true;
    QTest::newRow("escp, form feeds inside graphics data")
        << QByteArray("escp") << (BitImage(4, '\x0c') + "\r" + BitImage(3, '\x0c')) << -1 << false;
    QTest::newRow("escp, form feed then the next")
        << QByteArray("escp") << (band + "\x0c\r\n" + band) << bandSize + 3 << false;
    QTest::newRow("escp, a reset after graphics begins the next")
        << QByteArray("escp") << (band + Esc("@") + Esc("3") + Bytes({24}) + band) << bandSize
        << false;
    QTest::newRow("escp, a reset after graphics, nothing after")
        << QByteArray("escp") << (band + Esc("@")) << -1 << true;
    QTest::newRow("escp, reset after the form feed's paper moves opens the next")
        << QByteArray("escp") << (band + "\x0c\r\n" + Esc("@") + band) << bandSize + 3 << false;
    QTest::newRow("escp, set-up after the form feed opens the next")
        << QByteArray("escp") << (band + "\x0c" + Esc("3") + Bytes({24}) + band) << bandSize + 1
        << false;
    QTest::newRow("escp, text after the form feed begins the next")
        << QByteArray("escp") << (band + "\x0c" + "Marker 1") << bandSize + 1 << false;
    QTest::newRow("escp, fed twice after graphics: a possible end")
        << QByteArray("escp") << (band + "\n\x0b") << -1 << true;
    QTest::newRow("escp, fed twice, then more graphics: the same print")
        << QByteArray("escp") << (band + "\n\n" + band) << -1 << false;
    QTest::newRow("escp, feeds before graphics end nothing")
        << QByteArray("escp") << (QByteArray("\x0c\n\n") + Esc("@") + band) << -1 << false;

    // ESC/P2: the closing reset; the next job's reset begins it.
    const QByteArray raster = Esc("(G") + Bytes({1, 0, 1}) + RasterRow() + "\r\n";
    const int rasterSize = int(raster.size());
    QTest::newRow("escp2, rows only") << QByteArray("escp2") << (raster + "\n\n\n") << -1 << false;
    QTest::newRow("escp2, the closing reset")
        << QByteArray("escp2") << (raster + "\n\n" + Esc("@") + "\r\n") << -1 << true;
    QTest::newRow("escp2, the next job's reset")
        << QByteArray("escp2") << (raster + Esc("@") + Esc("@") + raster) << rasterSize + 2
        << false;
    QTest::newRow("escp2, form feed, its reset, the next job")
        << QByteArray("escp2") << (raster + "\x0c" + Esc("@") + Esc("@") + raster) << rasterSize + 3
        << false;
    QTest::newRow("escp2, a reset inside run-length data")
        << QByteArray("escp2")
        << (Esc(".") + Bytes({1, 20, 20, 2, 16, 0, 0x01, 0x1B, '@', 0xFE, 0x0C}) + "\r\n") << -1
        << false;
    QTest::newRow("escp2, run-length data cut short")
        << QByteArray("escp2")
        << (Esc(".") + Bytes({1, 20, 20, 2, 16, 0, 0x01, 0x1B, '@'}) + Bytes({0x0C})) << -1
        << false;

    // DPU: the tear-off feed after the last band.
    const QByteArray dpu = DpuBand(3) + Esc("J") + Bytes({16}) + "\r";
    const int dpuSize = int(dpu.size());
    QTest::newRow("dpu, bands only") << QByteArray("dpu") << (dpu + dpu + "\r") << -1 << false;
    QTest::newRow("dpu, tear-off feed") << QByteArray("dpu") << (dpu + "\r\n\r\n") << -1 << true;
    QTest::newRow("dpu, tear-off feed, then the next")
        << QByteArray("dpu") << (dpu + "\r\n\r\n" + dpu) << dpuSize + 4 << false;
    const QByteArray dpu412 = Esc("*") + Bytes({17, 2, 0, 0x81, 0x81, 0x81, 0x81}) + "\r";
    QTest::newRow("dpu-412, a carriage return feeds one band")
        << QByteArray("dpu") << (dpu412 + dpu412) << -1 << false;
    QTest::newRow("dpu-412, fed twice")
        << QByteArray("dpu") << (dpu412 + Esc("2") + "\r\n") << -1 << true;
}

void TestLanguageFramers::framing() {
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, stream);
    QFETCH(int, cut);
    QFETCH(bool, ended);
    for (qsizetype piece : {stream.size(), qsizetype(1), qsizetype(3)}) {
        const auto [gotCut, gotEnded] = FrameOne(language, stream, piece);
        QCOMPARE(gotCut, cut);
        QCOMPARE(gotEnded, ended);
    }
}

// Each real print-out ends at its last byte, whole and in pieces, and has
// not ended with its last bytes still to come.
void TestLanguageFramers::realPrintsEndAlone() {
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    for (const Sample& sample : kSamples) {
        const QByteArray bytes = TestSupport::ReadSample(sample.file);
        QVERIFY2(!bytes.isEmpty(), sample.file);
        for (qsizetype piece : {bytes.size(), qsizetype(509), qsizetype(7)}) {
            const Framed framed = FrameStream(bytes, piece);
            QVERIFY2(framed.lengths.empty(), sample.file);
            QVERIFY2(framed.ended && framed.holdsPrint, sample.file);
            QCOMPARE(framed.language, QByteArray(sample.language));
        }
        QVERIFY2(!FrameStream(bytes.chopped(16), 4096).ended, sample.file);
    }
}

// Two real print-outs in one stream are cut where the second begins. After
// the 24-pin print, which ends only with paper feeds, a print that opens
// with a reset is cut there; one that opens with graphics or a file's
// first bytes carries on the same print.
void TestLanguageFramers::realPrintsBackToBack() {
    if (TestSupport::SamplesDir().isEmpty())
        SKIP_WITHOUT_SAMPLES();
    for (const Sample& first : kSamples) {
        const QByteArray a = TestSupport::ReadSample(first.file);
        for (const Sample& second : kSamples) {
            const QByteArray b = TestSupport::ReadSample(second.file);
            const QByteArray what = QByteArray(first.file) + " then " + second.file;
            const Framed framed = FrameStream(a + b, 4096);
            if (EndsWithFeedsOnly(first.file) && !b.startsWith(Esc("@"))) {
                QVERIFY2(framed.lengths.empty() || framed.lengths[0] > std::size_t(a.size()),
                         what.constData());
                continue;
            }
            QVERIFY2(framed.lengths == std::vector<std::size_t>{std::size_t(a.size())},
                     what.constData());
            QVERIFY2(framed.ended, what.constData());
            QVERIFY2(framed.language == second.language, what.constData());
        }
    }
}

// Every language in the table says where its prints end.
void TestLanguageFramers::everyLanguageHasAFramer() {
    for (const PrinterLanguage& language : PrinterLanguages())
        QVERIFY2(language.frame != nullptr, std::string(language.name).c_str());
}

QTEST_APPLESS_MAIN(TestLanguageFramers)
#include "test_language_framers.moc"
