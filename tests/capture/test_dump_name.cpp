// The dump name pattern: one integer conversion is formatted with the dump
// number; anything that printf would expand with missing arguments is kept
// as literal text.

#include <QDir>
#include <QTest>
#include <chrono>
#include <ctime>

#include "capture/dump_name.h"
#include "support/test_support.h"

// Checks how a pattern and a dump number become a file name, and how the number moves on. The
// table slots fill rows that Qt Test hands one at a time to the slot of the same name without
// "_data", so a new case is a new row. The plain formatting is tested first, then the variant that
// makes sure a number is in the name, then the date, time and id fields that variant also takes.
// Rows share no state; the plain formatting test sets up its own home folder on each run.
class TestDumpName : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void numbered_data();
    void numbered();
    void fields_data();
    void fields();
    void fieldsOfATime();
    void counterWraps();
};

void TestDumpName::format_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected"); // "<home>" stands for the home folder

    QTest::newRow("width 4") << "Screendump%4d.png" << 2 << "Screendump   2.png";
    QTest::newRow("old default") << "C:\\prog\\Zorvik\\data\\Screendump%4d.txt" << 2
                                 << "C:\\prog\\Zorvik\\data\\Screendump   2.txt";
    QTest::newRow("zero padded") << "dump%03d.png" << 7 << "dump007.png";
    // Precision 3 gives 007, the plus flag makes it +007, and the minus flag pads on the right to
    // width 5, so one space stands before the bar.
    QTest::newRow("flags and precision") << "%-+5.3d|" << 7 << "+007 |";
    QTest::newRow("hex") << "%x-%%" << 255 << "ff-%";
    QTest::newRow("upper hex, alternate") << "%#X" << 255 << "0XFF";
    QTest::newRow("octal") << "%o" << 8 << "10";
    QTest::newRow("i") << "%i" << -3 << "-3";
    // The int is read as 32-bit unsigned: -1 becomes 2^32 - 1.
    QTest::newRow("unsigned") << "%u" << -1 << "4294967295";
    QTest::newRow("percent before conversion") << "100%%_%d" << 2 << "100%_2";
    QTest::newRow("no conversion") << "dump.png" << 2 << "dump.png";
    QTest::newRow("only percent signs") << "a%%b" << 2 << "a%b";
    // The longest width shown to be accepted: 998 spaces and the digit. Width 9999 is refused
    // below, so a pattern cannot ask for a name of arbitrary length.
    QTest::newRow("width 999 allowed") << "%999d" << 2 << QString(998, ' ') + "2";

    // Refused: used as literal text, never expanded.
    QTest::newRow("text conversion") << "dump%s.png" << 2 << "dump%s.png";
    QTest::newRow("two conversions") << "%d%d" << 2 << "%d%d";
    QTest::newRow("store conversion") << "dump%n" << 2 << "dump%n";
    QTest::newRow("width from argument") << "%*d" << 2 << "%*d";
    QTest::newRow("length modifier") << "%ld" << 2 << "%ld";
    QTest::newRow("pointer") << "%p" << 2 << "%p";
    QTest::newRow("trailing percent") << "dump%" << 2 << "dump%";
    // One good conversion does not save the pattern: the lone percent at the end makes the whole
    // of it literal, so even %d stays.
    QTest::newRow("conversion and trailing percent") << "%d%" << 2 << "%d%";
    QTest::newRow("huge width") << "%9999d" << 2 << "%9999d";
    QTest::newRow("huge precision") << "%.9999d" << 2 << "%.9999d";

    QTest::newRow("home folder") << "~/x%d.png" << 2 << "<home>/x2.png";
    QTest::newRow("home only at the start") << "a~/x%d" << 2 << "a~/x2";
    // The home folder is put in independently of the conversion, so a refused pattern still gets
    // it.
    QTest::newRow("refused pattern, home") << "~/%s" << 2 << "<home>/%s";
    // A NUL byte (reachable from the settings file) is no flag and no
    // conversion letter: the pattern is refused.
    QTest::newRow("NUL as flag") << QString::fromLatin1("%\0d", 3) << 2
                                 << QString::fromLatin1("%\0d", 3);
    // The explicit length 8 counts the NUL and what follows; without it fromLatin1 would stop at
    // the NUL and the row would test plain "d%d".
    QTest::newRow("NUL after number")
        << QString::fromLatin1("d%d\0.png", 8) << 2 << QString::fromLatin1("d%d\0.png", 8);
}

void TestDumpName::format() {
    QFETCH(QString, pattern);
    QFETCH(int, number);
    QFETCH(QString, expected);
    TestSupport::IsolatedSettings isolated; // HOME points into a temporary folder
    // Must come after the settings are isolated, since homePath follows HOME; the next check
    // proves that the temporary folder is in use.
    expected.replace("<home>", QDir::homePath());
    QVERIFY(QDir::homePath().startsWith(isolated.path()));
    QCOMPARE(QString::fromStdString(FormatDumpName(pattern.toStdString(), number)), expected);
}

// The name an automatic save uses: a pattern without a usable number gets
// the number before its extension, so no two dumps share a name.
void TestDumpName::numbered_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    QTest::newRow("number kept") << "/d/dump%04d.png" << 7 << "/d/dump0007.png";
    QTest::newRow("no conversion") << "/d/same.png" << 2 << "/d/same-2.png";
    // The percent before the underscore spoils the pattern, so %d stays as text and the number
    // goes in front of ".png".
    QTest::newRow("refused conversion") << "/d/100%_x%d.png" << 3 << "/d/100%_x%d-3.png";
    QTest::newRow("length modifier") << "/d/x%ld.gif" << 4 << "/d/x%ld-4.gif";
    QTest::newRow("text conversion") << "/d/x%s.png" << 5 << "/d/x%s-5.png";
    // The dot belongs to the folder, not to the name, so there is no extension and the number goes
    // at the end.
    QTest::newRow("no extension") << "/d.x/same" << 6 << "/d.x/same-6";
    QTest::newRow("only percent signs") << "/d/a%%b.png" << 2 << "/d/a%b-2.png";
    // Here the pattern ends at the NUL before it is judged: "/d/a%d" is left, which takes 9, and
    // ".png" is lost. The plain formatting above refuses such a pattern instead.
    QTest::newRow("NUL cuts the name") << QString::fromLatin1("/d/a%d\0.png", 11) << 9 << "/d/a9";
}

void TestDumpName::numbered() {
    QFETCH(QString, pattern);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(NumberedDumpName(pattern.toStdString(), number)), expected);
}

// "{date}", "{time}" and "{id}" take the dump's fields wherever they
// stand, also in a pattern used as text; fields left empty leave them.
void TestDumpName::fields_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all three") << "/d/{date}/{time}_{id}_%03d.png" << true
                               << "/d/2026-12-15/14-03-09_20_007.png";
    QTest::newRow("twice") << "{id}{id}%d" << true << "20207";
    // Field names must match exactly, lower case included; unknown ones stay as they are.
    QTest::newRow("not a field") << "{day}{ID}%d" << true << "{day}{ID}7";
    QTest::newRow("in a refused pattern") << "{date}%s" << true << "2026-12-15%s-7";
    QTest::newRow("number inside braces") << "{%d}" << true << "{7}";
    QTest::newRow("no number: after the fields") << "{time}.png" << true << "14-03-09-7.png";
    // With empty fields the placeholder stays visible instead of leaving a gap in the name.
    QTest::newRow("fields not known") << "{date}_%d" << false << "{date}_7";
}

void TestDumpName::fields() {
    QFETCH(QString, pattern);
    QFETCH(bool, known);
    QFETCH(QString, expected);
    const DumpNameFields fields =
        known ? DumpNameFields{"2026-12-15", "14-03-09", "20"} : DumpNameFields{};
    QCOMPARE(QString::fromStdString(NumberedDumpName(pattern.toStdString(), 7, fields)), expected);
}

void TestDumpName::fieldsOfATime() {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 15;
    local.tm_hour = 14;
    local.tm_min = 3;
    local.tm_sec = 9;
    // A negative value lets mktime work out daylight saving itself, so 14:03:09 is local
    // wall-clock time in whatever zone the test runs.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    const DumpNameFields fields = DumpNameFields::At(when, 7);
    QCOMPARE(fields.date, std::string("2026-12-15"));
    QCOMPARE(fields.time, std::string("14-03-09"));
    QCOMPARE(fields.id, std::string("7"));
}

void TestDumpName::counterWraps() {
    QCOMPARE(NextDumpNumber(1), 2);
    QCOMPARE(NextDumpNumber(2147483646), 2147483647);
    // After the largest int the count starts again at 1, not 0, and the addition does not
    // overflow.
    QCOMPARE(NextDumpNumber(2147483647), 1);
}

QTEST_GUILESS_MAIN(TestDumpName)
#include "test_dump_name.moc"
