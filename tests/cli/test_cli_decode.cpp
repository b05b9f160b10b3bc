// zorvik-cli decode: a dump file written as every image format the table
// knows reads back as the picture; a name that selects no format is
// refused and writes nothing.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include "present/present_fixture.h"
#include "support/run_cli.h"
#include "support/test_support.h"

using TestSupport::CliRun;
using TestSupport::RunCli;

class TestCliDecode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cliDecodeWritesEachFormat_data();
    void cliDecodeWritesEachFormat();
    void cliDecodeRefusesUnknownExtension();

private:
    CZorvikApp m_app;
    QTemporaryDir m_dir;
    QString m_dump;
};

void TestCliDecode::initTestCase() {
    if (TestSupport::BuiltProgram("ZORVIK_CLI").isEmpty())
        QSKIP("zorvik-cli is not built");
    const QByteArray stream = PresentFixture::PictureStream();
    PresentFixture::Decode(m_app, stream);
    m_dump = m_dir.filePath("cli.pcl");
    TestSupport::WriteFile(m_dump, stream);
}

void TestCliDecode::cliDecodeWritesEachFormat_data() {
    PresentFixture::AddRowPerExtension();
}

void TestCliDecode::cliDecodeWritesEachFormat() {
    QFETCH(QString, ext);
    QFETCH(QString, encoder);
    const QString out = m_dir.filePath("cli" + ext);
    const CliRun run = RunCli({"decode", m_dump, "-o", out}, {}, 30000);
    QVERIFY2(run.status == 0, run.err.constData());
    PresentFixture::CheckReadBack(m_app, out, encoder);
}

void TestCliDecode::cliDecodeRefusesUnknownExtension() {
    QTemporaryDir dir;
    const QString dump = dir.filePath("d.pcl");
    TestSupport::WriteFile(dump, PresentFixture::MakeStream(3, 72));
    const CliRun run = RunCli({"decode", dump, "-o", dir.filePath("out.txt")}, {}, 30000);
    QCOMPARE(run.status, 1);
    const QString error = QString::fromUtf8(run.err);
    QVERIFY2(error.contains(".txt") && error.contains(".png"), qPrintable(error));
    QCOMPARE(PresentFixture::FilesIn(dir.path()), QStringList({"d.pcl"}));
}

QTEST_GUILESS_MAIN(TestCliDecode)
#include "test_cli_decode.moc"
