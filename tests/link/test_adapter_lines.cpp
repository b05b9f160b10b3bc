// The one table of fixed lines holds the documented bytes of every line.

#include <QTest>

#include "link/adapter_lines.h"

// Compares what AdapterLineBytes returns for an AdapterLine with bytes spelled out here, one data
// row per line, and checks the size of kAdapterLines separately. A changed prefix or line end
// therefore fails the row of that line.
class TestAdapterLines : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void tableCoversEveryLine();
};

void TestAdapterLines::bytes_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("expected");
    // The enum travels as an int, which a test column holds without registering a type; bytes()
    // casts it back.
    auto row = [](const char* name, AdapterLine line, const char* bytes) {
        QTest::newRow(name) << int(line) << QByteArray(bytes);
    };
    row("eot_enable 0", AdapterLine::EotDisable, "++eot_enable 0\r\n");
    row("auto 1 CR LF", AdapterLine::AutoCrLf, "++auto 1\r\n");
    row("ID;", AdapterLine::Identify, "ID;\r\n");
    row("loc", AdapterLine::LocalCrLf, "++loc\r\n");
    // Framing is part of the line: Eos3 has a CR on both sides, while Eos3CrLf sends the same
    // command with only a closing CR LF.
    row("eoi 0", AdapterLine::EoiOff, "\r++eoi 0\r");
    row("eos 3", AdapterLine::Eos3, "\r++eos 3\r");
    row("auto 1 CR", AdapterLine::AutoOn, "\r++auto 1\r");
    row("TC;", AdapterLine::StateRequest, "TC;\r");
    row("clr", AdapterLine::Clear, "\r++clr\r");
    row("RST;", AdapterLine::Reset, "RST;\n");
    row("mode 0", AdapterLine::DeviceMode, "++mode 0\r\n");
    row("eoi 1", AdapterLine::EoiOn, "++eoi 1\r\n");
    row("eos 0", AdapterLine::EosCrLf, "++eos 0\r\n");
    row("mode 1", AdapterLine::ControllerMode, "++mode 1\r\n");
    row("lon 1", AdapterLine::ListenOn, "++lon 1\r\n");
    row("eos 3 CR LF", AdapterLine::Eos3CrLf, "++eos 3\r\n");
    row("lon 0", AdapterLine::ListenOff, "++lon 0\r\n");
}

void TestAdapterLines::bytes() {
    QFETCH(int, line);
    QFETCH(QByteArray, expected);
    const std::string_view bytes = AdapterLineBytes(static_cast<AdapterLine>(line));
    QCOMPARE(QByteArray(bytes.data(), qsizetype(bytes.size())), expected);
}

void TestAdapterLines::tableCoversEveryLine() {
    // Counts from 0 with ListenOff as the last value, so a line added after it must take its place
    // here.
    QCOMPARE(std::size(kAdapterLines), std::size_t(int(AdapterLine::ListenOff) + 1));
}

QTEST_GUILESS_MAIN(TestAdapterLines)
#include "test_adapter_lines.moc"
