/*
 * Saves decoded pictures through the view save, the dump save and single encoders, then reads the
 * results back and compares them with the drawing rule in the fixture. One capture is decoded
 * before the tests run and is shared by those that need no turn; the rotation test builds its own
 * application for each angle. PDF pages are checked with poppler and SVG with QtSvg, the other
 * formats with Qt's image readers. The failure tests look at the message and also at what is left
 * in the folder, since a failed save must not leave a partial file or damage an old one.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include "present/encoder_table.h"
#include "present/image_export.h"
#include "present/mono_qimage.h"
#include "present/picture_page.h"
#include "present/raster_image.h"
#include "present_fixture.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

using PresentFixture::CheckReadBack;
using PresentFixture::FilesIn;

class TestImageExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tableOrder();
    void extensionChoosesEncoder_data();
    void extensionChoosesEncoder();
    void eachFormatReadsBack_data();
    void eachFormatReadsBack();
    void ownWritersArePixelExact_data();
    void ownWritersArePixelExact();
    void failedSavesSayWhy_data();
    void failedSavesSayWhy();
    void failedEncodeKeepsTheOldFile();
    void emptyNameIsTimestampedJpeg();
    void dumpSaveMakesTheFolder();
    void savedImagesAreTurned();
    void pdfPage_data();
    void pdfPage();
    void svgEmbedsThePicture();

private:
    // Decoded once in initTestCase and then handed to the savers as a raster. A test that needs
    // other settings must use its own application, or it would change the picture for the tests
    // after it.
    CZorvikApp m_app;
    // Shared by the tests that write "picture" and "embedded" files, so file names in it must stay
    // distinct. Tests that list a folder's content make their own.
    QTemporaryDir m_dir;
};

// Without the sample, the stream is a made-up one of 338 rows of 80 bytes, that is 640 dots
// across, so these tests run either way.
void TestImageExport::initTestCase() {
    PresentFixture::Decode(m_app, PresentFixture::PictureStream());
}

// PNG, JPEG, BMP, GIF first, then the rest alphabetically; no extension
// is declared twice, and the ones the program's texts name are there.
void TestImageExport::tableOrder() {
    const auto& table = ImageEncoders();
    QVERIFY(table.size() >= 4);
    QStringList names, exts;
    for (const ImageEncoder& encoder : table) {
        names << QString::fromStdString(encoder.name);
        for (const std::string& ext : encoder.extensions)
            exts << QString::fromStdString(ext);
    }
    QCOMPARE(names.mid(0, 4), QStringList({"PNG", "JPEG", "BMP", "GIF"}));
    // The sort compares case-sensitively, so a table entry with a lower-case name would have to
    // stand after the upper-case ones.
    QStringList rest = names.mid(4);
    QStringList sorted = rest;
    sorted.sort();
    QCOMPARE(rest, sorted);
    // removeDuplicates returns how many entries it removed. Zero means that an extension leads to
    // one encoder whatever the order of the table.
    QCOMPARE(exts.removeDuplicates(), 0);
    for (const char* ext :
         {".png", ".gif", ".jpeg", ".jpg", ".bmp", ".tif", ".tiff", ".pbm", ".pdf", ".svg"})
        QVERIFY2(exts.contains(ext), ext);
}

void TestImageExport::extensionChoosesEncoder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoder"); // empty: none
    QTest::newRow("png") << "a.png"
                         << "PNG";
    QTest::newRow("upper case") << "A.PNG"
                                << "PNG";
    QTest::newRow("mixed case jpeg") << "a.JpEg"
                                     << "JPEG";
    QTest::newRow("jpg") << "dir/a.jpg"
                         << "JPEG";
    QTest::newRow("gif in capitals") << "/x/y/S.GIF"
                                     << "GIF";
    QTest::newRow("bmp") << "a.Bmp"
                         << "BMP";
    QTest::newRow("svg") << "a.SVG"
                         << "SVG";
    QTest::newRow("last dot wins") << "a.gif.png"
                                   << "PNG";
    // The last dot belongs to the folder, so the name itself has no extension. A search for the
    // last dot that ignored the slash would go wrong here.
    QTest::newRow("dot in folder only") << "/data/shots.png/screen"
                                        << "";
    QTest::newRow("dot in folder, own ext") << "/data/v1.2/screen.bmp"
                                            << "BMP";
    QTest::newRow("no extension") << "screen"
                                  << "";
    QTest::newRow("txt") << "Screendump1.txt"
                         << "";
    // A dot with nothing after it counts as no known format.
    QTest::newRow("bare dot") << "screen."
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestImageExport::extensionChoosesEncoder() {
    QFETCH(QString, name);
    QFETCH(QString, encoder);
    const ImageEncoder* found = FindImageEncoder(name.toStdString());
    // A null pointer becomes a null QString, which compares equal to the empty text in the rows
    // that expect no encoder.
    QCOMPARE(found ? QString::fromStdString(found->name) : QString(), encoder);
}

// The rows come from the encoder table, so a new format is tested as soon as it is listed there.
// PDF is left out because it writes a page, not an image.
void TestImageExport::eachFormatReadsBack_data() {
    PresentFixture::AddRowPerExtension();
}

void TestImageExport::eachFormatReadsBack() {
    QFETCH(QString, ext);
    QFETCH(QString, encoder);
    // The upper-case extension, as in picture.PNG, takes the lookup through its case handling.
    // Including the extension also keeps the rows from overwriting each other's files.
    const QString path = m_dir.filePath("picture" + ext.toUpper());
    const auto result = SaveViewImage(m_app.Raster(), path.toStdString());
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    QCOMPARE(*result, path.toStdString());
    // A lossless format must match in every pixel. JPEG and WEBP may differ in under a fiftieth:
    // for a 640 by 338 picture, fewer than 4326 of 216320 pixels.
    CheckReadBack(m_app, path, encoder);
}

// Our own writers hold the picture exactly: GIF (giflib), PNG (zlib) and
// BMP in its two colours, PBM in black and white. Besides the screen's
// picture, a small one whose rows end inside a byte and need padding.
void TestImageExport::ownWritersArePixelExact_data() {
    // The magic column holds the first bytes the writer must produce. keepsColours is false for
    // PBM, whose format has no colour table.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    QTest::addColumn<bool>("keepsColours");
    QTest::newRow("gif") << "x.gif" << QByteArray("GIF87a") << true;
    QTest::newRow("png") << "x.png" << QByteArray("\x89PNG") << true;
    QTest::newRow("bmp") << "x.bmp" << QByteArray("BM") << true;
    QTest::newRow("pbm") << "x.pbm" << QByteArray("P4\n") << false;
}

void TestImageExport::ownWritersArePixelExact() {
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    QFETCH(bool, keepsColours);
    const ImageEncoder* encoder = FindImageEncoder(name.toStdString());
    QVERIFY(encoder);
    // A row of 37 pixels takes four full bytes and five bits of a fifth. BMP also pads rows to a
    // multiple of four bytes, so these five become eight.
    QImage odd(37, 5, QImage::Format_Mono);
    odd.setColorTable({qRgb(0xF0, 0xE0, 0xD0), qRgb(0, 0, 0)});
    // Row 0 has ink at x = 2, 7, 12 and so on, and row 1 at x = 0, 5, 10, so a shifted row or
    // column shows. The last column is all ink, so a writer that drops the partly filled byte is
    // caught.
    for (int y = 0; y < odd.height(); ++y)
        for (int x = 0; x < odd.width(); ++x)
            odd.setPixel(x, y, (x * 3 + y) % 5 == 1 || x == odd.width() - 1);
    // Both pictures use the same background as colour 0, so the palette check at the end of the
    // loop holds for either.
    for (const QImage& picture : {RenderPicture(m_app.Raster(), QColor(0xF0, 0xE0, 0xD0)), odd}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The encoder is called directly and writes to memory, so a failure here points to the
        // writer and not to the file handling around it.
        const auto written = encoder->Write(ToMonoPicture(picture), buffer);
        QVERIFY2(written, TestSupport::FailureText(written));
        QVERIFY(buffer.data().startsWith(magic));
        // The format is found from the data alone, since there is no file name to go by.
        const QImage back = QImage::fromData(buffer.data());
        QCOMPARE(back.size(), picture.size());
        // Changing the colour table detaches this copy, so picture keeps its own colours for the
        // check below.
        QImage expected = picture;
        if (!keepsColours)
            expected.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // The reader may return another pixel format or palette order than the original.
        // Converting both sides to RGB32 makes the comparison one of visible colours.
        expected = expected.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), expected);
        QCOMPARE(picture.color(0), qRgb(0xF0, 0xE0, 0xD0)); // the background given
    }
}

// The second column is a part of the message, not the whole, so the wording around it may change.
void TestImageExport::failedSavesSayWhy_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("because");
    QTest::newRow("no extension") << "screen"
                                  << "has no extension";
    QTest::newRow("txt") << "Screendump1.txt"
                         << "\".txt\"";
    QTest::newRow("dot in folder only") << "shots.png/screen"
                                        << "has no extension";
    QTest::newRow("missing folder") << "no-such-folder/a.png"
                                    << "does not exist";
    // The extension is valid here, so the save gets past the choice of encoder and has to notice
    // that the target is a folder.
    QTest::newRow("folder as name") << "folder.png"
                                    << "is a folder";
}

void TestImageExport::failedSavesSayWhy() {
    QFETCH(QString, name);
    QFETCH(QString, because);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("shots.png");
    QDir(dir.path()).mkdir("folder.png");
    const auto result = SaveViewImage(m_app.Raster(), dir.filePath(name).toStdString());
    QVERIFY(!result);
    QVERIFY2(QString::fromStdString(result.error()).contains(because),
             TestSupport::FailureText(result));
    // When the format is the problem, the message must also list extensions that would work. The
    // rows about folders are exempt.
    if (because.contains("extension") || because.contains(".txt"))
        for (const char* ext : {".png", ".gif", ".jpeg", ".jpg", ".bmp"})
            QVERIFY2(result.error().find(ext) != std::string::npos,
                     TestSupport::FailureText(result));
    // Lists files alone, hidden ones included, so the two folders made above do not count but a
    // leftover temporary file would.
    QCOMPARE(FilesIn(dir.path()), QStringList());
}

// An encoder that fails part way (here: the file may not grow) leaves
// the existing file as it was and no temporary file.
void TestImageExport::failedEncodeKeepsTheOldFile() {
    QTemporaryDir dir;
    for (const char* name : {"old.bmp", "old.gif"}) {
        const QString path = dir.filePath(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("good image");
        // Closed so that the text is on disk before the save. The same object is reopened for
        // reading afterwards.
        old.close();
        // Declared outside the block so that it outlives the size limit.
        tl::expected<std::string, std::string> result;
        {
            // The limit holds for the whole process, so the block ends it right after the save,
            // before the checks write any test output. At 64 bytes the ten-byte old file fits, but
            // the picture does not: 338 rows of 80 bytes need 27040 even at one bit per pixel.
            PresentFixture::FileSizeLimit limit(64);
            result = SaveViewImage(m_app.Raster(), path.toStdString());
        }
        QVERIFY(!result);
        QVERIFY2(!result.error().empty(), name);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("good image"));
        old.close();
    }
    // The two old files are still there and nothing has joined them, not even a hidden temporary
    // file.
    QCOMPARE(FilesIn(dir.path()), QStringList({"old.bmp", "old.gif"}));
}

void TestImageExport::emptyNameIsTimestampedJpeg() {
    QTemporaryDir dir;
    // An empty name saves into the current folder, so the test moves to a temporary one. It moves
    // back before the first check of the result, because a failed check returns at once and would
    // leave the process in a folder that is being deleted.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const auto result = SaveViewImage(m_app.Raster(), "");
    QDir::setCurrent(before);
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    const QString name = QString::fromStdString(*result);
    QVERIFY2(QRegularExpression("^Screen_\\d{14}\\.jpg$").match(name).hasMatch(), qPrintable(name));
    // The returned name is relative, so it has to be looked up in the temporary folder now that
    // the current one is restored.
    QCOMPARE(QImageReader(dir.filePath(name)).format(), QByteArray("jpeg"));
}

// The automatic save makes the missing folder, but not for a name that
// names no format (the default pattern's ".txt").
void TestImageExport::dumpSaveMakesTheFolder() {
    QTemporaryDir dir;
    // Two levels are missing, a and b, so making just the last folder would not be enough.
    const QString good = dir.filePath("a/b/Screendump7.png");
    const auto saved = SaveDumpImage(m_app.Raster(), good.toStdString());
    QVERIFY2(saved.has_value(), TestSupport::FailureText(saved));
    QVERIFY(QFile::exists(good));
    const auto txt = SaveDumpImage(m_app.Raster(), dir.filePath("c/Screendump8.txt").toStdString());
    QVERIFY(!txt);
    // The format must be settled before the folder is made, otherwise a refused save would leave
    // an empty folder behind.
    QVERIFY(!QDir(dir.filePath("c")).exists());
}

// With a turn set, "Save Image as" and the automatic save write the turned
// picture: its sides swapped for a quarter turn, every pixel in its place.
void TestImageExport::savedImagesAreTurned() {
    QTemporaryDir dir;
    for (const int rotation : {90, 180, 270}) {
        // A new application for each angle keeps the turn out of m_app, which the other tests
        // expect unturned.
        CZorvikApp app;
        TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nRotation = rotation; });
        PresentFixture::Decode(app, PresentFixture::PictureStream());
        const QSize unturned(app.Picture().m_nWidth, static_cast<int>(app.Picture().m_nRows));
        // A 640 by 338 picture becomes 338 by 640 for 90 and 270 degrees and keeps its sides for
        // 180.
        const QSize turned = rotation == 180 ? unturned : unturned.transposed();
        const QString name = QString::number(rotation);
        const QString exported = dir.filePath(name + ".png");
        const auto saved = SaveViewImage(app.Raster(), exported.toStdString());
        QVERIFY2(saved.has_value(), TestSupport::FailureText(saved));
        // The dumps folder does not exist in the first round. The dump save makes it, while the
        // view save above needs its folder to be there.
        const QString dumped = dir.filePath("dumps/" + name + ".bmp");
        const auto dump = SaveDumpImage(app.Raster(), dumped.toStdString());
        QVERIFY2(dump.has_value(), TestSupport::FailureText(dump));
        const std::pair<QString, QString> files[] = {{exported, "PNG"}, {dumped, "BMP"}};
        for (const auto& [path, encoder] : files) {
            QCOMPARE(QImage(path).size(), turned);
            // The fixture turns each file pixel back before looking it up. At 90 degrees with 338
            // rows, pixel (337, 0) of the file stands for column 0 of row 0, so a turn the wrong
            // way shows.
            CheckReadBack(app, path, encoder);
        }
    }
}

// "Save Image as" and the dump save write the printed page for ".pdf":
// the picture scaled to the printable width of the default paper, its
// caption below.
void TestImageExport::pdfPage_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("with caption") << "hp8563e_print.pcl";
    // An empty caption must leave the strip below the picture without ink and the page without
    // text.
    QTest::newRow("no caption") << "";
}

void TestImageExport::pdfPage() {
    QFETCH(QString, caption);
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.PDF");
    const auto result =
        SaveViewImage(m_app.Raster(), pdf.toStdString(), {caption.toStdString(), false});
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    // Takes the unscaled picture and works out from its proportions where it should lie on the
    // page. A picture wider than high expects a landscape page.
    PresentFixture::CheckPdfPage(pdf, RenderPicture(m_app.Raster()), caption);
}

// A raster saved as SVG is a document of the picture's size holding it as
// an embedded PNG: rendered by QtSvg at that size it is the picture pixel
// for pixel, and at three times the size each pixel's middle keeps its
// shade.
void TestImageExport::svgEmbedsThePicture() {
    const QString path = m_dir.filePath("embedded.svg");
    const auto result = SaveViewImage(m_app.Raster(), path.toStdString());
    QVERIFY2(result.has_value(), TestSupport::FailureText(result));
    const QByteArray svg = TestSupport::ReadFile(path);
    QVERIFY(svg.contains("data:image/png;base64,"));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    const QSize size = RenderPicture(m_app.Raster()).size();
    // One unit of the document is one pixel of the picture, which lets the loop below draw it at
    // exact multiples.
    QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), size));
    for (const int scale : {1, 3}) {
        QImage drawn(size * scale, QImage::Format_RGB32);
        // Starts from red instead of white, so a spot the renderer leaves undrawn does not pass
        // for paper.
        drawn.fill(Qt::red);
        {
            // The block destroys the painter, which finishes the drawing before the pixels are
            // read.
            QPainter painter(&drawn);
            renderer.render(&painter);
        }
        // Samples the middle of each enlarged pixel, because its edges may be smoothed. At scale
        // 3, column 5 is read at 5 * 3 + 1 = 16; at scale 1 the offset is 0 and each pixel is read
        // as it is.
        QImage middles(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                middles.setPixel(x, y, drawn.pixel(x * scale + scale / 2, y * scale + scale / 2));
        QCOMPARE(PresentFixture::MismatchedPixels(m_app, middles), 0);
    }
}

// Unlike the guiless variant, this makes a GUI application, which drawing text on the PDF page
// relies on.
QTEST_MAIN(TestImageExport)
#include "test_image_export.moc"
