// What Get Screen makes of a reply: a print as it came, a block's image
// file without its header, and the reason when nothing, too little or too
// much came.

#include <QTest>

#include "core/screen_grab.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteVector;

// These values show up in the expected messages: 1500 ms becomes "1.5 s", and both commands are
// quoted in order.
InstrumentProfile Profile(ProfileReply reply) {
    InstrumentProfile profile;
    profile.name = "bench";
    profile.grab = {"HCOPY:FORMAT BMP", "HCOPY?"};
    profile.reply = reply;
    profile.firstByteMs = 1500;
    return profile;
}

} // namespace

class TestScreenGrab : public QObject {
    Q_OBJECT

private slots:
    void reply_data();
    void reply();
    void tooLarge();
};

void TestScreenGrab::reply_data() {
    QTest::addColumn<bool>("block");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("problem");

    QTest::newRow("print") << false << QByteArray("\x1b*rA\x1b*b1W\x80\x0c")
                           << QByteArray("\x1b*rA\x1b*b1W\x80\x0c") << "";
    // A valid block, one length digit and then length 2, yet a Print profile keeps the bytes as
    // they came: the profile decides, not the content.
    QTest::newRow("print that looks like a block")
        << false << QByteArray("#12BM") << QByteArray("#12BM") << "";
    QTest::newRow("nothing")
        << false << QByteArray() << QByteArray()
        << "The instrument sent nothing within 1.5 s of \"HCOPY:FORMAT BMP\" \"HCOPY?\" "
           "(profile bench).";
    // After "#", the 1 says that one length digit follows and the 5 is the length, so BM6 and two
    // more bytes are kept and the newline is dropped.
    QTest::newRow("block") << true << QByteArray("#15BM6\x01\x02\n") << QByteArray("BM6\x01\x02")
                           << "";
    QTest::newRow("image without a block") << true << QByteArray("BM6") << QByteArray("BM6") << "";
    // Three digits give a length of 100, but two bytes follow. GrabPicture refuses, while
    // GrabPayload still returns those two.
    QTest::newRow("block cut short")
        << true << QByteArray("#3100BM") << QByteArray("BM")
        << "The instrument's screen image stopped after 2 of the 100 bytes it announced "
           "(profile bench).";
    // The 4 promises four length digits and one arrives, so the length is unknown and the payload
    // is empty.
    QTest::newRow("block header cut short")
        << true << QByteArray("#41") << QByteArray()
        << "The instrument's screen image stopped in its block header (profile bench).";
    // The length is 0, and the newline after the block is not picture data.
    QTest::newRow("empty block") << true << QByteArray("#10\n") << QByteArray()
                                 << "The instrument's reply held no picture (profile bench).";
}

void TestScreenGrab::reply() {
    QFETCH(bool, block);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, payload);
    QFETCH(QString, problem);
    const InstrumentProfile profile = Profile(block ? ProfileReply::Block : ProfileReply::Print);
    const auto picture = GrabPicture(profile, ByteVector(reply));
    if (problem.isEmpty()) {
        QVERIFY2(picture, TestSupport::FailureText(picture));
        QCOMPARE(*picture, ByteVector(payload));
    } else {
        QVERIFY(!picture);
        QCOMPARE(QString::fromStdString(picture.error()), problem);
    }
    // Runs for the failing rows too: GrabPayload reports no problem and gives whatever bytes could
    // be taken out.
    QCOMPARE(GrabPayload(profile, ByteVector(reply)), ByteVector(payload));
}

void TestScreenGrab::tooLarge() {
    // One byte past the limit, the least that counts as too much. A Print reply has no header, so
    // each byte counts as payload.
    const std::vector<uint8_t> flood(kMaxGrabBytes + 1, 'x');
    const auto picture = GrabPicture(Profile(ProfileReply::Print), flood);
    QVERIFY(!picture);
    QCOMPARE(picture.error(),
             std::string("The instrument sent more than 64 MiB, which no screen needs (profile "
                         "bench)."));
}

QTEST_APPLESS_MAIN(TestScreenGrab)
#include "test_screen_grab.moc"
