// The printer's side of an LPD connection: a job received with its files in
// either order and in any pieces, the acknowledgements the sender waits for,
// the other daemon commands, a data file of unknown length, a job over the
// limit, a sender that closes early or leaves out the zero byte, a withdrawn
// job, broken command lines, and a control file that is read, not obeyed.

#include <QList>
#include <QTest>
#include <span>

#include "link/lpd_receiver.h"

namespace {

// The limit each test gives its receiver. The table's sizes (1001, kLimit + 1) and the "1000
// bytes" in the expected refusal texts hang on it, so change them together.
constexpr std::size_t kLimit = 1000;

// A view, not a copy: the bytes must outlive the use of the span. A temporary passed straight into
// Feed(Span(...)) lives until that call returns.
std::span<const uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// A file subcommand with its bytes and the zero byte after them.
QByteArray File(char code, const QByteArray& content, const char* name) {
    // The size counts the content alone, not the closing zero byte: File('\x03', "ab", "dfA1")
    // gives \x03, "2 dfA1\n", "ab", \0. The zero is added as a char, because an empty string
    // literal would add nothing.
    return code + QByteArray::number(content.size()) + ' ' + name + '\n' + content + '\0';
}

const QByteArray kControl = "Hbench-scope\nPoperator\nJScreen 12\nldfA012bench\nUdfA012bench\n"
                            "M root@example.com\n";

// What a connection gave: the replies, the events written out (D<bytes>,
// E| for a job's end, R<why>|), whether it is over and the error.
struct Outcome {
    QByteArray reply;
    QByteArray events;
    bool finished = false;
    QByteArray error;
};

Outcome Receive(const QByteArray& input, bool peerCloses, qsizetype piece) {
    LpdReceiver receiver(kLimit);
    Outcome outcome;
    QList<LpdReceiver::Event> events;
    auto collect = [&] {
        // Replies are joined over all pieces, so a row checks their order and number, not the
        // piece after which each one came.
        const std::string reply = receiver.TakeReply();
        outcome.reply += QByteArray(reply.data(), qsizetype(reply.size()));
        for (LpdReceiver::Event& event : receiver.TakeEvents()) {
            // Data in pieces is joined, so that any split reads alike.
            if (event.kind == LpdReceiver::Event::Kind::Data && !events.isEmpty() &&
                events.back().kind == LpdReceiver::Event::Kind::Data)
                events.back().bytes.insert(events.back().bytes.end(), event.bytes.begin(),
                                           event.bytes.end());
            else
                events.push_back(std::move(event));
        }
    };
    // The last piece may be shorter: 10 bytes by 7 go in as 7 and 3. Feeding goes on after the
    // receiver has finished, so bytes after a refusal are tried as well. A piece must be at least
    // 1, or the loop would not end.
    for (qsizetype at = 0; at < input.size(); at += piece) {
        receiver.Feed(Span(input.mid(at, piece)));
        collect();
    }
    if (peerCloses)
        receiver.PeerClosed();
    // The close can itself bring events, such as the end of a data file of unknown length, so they
    // are collected once more.
    collect();
    for (const LpdReceiver::Event& event : events) {
        switch (event.kind) {
        case LpdReceiver::Event::Kind::Data:
            outcome.events += 'D' + QByteArray(reinterpret_cast<const char*>(event.bytes.data()),
                                               qsizetype(event.bytes.size()));
            break;
        case LpdReceiver::Event::Kind::JobEnd:
            outcome.events += "E|";
            break;
        case LpdReceiver::Event::Kind::Refused:
            outcome.events += 'R' + QByteArray::fromStdString(event.text) + '|';
            break;
        }
    }
    outcome.finished = receiver.Finished();
    outcome.error = QByteArray::fromStdString(receiver.Error());
    return outcome;
}

} // namespace

class TestLpdReceiver : public QObject {
    Q_OBJECT

private slots:
    // Qt Test takes the _data slot as the table for exchanges() and runs that test once per row.
    void exchanges_data();
    void exchanges();
    void controlFileIsOnlyRead();
};

void TestLpdReceiver::exchanges_data() {
    // QFETCH finds columns by name and type, and each row streams its values in the order the
    // columns are added here.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("peerCloses");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("events");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("failed");

    // The newline inside the data would break a receiver that still looked for command lines
    // there.
    const QByteArray job = "\x1b*rA\x1b*b1W\n\x1b*rB";
    const QByteArray ok(1, '\0');
    const QByteArray no(1, '\x01');
    // Five zero bytes: one for the queue line, then two for each file, one after its subcommand
    // line and one after its content.
    QTest::newRow("control file, then data file")
        << ("\x02lp\n" + File('\x02', kControl, "cfA012bench") + File('\x03', job, "dfA012bench"))
        << true << ok.repeated(5) << ("D" + job + "E|") << true << false;
    QTest::newRow("data file first, any queue name")
        << ("\x02PASSTHRU extra\n" + File('\x03', job, "dfA1") + File('\x02', kControl, "cfA1"))
        << true << ok.repeated(5) << ("D" + job + "E|") << true << false;
    // The job's end comes with the last byte of the data file and waits for neither a control file
    // nor the close.
    QTest::newRow("still open: more may come")
        << ("\x02lp\n" + File('\x03', job, "dfA1")) << false << ok.repeated(3) << ("D" + job + "E|")
        << false << false;
    QTest::newRow("two data files are two jobs")
        << ("\x02lp\n" + File('\x03', "ab", "dfA1") + File('\x03', "cd", "dfB1")) << true
        << ok.repeated(5) << QByteArray("DabE|DcdE|") << true << false;
    // The next subcommand stands where the zero byte should be, and the file is still
    // acknowledged. The literals are split because a hex escape would take the digit after it as
    // its own.
    QTest::newRow("no zero byte after the file")
        << QByteArray("\x02lp\n\x03"
                      "2 dfA\nab\x02"
                      "0 cfA\n")
        << true << ok.repeated(5) << QByteArray("DabE|") << true << false;
    QTest::newRow("data file of unknown length runs to the close")
        << ("\x02lp\n\x03"
            "0 dfA\n" +
            job)
        << true << ok.repeated(2) << ("D" + job + "E|") << true << false;
    // The first 1000 bytes are passed on and the next one brings the refusal. The size line was
    // already acknowledged, so no \x01 follows, and no job end either.
    QTest::newRow("data file of unknown length over the limit")
        << ("\x02lp\n\x03"
            "0 dfA\n" +
            QByteArray(int(kLimit) + 1, 'x'))
        << true << ok.repeated(2)
        << ("D" + QByteArray(int(kLimit), 'x') + "Ra job over the limit of 1000 bytes|") << true
        << false;
    // A job over the limit is a Refused event with an empty error text, hence failed is false.
    QTest::newRow("data file over the limit is refused before its bytes")
        << ("\x02lp\n\x03"
            "1001 dfA\n" +
            QByteArray(10, 'x'))
        << true << (ok + no) << QByteArray("Ra job of 1001 bytes is over the limit of 1000 bytes|")
        << true << false;
    // The size is past what 64 bits hold, and the refusal repeats its digits as sent.
    QTest::newRow("a size no number can hold")
        << QByteArray("\x02lp\n\x03"
                      "99999999999999999999999 dfA\n")
        << true << (ok + no)
        << QByteArray("Ra job of 99999999999999999999999 bytes is over the limit of 1000 bytes|")
        << true << false;
    // Three of ten bytes came: the data file gets no second acknowledgement, but the job still
    // ends, with an error beside it.
    QTest::newRow("closed in the middle of the data: kept as far as it came")
        << QByteArray("\x02lp\n\x03"
                      "10 dfA\nabc")
        << true << ok.repeated(2) << QByteArray("DabcE|") << true << true;
    // The withdrawal comes after the job's end, so it adds an event and takes nothing back. It
    // gets no acknowledgement.
    QTest::newRow("job withdrawn")
        << ("\x02lp\n" + File('\x03', "ab", "dfA1") + "\x01\n") << true << ok.repeated(3)
        << QByteArray("DabE|Rthe sender withdrew the job|") << true << false;
    // The peer does not close here: the receiver itself finishes after the answer.
    QTest::newRow("queue state") << QByteArray("\x04lp\n") << false << QByteArray("no entries\n")
                                 << QByteArray() << true << false;
    QTest::newRow("print waiting jobs")
        << QByteArray("\x01lp\n") << false << QByteArray() << QByteArray() << true << false;
    QTest::newRow("not LPD") << QByteArray("GET / HTTP/1.0\n") << false << QByteArray()
                             << QByteArray() << true << true;
    QTest::newRow("empty line") << QByteArray("\n") << false << QByteArray() << QByteArray() << true
                                << true;
    // Unlike an oversized data file, a malformed size sets the error and gives no Refused event.
    QTest::newRow("a size that is no number") << QByteArray("\x02lp\n\x03x12 dfA\n") << false
                                              << (ok + no) << QByteArray() << true << true;
    QTest::newRow("an unknown subcommand")
        << QByteArray("\x02lp\n\x09x\n") << false << (ok + no) << QByteArray() << true << true;
    // No newline ever comes, so only the length of the line can end the wait.
    QTest::newRow("a line with no end")
        << ("\x02" + QByteArray(int(LpdReceiver::kMaxLine) + 5, 'q')) << false << QByteArray()
        << QByteArray() << true << true;
    QTest::newRow("control file over its limit")
        << QByteArray("\x02lp\n\x02"
                      "70000 cfA\n")
        << false << (ok + no) << QByteArray() << true << true;
}

void TestLpdReceiver::exchanges() {
    QFETCH(QByteArray, input);
    QFETCH(bool, peerCloses);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, events);
    QFETCH(bool, finished);
    QFETCH(bool, failed);
    // The input whole, byte by byte and in sevens must give the same outcome. The + 1 keeps the
    // first step above zero even for an empty input.
    for (qsizetype piece : {input.size() + 1, qsizetype(1), qsizetype(7)}) {
        const Outcome outcome = Receive(input, peerCloses, piece);
        QCOMPARE(outcome.reply, reply);
        QCOMPARE(outcome.events, events);
        QCOMPARE(outcome.finished, finished);
        QCOMPARE(!outcome.error.isEmpty(), failed);
    }
}

// The control file gives the job's name and host for the status; its
// commands (print, mail, remove files) are not obeyed, and what it names
// is cut to printable characters.
void TestLpdReceiver::controlFileIsOnlyRead() {
    LpdReceiver receiver(kLimit);
    // The bell character is dropped and the text around it joined, giving "../../etchost"; the 200
    // letters of the job name are cut to 64.
    const QByteArray control = "H../../etc\x07host\nJ" + QByteArray(200, 'j') + "\nUdfA1\n";
    receiver.Feed(Span("\x02"
                       "lp\x1b\n" +
                       File('\x02', control, "../../cfA1") + File('\x03', "ab", "/tmp/dfA1")));
    QCOMPARE(QByteArray::fromStdString(receiver.Queue()), QByteArray("lp"));
    QCOMPARE(QByteArray::fromStdString(receiver.Host()), QByteArray("../../etchost"));
    QCOMPARE(receiver.JobName(), std::string(64, 'j'));
    QVERIFY(receiver.Error().empty());
}

QTEST_APPLESS_MAIN(TestLpdReceiver)
#include "test_lpd_receiver.moc"
