// What saved pictures say of themselves: PNG text chunks read back by Qt's
// PNG reader, and a PDF's metadata read back by poppler.
#include <QDateTime>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "present/dot_image.h"
#include "present/image_export.h"
#include "present/mono_picture.h"
#include "present/png_writer.h"
#include "support/test_support.h"

namespace {

MonoPicture SmallPicture() {
    DotPicture dots = MakeMonoDots(16, 2);
    dots.Row(1)[0] = 0x80;
    return MonoFromDots(dots);
}

} // namespace

class TestPictureInfo : public QObject {
    Q_OBJECT

private slots:
    // Each entry known goes into its chunk, beyond ASCII as iTXt; control
    // characters cannot cut an entry short; nothing goes into "Comment".
    void pngTextChunks_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("identity") << "HEWLETT-PACKARD,8563E,0,1.2"
                                  << "HEWLETT-PACKARD,8563E,0,1.2";
        QTest::newRow("beyond ASCII") << "Rohde & Schwarz UPV, Ω 1.0"
                                      << "Rohde & Schwarz UPV, Ω 1.0";
        QTest::newRow("line end kept, controls blanked")
            << QString::fromLatin1("TEK/TDS 420A\r\nFV:v1\x01\x7f") << "TEK/TDS 420A\nFV:v1  ";
        QTest::newRow("none") << ""
                              << "";
    }
    void pngTextChunks() {
        QFETCH(QString, description);
        QFETCH(QString, readBack);
        const auto when = std::chrono::system_clock::from_time_t(1'800'000'000);
        const PictureInfo info{when, "GPIB address 20 on /dev/ttyUSB0", description.toStdString()};
        const auto png = EncodeMonoPng(SmallPicture(), info);
        QVERIFY2(png, TestSupport::FailureText(png));
        const QByteArray bytes(reinterpret_cast<const char*>(png->data()), qsizetype(png->size()));
        const QImage read = QImage::fromData(bytes, "png");
        QCOMPARE(read.size(), QSize(16, 2)); // the picture is whole
        QCOMPARE(read.text("Source"), QString("GPIB address 20 on /dev/ttyUSB0"));
        QCOMPARE(read.text("Description"), readBack);
        QCOMPARE(read.textKeys().contains("Description"), !readBack.isEmpty());
        QCOMPARE(
            QDateTime::fromString(read.text("Creation Time"), Qt::RFC2822Date).toSecsSinceEpoch(),
            1'800'000'000);
        QVERIFY(!read.textKeys().contains("Comment"));
    }

    // The PDF page carries the same in its XMP metadata.
    void pdfMetadata() {
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdfinfo) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("page.pdf");
        const PictureInfo info{std::chrono::system_clock::now(), "GPIB address 7 on /dev/ttyACM0",
                               "ADVANTEST,R3273"};
        const auto saved = SavePictureImage(MakeMonoDots(16, 4), path.toStdString(),
                                            PageOptions{"Captured now", false, info});
        QVERIFY2(saved, TestSupport::FailureText(saved));
        QProcess run;
        run.start(pdfinfo, {"-meta", path});
        QVERIFY(run.waitForFinished(30000));
        const QString meta = QString::fromUtf8(run.readAllStandardOutput());
        QVERIFY2(meta.contains("<dc:source>GPIB address 7 on /dev/ttyACM0</dc:source>"),
                 qPrintable(meta));
        QVERIFY2(meta.contains("ADVANTEST,R3273"), qPrintable(meta));
        QVERIFY2(meta.contains("<xmp:CreateDate>"), qPrintable(meta));
    }
};

QTEST_MAIN(TestPictureInfo)
#include "test_picture_info.moc"
