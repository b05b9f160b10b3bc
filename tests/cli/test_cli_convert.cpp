// zorvik-cli convert: many dump files, each decoded on its own into a
// fresh raster and written as DIR/<name>.<FORMAT>; one line per file in
// the order given whatever -j; failures on stderr without stopping the
// rest; no output overwritten by another input's, no input ever replaced.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "core/zorvik_app.h"
#include "present/dump_document.h"
#include "present/present_fixture.h"
#include "present/raster_image.h"
#include "support/bytes.h"
#include "support/pty_pair.h"
#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::CliRun;
using TestSupport::RunCli;

namespace {

// The picture a file gives when it is the only one decoded.
QImage PictureAlone(const QByteArray& stream, int rotation = 0) {
    CZorvikApp app;
    TestSupport::ChangeSettings(app, [&](AppSettings& s) { s.m_nRotation = rotation; });
    PresentFixture::Decode(app, stream);
    return RenderPicture(app.Raster()).convertToFormat(QImage::Format_RGB32);
}

QImage ReadBack(const QString& path) {
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestCliConvert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachFileOnItsOwn_data();
    void eachFileOnItsOwn();
    void failuresDoNotStopTheRest();
    void nothingOverwritten();
    void replacesOldOutputs();
    void turnsAndFormats();
    void progressOnATerminal();
    void refusesBadOptions_data();
    void refusesBadOptions();

private:
    TestSupport::IsolatedSettings m_settings;
    QTemporaryDir m_dir;
    QByteArray m_longer, m_shorter;
};

void TestCliConvert::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
        QSKIP("zorvik-cli is not built");
    m_longer = PresentFixture::MakeStream(6, 80);
    m_shorter = PresentFixture::MakeStream(3, 72);
}

void TestCliConvert::eachFileOnItsOwn_data() {
    QTest::addColumn<QString>("jobs");
    QTest::newRow("one at a time") << "1";
    QTest::newRow("four at once") << "4";
}

// A longer dump, a shorter one, a saved dump document and the real
// print-outs: each picture is the one its file gives alone, and the lines
// come in the order given.
void TestCliConvert::eachFileOnItsOwn() {
    QFETCH(QString, jobs);
    QTemporaryDir dir;
    QList<QPair<QString, QByteArray>> files = {{"longer.pcl", m_longer},
                                               {"shorter.pcl", m_shorter}};
    WriteDumpDocument(dir.filePath("saved.dmp").toStdString(), TestSupport::Span(m_longer));
    files.append({"saved.dmp", TestSupport::ReadFile(dir.filePath("saved.dmp"))});
    for (const char* sample : {"hp8563e_print.pcl", "tek_tds420a_thinkjet.pcl"}) {
        const QByteArray bytes = TestSupport::ReadSample(sample);
        QVERIFY2(!bytes.isEmpty() || !TestSupport::SamplesRequired(), sample);
        if (!bytes.isEmpty())
            files.append({sample, bytes});
    }
    QStringList args{"convert"};
    for (const auto& [name, bytes] : files) {
        if (!QFile::exists(dir.filePath(name)))
            TestSupport::WriteFile(dir.filePath(name), bytes);
        args << dir.filePath(name);
    }
    const QString out = dir.filePath("pictures");
    const CliRun run = RunCli(args + QStringList{"-d", out, "-j", jobs});
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(run.err, QByteArray()); // no progress line off a terminal

    QStringList expectedLines;
    for (const auto& [name, bytes] : files) {
        const QString picture = out + "/" + QFileInfo(name).completeBaseName() + ".png";
        CZorvikApp alone;
        PresentFixture::Decode(alone, bytes);
        expectedLines << QString("%1 -> %2 rows=%3 width=%4")
                             .arg(dir.filePath(name), picture)
                             .arg(alone.Picture().m_nRows)
                             .arg(alone.Picture().m_nWidth);
        QCOMPARE(ReadBack(picture), PictureAlone(bytes));
    }
    QCOMPARE(QString::fromUtf8(run.out), expectedLines.join('\n') + '\n');
}

// A missing file and a folder given as a file fail on stderr; the files
// after them are still converted, and the status is 1.
void TestCliConvert::failuresDoNotStopTheRest() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("a.pcl"), m_shorter);
    TestSupport::WriteFile(dir.filePath("c.pcl"), m_longer);
    QVERIFY(QDir(dir.path()).mkdir("b.pcl"));
    const CliRun run = RunCli({"convert", dir.filePath("a.pcl"), dir.filePath("missing.pcl"),
                               dir.filePath("b.pcl"), dir.filePath("c.pcl")});
    QCOMPARE(run.status, 1);
    const QStringList out = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out.size(), 2);
    QVERIFY(out[0].startsWith(dir.filePath("a.pcl") + " -> "));
    QVERIFY(out[1].startsWith(dir.filePath("c.pcl") + " -> "));
    const QStringList err = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(err.size(), 2);
    QVERIFY2(err[0].startsWith("zorvik-cli: " + dir.filePath("missing.pcl") + ": "),
             qPrintable(err[0]));
    QVERIFY2(err[1].startsWith("zorvik-cli: " + dir.filePath("b.pcl") + ": "), qPrintable(err[1]));
    QVERIFY(QFile::exists(dir.filePath("c.png")));
}

// Two inputs with one output name: the later one is refused and the earlier
// one's picture stays. An output that would be an input is refused too.
void TestCliConvert::nothingOverwritten() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("one") && QDir(dir.path()).mkpath("two"));
    TestSupport::WriteFile(dir.filePath("one/d.pcl"), m_longer);
    TestSupport::WriteFile(dir.filePath("two/d.pcl"), m_shorter);
    TestSupport::WriteFile(dir.filePath("one/raw.png"), m_shorter); // a dump named .png
    const CliRun run = RunCli({"convert", dir.filePath("one/d.pcl"), dir.filePath("two/d.pcl"),
                               dir.filePath("one/raw.png"), "-d", dir.filePath("one")});
    QCOMPARE(run.status, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains("zorvik-cli: " + dir.filePath("two/d.pcl") + ": its picture " +
                          dir.filePath("one/d.png") + " would also be the picture of " +
                          dir.filePath("one/d.pcl")),
             qPrintable(err));
    QVERIFY2(err.contains("zorvik-cli: " + dir.filePath("one/raw.png") + ": its picture " +
                          dir.filePath("one/raw.png") + " would replace the input"),
             qPrintable(err));
    QCOMPARE(ReadBack(dir.filePath("one/d.png")), PictureAlone(m_longer));
    QCOMPARE(TestSupport::ReadFile(dir.filePath("one/raw.png")), m_shorter);
}

// An existing picture is replaced whole, and no temporary file is left.
void TestCliConvert::replacesOldOutputs() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("d.pcl"), m_shorter);
    TestSupport::WriteFile(dir.filePath("d.png"), "an older picture");
    const CliRun run = RunCli({"convert", dir.filePath("d.pcl")});
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(ReadBack(dir.filePath("d.png")), PictureAlone(m_shorter));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"d.pcl", "d.png"}));
}

// --rotate turns every picture; -f picks the format by its extension.
void TestCliConvert::turnsAndFormats() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("d.pcl"), m_longer);
    const CliRun run = RunCli({"convert", dir.filePath("d.pcl"), "-f", "BMP", "--rotate", "90"});
    QVERIFY2(run.status == 0, run.err.constData());
    QCOMPARE(ReadBack(dir.filePath("d.bmp")), PictureAlone(m_longer, 90));
    QCOMPARE(ReadBack(dir.filePath("d.bmp")).size(), QSize(6, 640));
}

// With stderr on a terminal, a line there counts the files done.
void TestCliConvert::progressOnATerminal() {
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("a.pcl"), m_shorter);
    TestSupport::WriteFile(dir.filePath("b.pcl"), m_longer);
    TestSupport::PtyPair terminal;
    QVERIFY(terminal.IsValid());
    QProcess cli;
    cli.setStandardErrorFile(QString::fromStdString(terminal.SlavePath()));
    TestSupport::StartCli(cli, {"convert", dir.filePath("a.pcl"), dir.filePath("b.pcl")});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray shown = terminal.ReadSettled(1);
    QVERIFY2(shown.contains("Converted 1 of 2") && shown.contains("Converted 2 of 2"),
             shown.constData());
}

void TestCliConvert::refusesBadOptions_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown format") << QStringList{"-f", "txt"} << "-f txt names no picture format";
    QTest::newRow("turn of 45") << QStringList{"--rotate", "45"} << "--rotate takes 0, 90, 180";
    QTest::newRow("no workers") << QStringList{"-j", "0"} << "-j takes a number";
    QTest::newRow("no files") << QStringList{} << "convert needs at least one FILE";
}

void TestCliConvert::refusesBadOptions() {
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TestSupport::WriteFile(dir.filePath("d.pcl"), m_shorter);
    QStringList args{"convert"};
    if (!options.isEmpty())
        args << dir.filePath("d.pcl");
    const CliRun run = RunCli(args + options);
    QCOMPARE(run.status, 2);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"d.pcl"}));
}

QTEST_MAIN(TestCliConvert)
#include "test_cli_convert.moc"
