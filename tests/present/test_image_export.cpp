#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include "base/profile.h"
#include "present/encoder_table.h"
#include "present/image_export.h"
#include "present/mono_qimage.h"
#include "present/picture_page.h"
#include "present/raster_image.h"
#include "present_fixture.h"
#include "support/pdf_page.h"
#include "support/test_support.h"

namespace {

// Formats whose writers lose detail; checked for size and, roughly, for
// where the picture is dark.
bool IsLossy(const std::string& name) {
    return name == "JPEG" || name == "WEBP";
}

// The sample when present, else a made-up stream of the same shape.
QByteArray PictureStream() {
    const QByteArray sample = TestSupport::ReadSample("hp8563e_print.pcl");
    return sample.isEmpty() ? PresentFixture::MakeStream(338, 80) : sample;
}

// Page formats write the printed page, not an image; they are read back
// with poppler (pdfPage, cliDecodeWritesAPdfPage).
bool IsPage(const ImageEncoder& encoder) {
    return encoder.name == "PDF";
}

QStringList FilesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every image extension of the table, one row each, with its encoder's
// name.
void AddRowPerExtension() {
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("encoder");
    for (const ImageEncoder& encoder : ImageEncoders())
        for (const std::string& ext :
             IsPage(encoder) ? std::vector<std::string>{} : encoder.extensions)
            QTest::newRow(ext.c_str())
                << QString::fromStdString(ext) << QString::fromStdString(encoder.name);
}

void CheckReadBack(const CZorvikApp& app, const QString& path, const QString& encoder) {
    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), RenderPicture(app.Raster()).size());
    const int wrong = PresentFixture::MismatchedPixels(app, image);
    if (IsLossy(encoder.toStdString()))
        QVERIFY2(wrong < image.width() * image.height() / 50, qPrintable(QString::number(wrong)));
    else
        QCOMPARE(wrong, 0);
}

} // namespace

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
    void cliDecodeWritesEachFormat_data();
    void cliDecodeWritesEachFormat();
    void cliDecodeRefusesUnknownExtension();
    void pdfPage_data();
    void pdfPage();
    void cliDecodeWritesAPdfPage_data();
    void cliDecodeWritesAPdfPage();
    void cliDecodeClassic();

private:
    CZorvikApp m_app;
    // zorvik-cli reads the picture settings: never the user's.
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
};

void TestImageExport::initTestCase() {
    PresentFixture::Decode(m_app, PictureStream());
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
    QStringList rest = names.mid(4);
    QStringList sorted = rest;
    sorted.sort();
    QCOMPARE(rest, sorted);
    QCOMPARE(exts.removeDuplicates(), 0);
    for (const char* ext :
         {".png", ".gif", ".jpeg", ".jpg", ".bmp", ".tif", ".tiff", ".pbm", ".pdf"})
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
    QTest::newRow("last dot wins") << "a.gif.png"
                                   << "PNG";
    QTest::newRow("dot in folder only") << "/data/shots.png/screen"
                                        << "";
    QTest::newRow("dot in folder, own ext") << "/data/v1.2/screen.bmp"
                                            << "BMP";
    QTest::newRow("no extension") << "screen"
                                  << "";
    QTest::newRow("txt") << "Screendump1.txt"
                         << "";
    QTest::newRow("bare dot") << "screen."
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestImageExport::extensionChoosesEncoder() {
    QFETCH(QString, name);
    QFETCH(QString, encoder);
    const ImageEncoder* found = FindImageEncoder(name.toStdString());
    QCOMPARE(found ? QString::fromStdString(found->name) : QString(), encoder);
}

void TestImageExport::eachFormatReadsBack_data() {
    AddRowPerExtension();
}

void TestImageExport::eachFormatReadsBack() {
    QFETCH(QString, ext);
    QFETCH(QString, encoder);
    const QString path = m_dir.filePath("picture" + ext.toUpper());
    const ExportResult result = SaveViewImage(m_app.Raster(), path.toStdString());
    QVERIFY2(result.ok, result.error.c_str());
    QCOMPARE(result.path, path.toStdString());
    CheckReadBack(m_app, path, encoder);
}

// Our own writers hold the picture exactly: GIF (giflib), PNG (zlib) and
// BMP in its two colours, PBM in black and white. Besides the screen's
// picture, a small one whose rows end inside a byte and need padding.
void TestImageExport::ownWritersArePixelExact_data() {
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
    QImage odd(37, 5, QImage::Format_Mono);
    odd.setColorTable({qRgb(0xF0, 0xE0, 0xD0), qRgb(0, 0, 0)});
    for (int y = 0; y < odd.height(); ++y)
        for (int x = 0; x < odd.width(); ++x)
            odd.setPixel(x, y, (x * 3 + y) % 5 == 1 || x == odd.width() - 1);
    for (const QImage& picture : {RenderPicture(m_app.Raster(), QColor(0xF0, 0xE0, 0xD0)), odd}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        std::string error;
        QVERIFY2(encoder->Write(ToMonoPicture(picture), buffer, error), error.c_str());
        QVERIFY(buffer.data().startsWith(magic));
        const QImage back = QImage::fromData(buffer.data());
        QCOMPARE(back.size(), picture.size());
        QImage expected = picture;
        if (!keepsColours)
            expected.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        expected = expected.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32), expected);
        QCOMPARE(picture.pixel(0, 0), qRgb(0xF0, 0xE0, 0xD0));
    }
}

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
    QTest::newRow("folder as name") << "folder.png"
                                    << "is a folder";
}

void TestImageExport::failedSavesSayWhy() {
    QFETCH(QString, name);
    QFETCH(QString, because);
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("shots.png");
    QDir(dir.path()).mkdir("folder.png");
    const ExportResult result = SaveViewImage(m_app.Raster(), dir.filePath(name).toStdString());
    QVERIFY(!result.ok);
    QVERIFY2(QString::fromStdString(result.error).contains(because), result.error.c_str());
    if (because.contains("extension") || because.contains(".txt"))
        for (const char* ext : {".png", ".gif", ".jpeg", ".jpg", ".bmp"})
            QVERIFY2(result.error.find(ext) != std::string::npos, result.error.c_str());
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
        old.close();
        ExportResult result;
        {
            PresentFixture::FileSizeLimit limit(64);
            result = SaveViewImage(m_app.Raster(), path.toStdString());
        }
        QVERIFY(!result.ok);
        QVERIFY2(!result.error.empty(), name);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("good image"));
        old.close();
    }
    QCOMPARE(FilesIn(dir.path()), QStringList({"old.bmp", "old.gif"}));
}

void TestImageExport::emptyNameIsTimestampedJpeg() {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const ExportResult result = SaveViewImage(m_app.Raster(), "");
    QDir::setCurrent(before);
    QVERIFY2(result.ok, result.error.c_str());
    const QString name = QString::fromStdString(result.path);
    QVERIFY2(QRegularExpression("^Screen_\\d{14}\\.jpg$").match(name).hasMatch(), qPrintable(name));
    QCOMPARE(QImageReader(dir.filePath(name)).format(), QByteArray("jpeg"));
}

// The automatic save makes the missing folder, but not for a name that
// names no format (the default pattern's ".txt").
void TestImageExport::dumpSaveMakesTheFolder() {
    QTemporaryDir dir;
    const QString good = dir.filePath("a/b/Screendump7.png");
    const ExportResult saved = SaveDumpImage(m_app.Raster(), good.toStdString());
    QVERIFY2(saved.ok, saved.error.c_str());
    QVERIFY(QFile::exists(good));
    const ExportResult txt =
        SaveDumpImage(m_app.Raster(), dir.filePath("c/Screendump8.txt").toStdString());
    QVERIFY(!txt.ok);
    QVERIFY(!QDir(dir.filePath("c")).exists());
}

void TestImageExport::cliDecodeWritesEachFormat_data() {
    AddRowPerExtension();
}

void TestImageExport::cliDecodeWritesEachFormat() {
    QFETCH(QString, ext);
    QFETCH(QString, encoder);
    const QString cli = qEnvironmentVariable("ZORVIK_CLI");
    if (cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    const QString dump = m_dir.filePath("cli.pcl");
    if (!QFile::exists(dump)) {
        QFile file(dump);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PictureStream());
    }
    const QString out = m_dir.filePath("cli" + ext);
    QProcess process;
    process.start(cli, {"decode", dump, "-o", out});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    CheckReadBack(m_app, out, encoder);
}

void TestImageExport::cliDecodeRefusesUnknownExtension() {
    const QString cli = qEnvironmentVariable("ZORVIK_CLI");
    if (cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.pcl");
    QFile file(dump);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(PresentFixture::MakeStream(3, 72));
    file.close();
    QProcess process;
    process.start(cli, {"decode", dump, "-o", dir.filePath("out.txt")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 1);
    const QString error = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(error.contains(".txt") && error.contains(".png"), qPrintable(error));
    QCOMPARE(FilesIn(dir.path()), QStringList({"d.pcl"}));
}

namespace {

// The writer's printable area on the default paper, in dots.
QRect PdfPrintableArea(int& dpi) {
    QBuffer buffer;
    QPdfWriter writer(&buffer);
    writer.setPageSize(DefaultPaperSize());
    dpi = writer.resolution();
    return writer.pageLayout().paintRectPixels(dpi);
}

// A PDF written from the picture: one page of the default paper, the
// picture scaled across the printable area and the caption below it.
void CheckPdfPage(const QString& pdf, const QImage& picture, const QString& caption) {
    QCOMPARE(PdfPage::Pages(pdf), 1);
    const QSizeF paper = DefaultPaperSize().size(QPageSize::Point);
    const QSizeF size = PdfPage::PageSizePoints(pdf);
    QVERIFY2(std::abs(size.width() - paper.width()) < 1 &&
                 std::abs(size.height() - paper.height()) < 1,
             qPrintable(QString("%1 x %2 pt").arg(size.width()).arg(size.height())));
    QCOMPARE(PdfPage::Text(pdf), caption);
    int dpi = 0;
    const QRect printable = PdfPrintableArea(dpi);
    // The picture and its caption fill the top of the printable area.
    const int band = printable.width() * picture.height() / picture.width() + dpi;
    const QImage area =
        PdfPage::Render(pdf, dpi, QRect(printable.topLeft(), QSize(printable.width(), band)));
    QVERIFY(!area.isNull());
    PdfPage::Placement placement;
    const QString wrong = PdfPage::CheckScaledPicture(area, printable.width(), picture, &placement);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(PdfPage::InkInRows(area, placement.bottom, placement.bottom + dpi / 2),
             !caption.isEmpty());
}

} // namespace

// "Save Image as" and the dump save write the printed page for ".pdf":
// the picture scaled to the printable width of the default paper, its
// caption below; one dot per pixel puts it at the top-left unscaled.
void TestImageExport::pdfPage_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("with caption") << "hp8563e_print.pcl";
    QTest::newRow("no caption") << "";
}

void TestImageExport::pdfPage() {
    QFETCH(QString, caption);
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.PDF");
    const ExportResult result =
        SaveViewImage(m_app.Raster(), pdf.toStdString(), {caption.toStdString(), false});
    QVERIFY2(result.ok, result.error.c_str());
    CheckPdfPage(pdf, RenderPicture(m_app.Raster()), caption);
}

void TestImageExport::cliDecodeWritesAPdfPage_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QByteArray>("paperSize"); // PAPERSIZE, empty for the system's
    QTest::newRow("tds420a, system paper") << "tek_tds420a_thinkjet.pcl" << QByteArray();
    QTest::newRow("r3273, letter") << "advantest_r3273_mono.pcl" << QByteArray("letter");
    QTest::newRow("hp8563e, a5") << "hp8563e_print.pcl" << QByteArray("A5");
}

// zorvik-cli decode -o x.pdf writes the same page, captioned with the
// dump file's name, on the paper PAPERSIZE names.
void TestImageExport::cliDecodeWritesAPdfPage() {
    QFETCH(QString, sample);
    QFETCH(QByteArray, paperSize);
    const QString cli = qEnvironmentVariable("ZORVIK_CLI");
    if (cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    if (!PdfPage::ToolsThere())
        QSKIP("poppler-utils (pdfinfo, pdftoppm, pdftotext) are not installed");
    if (TestSupport::SamplesDir().isEmpty())
        QSKIP("the sample print-outs are not there");
    const QByteArray oldPaper = qgetenv("PAPERSIZE");
    const auto restore = qScopeGuard([&] { qputenv("PAPERSIZE", oldPaper); });
    qputenv("PAPERSIZE", paperSize);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("page.pdf");
    QProcess process;
    process.start(cli, {"decode", TestSupport::SamplesDir() + "/" + sample, "-o", pdf});
    const bool finished = process.waitForFinished(60000);
    QVERIFY(finished);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    CZorvikApp app;
    PresentFixture::Decode(app, TestSupport::ReadSample(sample));
    CheckPdfPage(pdf, RenderPicture(app.Raster()), sample);
}

// --classic draws the classic picture for this run; the setting stays.
void TestImageExport::cliDecodeClassic() {
    const QString cli = qEnvironmentVariable("ZORVIK_CLI");
    if (cli.isEmpty())
        QSKIP("ZORVIK_CLI is not set");
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.pcl");
    TestSupport::WriteFile(dump, PictureStream());
    for (const bool classic : {false, true}) {
        const QString out = dir.filePath(classic ? "classic.png" : "whole.png");
        QStringList args{"decode", dump, "-o", out};
        if (classic)
            args << "--classic";
        QProcess process;
        process.start(cli, args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        CZorvikApp app;
        app.m_bClassicPicture = classic;
        PresentFixture::Decode(app, PictureStream());
        const QImage image(out);
        QCOMPARE(image.size(), QSize(app.m_nWidth, int(app.m_nRows)));
        QCOMPARE(PresentFixture::MismatchedPixels(app, image), 0);
    }
    QVERIFY(!Profile::OpenSettingsStore().contains("Settings/ClassicPicture"));
}

QTEST_MAIN(TestImageExport)
#include "test_image_export.moc"
