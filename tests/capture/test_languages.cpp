// The table of printer languages: which language each kind of dump is taken
// for from its first bytes, the near misses that are not that language,
// the real print-outs, and the file lengths the image files' own structure
// gives.

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <span>

#include "capture/image_files.h"
#include "capture/languages.h"
#include "capture/pcx_reader.h"
#include "present/gif_writer.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::Bytes;
using TestSupport::Esc;
using TestSupport::Span;

// A 128-byte PCX header: 1 bit, one plane, 8 x 2 dots, run-length coded.
QByteArray PcxHeader(int version = 5, int bits = 1, int planes = 1) {
    // Fields not set here stay zero, xmin and ymin among them. The window's corners are inclusive,
    // so 7 - 0 + 1 gives 8 dots and 1 - 0 + 1 gives 2 rows.
    QByteArray h(128, '\0');
    h[0] = 0x0A;
    h[1] = char(version);
    h[2] = 1;
    h[3] = char(bits);
    h[8] = 7;  // xmax
    h[10] = 1; // ymax
    h[65] = char(planes);
    // Eight 1-bit dots fill one byte, but PCX keeps the bytes in a line even, hence 2.
    h[66] = 2; // bytes a line
    return h;
}

// An image of a few colours written in format (GIF by our own writer, the
// rest by Qt's), as a file's bytes.
QByteArray ImageFile(const char* format) {
    // Qt reads GIF but has no writer for it, so this format cannot take the QImageWriter path
    // below.
    if (QByteArray(format) == "gif") {
        PalettePicture picture{37, 11, {0xFFFFFF, 0xC80000}, std::vector<uint8_t>(37 * 11, 0), {}};
        // One dot a column, going down a row each time and back to the top after row 10: x = 12
        // sets row 1, index 1 * 37 + 12 = 49. The QImage below gets the same slanted line.
        for (int x = 0; x < 37; ++x)
            picture.indices[std::size_t((x % 11) * 37 + x)] = 1;
        const auto out = EncodePaletteGif(picture);
        return out ? QByteArray(reinterpret_cast<const char*>(out->data()), qsizetype(out->size()))
                   : QByteArray();
    }
    QImage image(37, 11, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 37; ++x)
        image.setPixel(x, x % 11, qRgb(200, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // The write fails where Qt has no plugin for the format, as can happen with TIFF. The empty
    // result then makes fileLengths skip the row instead of failing it.
    return writer.write(image) ? bytes : QByteArray();
}

// Gives a null string when no language is found. Qt holds null and empty strings equal, so the
// tables can write "" for none. The name is passed with its length, so it need not end in a zero
// byte.
QString Recognised(const QByteArray& bytes) {
    const auto found = RecogniseLanguage(Span(bytes));
    return found ? QString::fromLatin1(found->language->name.data(),
                                       qsizetype(found->language->name.size()))
                 : QString();
}

} // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name once for each row
// it added. The columns fetched must match the added ones in name and type.
class TestLanguages : public QObject {
    Q_OBJECT

private slots:
    void firstBytes_data();
    void firstBytes();
    void samples_data();
    void samples();
    void fileLengths_data();
    void fileLengths();
    void everyEntryNamedOnce();
};

void TestLanguages::firstBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("language"); // empty: none

    // Two columns of two bytes each for ESC ^. The last byte 0xF0 sets dots 9 to 12, more than a
    // 9-pin head has; in column9 it is 0x80, the 9th dot alone. The dpu-411 and 9-pin caret rows
    // below differ in their language because of this data.
    const QByteArray column16 = Bytes({0xC0, 0x00, 0xFF, 0xF0});
    const QByteArray column9 = Bytes({0xC0, 0x00, 0xFF, 0x80});
    // The length is given because the literal holds zero bytes and would otherwise stop at the
    // first: 8 bytes of signature, 4 of chunk length (13) and 4 of type make 16.
    QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "png";
    QTest::newRow("png, one byte off") << QByteArray("\x89PNG\r\n\x1b\n") << "";
    // With no length given, the literal ends at its zero byte, so these 7 bytes must be enough to
    // tell a GIF.
    QTest::newRow("gif87a") << QByteArray("GIF87a\x10\0") << "gif";
    QTest::newRow("gif89a") << QByteArray("GIF89a\x10\0") << "gif";
    QTest::newRow("gif88a is no gif") << QByteArray("GIF88a\x10\0") << "";
    // The info header's size follows the 14 bytes of file header, low byte first. "BM" alone is
    // ordinary text, so the 40 has to be there too; the next row has 41 and is refused.
    QTest::newRow("bmp") << (QByteArray("BM") + QByteArray(12, '\0') + Bytes({40, 0, 0, 0}))
                         << "bmp";
    QTest::newRow("bm with no info header size")
        << (QByteArray("BM") + QByteArray(12, '\0') + Bytes({41, 0, 0, 0})) << "";
    // The asterisk is 42, TIFF's magic number, stored in the byte order that II or MM announces.
    // The plus sign in the third row is 43.
    QTest::newRow("tiff, little-endian") << QByteArray("II*\0\x08\0\0\0", 8) << "tiff";
    QTest::newRow("tiff, big-endian") << QByteArray("MM\0*\0\0\0\x08", 8) << "tiff";
    QTest::newRow("tiff, wrong magic") << QByteArray("II+\0\x08\0\0\0", 8) << "";
    // The run 0xC4 0x00 stands for four zero bytes, which is the whole picture: 2 rows of 2 bytes.
    QTest::newRow("pcx") << PcxHeader() + Bytes({0xC4, 0x00}) << "pcx";
    QTest::newRow("pcx version 1") << PcxHeader(1) << "";
    // Instruments answer the identity query before they send the file.
    QTest::newRow("bmp after an answer")
        << (QByteArray("HP8563E,001\r\n") + "BM" + QByteArray(12, '\0') + Bytes({40, 0, 0, 0}))
        << "bmp";
    // A PCX file begins with 0x0A, the same byte as the answer's line feed. Starting at that line
    // feed would put the header's own 0x0A where the version belongs, so the search has to go one
    // byte further.
    QTest::newRow("pcx after an answer")
        << (QByteArray("TEKTRONIX,TDS 420A\r\n") + PcxHeader() + Bytes({0xC4, 0x00})) << "pcx";
    QTest::newRow("eps after an answer")
        << QByteArray("ID R3273\n%!PS-Adobe-3.0 EPSF-3.0\n") << "eps";
    // The same BMP start as above, but what precedes it is not readable text, so it does not pass
    // for an instrument's answer.
    QTest::newRow("bmp after binary bytes")
        << (Bytes({1, 2, '\n'}) + "BM" + QByteArray(12, '\0') + Bytes({40, 0, 0, 0})) << "";
    QTest::newRow("pcx of 3 bits") << PcxHeader(5, 3) << "";
    // The line feed matches PCX's first byte, but the "I" after it is no PCX version, and the plot
    // commands decide.
    QTest::newRow("line feed and text is no pcx")
        << QByteArray("\nIN;SP1;PA0,0;PD10,10;") << "hpgl";
    QTest::newRow("eps") << QByteArray("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n")
                         << "eps";
    QTest::newRow("postscript after ctrl-d") << QByteArray("\x04\r\n%!PS\n") << "eps";
    QTest::newRow("postscript after a pjl header")
        << QByteArray("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS\n") << "eps";
    // The 4 magic bytes and 26 zeros make the 30 bytes of a binary EPS header. It is recognised
    // even though no "%!" follows.
    QTest::newRow("eps with a preview")
        << (Bytes({0xC5, 0xD0, 0xD3, 0xC6}) + QByteArray(26, '\0')) << "eps";
    QTest::newRow("percent, no bang") << QByteArray("%PS-Adobe\n") << "";
    QTest::newRow("dpu-411: 16-dot columns")
        << (Esc("^") + Bytes({1, 2, 0}) + column16 + Esc("J") + Bytes({16}) + "\r") << "dpu";
    // ESC * with a mode byte is Epson's bit image as well; mode 17 makes it dpu here, while mode
    // 39 further down gives escp.
    QTest::newRow("dpu-412: mode 17")
        << (Esc("A") + Bytes({16}) + Esc("*") + Bytes({17, 2, 0}) + column16) << "dpu";
    QTest::newRow("9-pin escape caret: the 9th dot only")
        << (Esc("^") + Bytes({1, 2, 0}) + column9) << "escp";
    QTest::newRow("9-pin escape L")
        << (Esc("L") + Bytes({3, 0, 1, 2, 3}) + Esc("J") + Bytes({24})) << "escp";
    // The 27 in the ESC B tab list is a parameter with the value of ESC itself. Set-up has to be
    // stepped over by each command's own length, or a false command would start there. Mode 39 has
    // 24 dots a column, so its one column takes the three bytes 1, 2, 3.
    QTest::newRow("24-pin after set-up")
        << (Esc("@") + Esc("3") + Bytes({24}) + Esc("B") + Bytes({3, 27, 0}) + "\x0b" + Esc("*") +
            Bytes({39, 1, 0, 1, 2, 3}))
        << "escp";
    QTest::newRow("escp2 graphics mode") << (Esc("@") + Esc("(G") + Bytes({1, 0, 1})) << "escp2";
    QTest::newRow("escp2 raster") << (Esc("r") + Bytes({0}) + Esc(".") +
                                      Bytes({0, 20, 20, 1, 8, 0, 0xFF}))
                                  << "escp2";
    // The byte after ESC . is the compression. The row above has 0 there; 7 is refused although
    // the rest has the same form.
    QTest::newRow("escp2 raster with a bad compression")
        << (Esc(".") + Bytes({7, 20, 20, 1, 8, 0, 0xFF})) << "";
    QTest::newRow("pcl") << (Esc("*rA") + Esc("*b1W") + "\xff") << "pcl";
    // ESC * is also Epson's bit image; "b" is no mode of it.
    QTest::newRow("pcl row with no count") << Esc("*bW") << "pcl";
    QTest::newRow("pcl planes") << (Esc("*r-3U") + Esc("*b1V") + "\xff") << "pcl";
    // ESC E cannot settle the language, since it is valid in both; the ESC * commands after it do.
    QTest::newRow("pcl after a reset Epson takes for bold")
        << (Esc("E") + Esc("*r3F") + Esc("*t300R") + Esc("*r1A") + Esc("*b1W") + "x") << "pcl";
    // A reset and page set-up without any raster command are not enough to call it PCL.
    QTest::newRow("pcl set-up with no raster") << (Esc("E") + Esc("&l0O") + "text") << "";
    QTest::newRow("hpgl") << QByteArray("IN;SP1;PA0,0;PD100,100;PU;") << "hpgl";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("plain text") << QByteArray("Hello, instrument\r\n") << "";
    QTest::newRow("an answer to ID") << QByteArray("HP8563E,001,A.01.02\r\n") << "";
}

void TestLanguages::firstBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, language);
    QCOMPARE(Recognised(bytes), language);
}

void TestLanguages::samples_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("language");
    QTest::newRow("hp8563e") << "hp8563e_print.pcl"
                             << "pcl";
    QTest::newRow("tds420a thinkjet") << "tek_tds420a_thinkjet.pcl"
                                      << "pcl";
    QTest::newRow("tds420a laserjet") << "tek_tds420a_laserjet.pcl"
                                      << "pcl";
    QTest::newRow("r3273 mono") << "advantest_r3273_mono.pcl"
                                << "pcl";
    QTest::newRow("r3273 colour") << "advantest_r3273_color.pcl"
                                  << "pcl";
    QTest::newRow("tds420a epson 9-pin") << "tek_tds420a_epson9.esc_p"
                                         << "escp";
    QTest::newRow("r3273 epson 24-pin") << "advantest_r3273_epson24_mono.esc_p"
                                        << "escp";
    QTest::newRow("r3273 escp2 mono") << "advantest_r3273_escp2_raster_mono.esc_p_rast"
                                      << "escp2";
    QTest::newRow("r3273 escp2 colour") << "advantest_r3273_escp2_raster_colour.esc_p_rast"
                                        << "escp2";
    QTest::newRow("tds420a dpu-411") << "tek_tds420a_dpu411.prtcap"
                                     << "dpu";
    QTest::newRow("tds420a bmp") << "tek_tds420a_screen.bmp"
                                 << "bmp";
    QTest::newRow("tds420a pcx") << "tek_tds420a_screen.pcx"
                                 << "pcx";
    QTest::newRow("tds420a tiff") << "tek_tds420a_screen.tiff"
                                  << "tiff";
    QTest::newRow("tds420a eps image") << "tek_tds420a_mono_image.eps"
                                       << "eps";
    QTest::newRow("tds420a eps plot") << "tek_tds420a_colour_plot.eps"
                                      << "eps";
    QTest::newRow("r&s plot") << "rs_audio_analyzer_plot.hpgl"
                              << "hpgl";
}

void TestLanguages::samples() {
    QFETCH(QString, file);
    QFETCH(QString, language);
    // An empty result is taken to mean that the samples are not installed, so the row is skipped.
    const QByteArray bytes = TestSupport::ReadSample(file);
    if (bytes.isEmpty())
        SKIP_WITHOUT_SAMPLES();
    QCOMPARE(Recognised(bytes), language);
    // The first kilobyte is enough to tell.
    QCOMPARE(Recognised(bytes.left(1024)), language);
}

// The sample column tells fileLengths why a row's bytes may be empty: a missing sample file, or a
// format that could not be written.
void TestLanguages::fileLengths_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("sample");
    for (const char* format : {"png", "gif", "bmp", "tiff"})
        QTest::addRow("%s written", format) << ImageFile(format) << format << false;
    for (const auto& [file, language] : {std::pair{"tek_tds420a_screen.bmp", "bmp"},
                                         {"tek_tds420a_screen.pcx", "pcx"},
                                         {"tek_tds420a_screen.tiff", "tiff"},
                                         {"tek_tds420a_mono_image.eps", "eps"},
                                         {"tek_tds420a_colour_plot.eps", "eps"}})
        QTest::addRow("%s", file) << TestSupport::ReadSample(file) << language << true;
}

// Each file's own structure says it ends at its last byte; cut short, it
// has not ended; with more bytes after it, it still ends there.
void TestLanguages::fileLengths() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, language);
    QFETCH(bool, sample);
    if (bytes.isEmpty() && sample)
        SKIP_WITHOUT_SAMPLES();
    if (bytes.isEmpty())
        QSKIP("Qt has no writer for the format");
    // The span only views b's bytes, so b must outlive the call; the joined temporary passed below
    // does. A language not named here falls through to PostScriptLength, so a new image format
    // needs its own branch.
    const auto length = [&](const QByteArray& b) -> std::optional<std::size_t> {
        const std::span<const uint8_t> s = Span(b);
        if (language == "png")
            return PngLength(s);
        if (language == "gif")
            return GifLength(s);
        if (language == "bmp")
            return BmpLength(s);
        if (language == "tiff")
            return TiffLength(s);
        if (language == "pcx")
            return PcxLength(s);
        return PostScriptLength(s);
    };
    QCOMPARE(Recognised(bytes), language);
    QCOMPARE(length(bytes), std::optional<std::size_t>(std::size_t(bytes.size())));
    // The tail opens like a PCL print, which must not be counted into the file.
    QCOMPARE(length(bytes + "\x1b*rA next print"),
             std::optional<std::size_t>(std::size_t(bytes.size())));
    // With "%%EOF" and a line feed at the end, one byte less would still leave the whole marker;
    // two bytes less leave "%%EO".
    QCOMPARE(length(bytes.left(bytes.size() - 2)), std::nullopt);
}

void TestLanguages::everyEntryNamedOnce() {
    QStringList names;
    for (const PrinterLanguage& language : PrinterLanguages()) {
        const QString name =
            QString::fromLatin1(language.name.data(), qsizetype(language.name.size()));
        QVERIFY2(!names.contains(name), qPrintable(name));
        names << name;
        // The addresses are compared, so the lookup must return the table's own entry and not an
        // equal copy.
        QCOMPARE(FindPrinterLanguage(language.name), &language);
        // Holds both ways: an entry whose picture is Dots must have a decode function, and an
        // entry of another kind must have none.
        QCOMPARE(language.decode != nullptr, language.picture == PrinterLanguage::Picture::Dots);
    }
    // The loop above would pass on an empty table, so the expected names are checked here. Further
    // entries are allowed.
    for (const char* name :
         {"pcl", "hpgl", "escp", "escp2", "dpu", "bmp", "pcx", "tiff", "gif", "png", "eps"})
        QVERIFY2(names.contains(name), name);
}

// This starts a QCoreApplication without a GUI, which is enough for QImage and QImageWriter and
// lets Qt find its image plugins.
QTEST_GUILESS_MAIN(TestLanguages)
#include "test_languages.moc"
