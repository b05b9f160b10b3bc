// What saved pictures say of themselves: PNG text chunks read back by Qt's
// PNG reader, and a PDF's metadata read back by poppler.
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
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

    // The PDF page carries the same in its XMP metadata and in its document
    // information, where pdfinfo and a viewer's Properties look: the
    // capture time as its creation date, text beyond ASCII and PDF's own
    // delimiters read back as they were.
    void pdfMetadata_data() {
        QTest::addColumn<QString>("description");
        QTest::newRow("identity") << "ADVANTEST,R3273";
        QTest::newRow("delimiters") << "HP (8563E) \\ rev 1";
        QTest::newRow("beyond ASCII") << "Rohde & Schwarz UPV, Ω 1.0";
    }
    void pdfMetadata() {
        QFETCH(QString, description);
        const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
        if (pdfinfo.isEmpty())
            QSKIP("poppler-utils (pdfinfo) is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath("page.pdf");
        const auto when = std::chrono::system_clock::from_time_t(1'800'000'000);
        const PictureInfo info{when, "GPIB address 7 on /dev/ttyACM0", description.toStdString()};
        const auto saved = SavePictureImage(MakeMonoDots(16, 4), path.toStdString(),
                                            PageOptions{"Captured now", false, info});
        QVERIFY2(saved, TestSupport::FailureText(saved));
        // pdfinfo's output; its complaints (a damaged cross-reference
        // table, say) fail the test.
        const auto pdfInfo = [&](const QStringList& options) {
            QProcess run;
            run.start(pdfinfo, options + QStringList{path});
            if (!run.waitForFinished(30000))
                return QString("pdfinfo did not finish");
            const QString complaints = QString::fromUtf8(run.readAllStandardError());
            return run.exitCode() == 0 && complaints.isEmpty()
                       ? QString::fromUtf8(run.readAllStandardOutput())
                       : "pdfinfo: " + complaints;
        };
        const QString meta = pdfInfo({"-meta"});
        QVERIFY2(meta.contains("<dc:source>GPIB address 7 on /dev/ttyACM0</dc:source>"),
                 qPrintable(meta));
        QVERIFY2(meta.contains(description.toHtmlEscaped()), qPrintable(meta));
        const QRegularExpressionMatch created =
            QRegularExpression("<xmp:CreateDate>([^<]+)</xmp:CreateDate>").match(meta);
        QVERIFY2(created.hasMatch(), qPrintable(meta));
        QCOMPARE(QDateTime::fromString(created.captured(1), Qt::ISODate).toSecsSinceEpoch(),
                 1'800'000'000);

        // The document information, one "Key: text" line each.
        QMap<QString, QString> entries;
        for (const QString& line : pdfInfo({"-custom", "-isodates", "-enc", "UTF-8"}).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                entries[line.left(colon)] = line.mid(colon + 1).trimmed();
        }
        QCOMPARE(entries.value("Title"), QString("Captured now"));
        QCOMPARE(entries.value("Creator"), QString("Zorvik"));
        QCOMPARE(entries.value("Source"), QString("GPIB address 7 on /dev/ttyACM0"));
        QCOMPARE(entries.value("Description"), description);
        QCOMPARE(entries.value("Subject"), description + " at GPIB address 7 on /dev/ttyACM0");
        QCOMPARE(
            QDateTime::fromString(entries.value("CreationDate"), Qt::ISODate).toSecsSinceEpoch(),
            1'800'000'000);
        QVERIFY(pdfInfo({}).contains(QRegularExpression("\\nPages: +1\\n")));
    }
};

QTEST_MAIN(TestPictureInfo)
#include "test_picture_info.moc"
