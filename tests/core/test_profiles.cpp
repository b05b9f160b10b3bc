// Instrument profiles: every built-in one parses and names its source; a
// user's profile replaces the built-in of the same name; a broken file is
// named with its line and column and left out while the rest load; identity
// answers of each form find their profile.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/profiles.h"
#include "support/test_support.h"

namespace {

const std::string kSourceProfiles = ZORVIK_SOURCE_PROFILES;

const QByteArray kMinimal = R"({
  "name": "bench",
  "identify": {"query": "*IDN?", "match": "^ACME,BENCH"},
  "grab": ["HCOPY?"]
})";

void Write(const QString& folder, const QString& name, const QByteArray& text) {
    QDir().mkpath(folder);
    TestSupport::WriteFile(folder + "/" + name, text);
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestProfiles : public QObject {
    Q_OBJECT

private slots:
    void builtInProfiles();
    void foldersOfTheProgram();
    void userProfileReplacesBuiltIn();
    void brokenProfile_data();
    void brokenProfile();
    void defaults();
    void matchIdentity_data();
    void matchIdentity();
    void identityQueries();
};

void TestProfiles::builtInProfiles() {
    const ProfileSet set = LoadProfiles(kSourceProfiles, "");
    // front() on an empty vector is undefined, so the message asks for it only when there is a
    // problem to show.
    QVERIFY2(set.problems.empty(), set.problems.empty() ? "" : set.problems.front().c_str());
    QVERIFY(set.profiles.size() >= 15);
    for (const InstrumentProfile& profile : set.profiles) {
        const QByteArray name = QByteArray::fromStdString(profile.name);
        QVERIFY2(profile.builtIn, name);
        QVERIFY2(profile.source.size() > 20, name);
        QVERIFY2(profile.checked == "manual" || profile.checked == "instrument", name);
        QVERIFY2(!profile.grab.empty(), name);
    }
    // What the simulator answers to, among others.
    for (const char* name : {"hp8563e-print", "hp8563e-plot", "hp8753-plot", "agilent-e4406a"})
        QVERIFY2(set.Find(name), name);
}

void TestProfiles::foldersOfTheProgram() {
    // Must be created before UserProfileFolder is asked and stay alive until the comparison, since
    // the expected path lies under its folder.
    TestSupport::IsolatedSettings settings;
    // Run from the build folder, the program reads the source tree's profiles.
    QCOMPARE(BuiltInProfileFolder(), kSourceProfiles);
    QCOMPARE(QString::fromStdString(UserProfileFolder()),
             settings.path() + "/config/Tovrane/Zorvik/instruments");
}

// Three files go in and two profiles must come out: the two bench.json files share a name and
// collapse into the user's, while other.json stays built in.
void TestProfiles::userProfileReplacesBuiltIn() {
    QTemporaryDir builtIn, user;
    Write(builtIn.path(), "bench.json", kMinimal);
    // replace() edits in place, so each variant starts from a copy. The search is case-sensitive:
    // the name changes, while BENCH in the pattern stays.
    Write(builtIn.path(), "other.json", QByteArray(kMinimal).replace("bench", "other"));
    // Both changes differ from what the built-in has, "PRINT" for "HCOPY?" and "instrument" for
    // the default "manual", so the checks below can tell which file won.
    Write(user.path(), "bench.json",
          QByteArray(kMinimal)
              .replace("HCOPY?", "PRINT")
              .replace("\n}", ",\"checked\":\"instrument\"}"));

    const ProfileSet set = LoadProfiles(builtIn.path().toStdString(), user.path().toStdString());
    QVERIFY(set.problems.empty());
    QCOMPARE(set.profiles.size(), std::size_t(2));
    const InstrumentProfile* bench = set.Find("bench");
    QVERIFY(bench);
    QVERIFY(!bench->builtIn);
    QCOMPARE(bench->grab, std::vector<std::string>{"PRINT"});
    QCOMPARE(bench->checked, std::string("instrument"));
    QVERIFY(set.Find("other")->builtIn);
}

void TestProfiles::brokenProfile_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason"); // after "<path>:"

    // The next key's quote stands at 3:3, where a comma was due; the reported column is the one
    // after it.
    QTest::newRow("missing comma")
        << QByteArray("{\n  \"name\": \"bench\"\n  \"grab\": []\n}") << "3:4: unterminated object";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "1:1: a profile is one JSON object";
    // Misspelling the key also leaves the profile with no "grab", yet just the unknown field is to
    // be reported, since brokenProfile expects exactly one problem.
    QTest::newRow("unknown field")
        << QByteArray(kMinimal).replace("\"grab\"", "\"grap\"") << "4:3: unknown field \"grap\"";
    QTest::newRow("name not the file's")
        << QByteArray(kMinimal).replace("\"bench\"", "\"bench2\"")
        << "2:3: the name \"bench2\" is not the file's name \"bench\"";
    QTest::newRow("no grab") << QByteArray(kMinimal).replace("[\"HCOPY?\"]", "[]")
                             << "4:3: \"grab\" must hold the commands that start the print or plot";
    QTest::newRow("grab not a list") << QByteArray(kMinimal).replace("[\"HCOPY?\"]", "\"HCOPY?\"")
                                     << "4:3: \"grab\" must be a list of commands";
    QTest::newRow("adapter command")
        << QByteArray(kMinimal).replace("HCOPY?", "++mode 0")
        << "4:3: the command \"++mode 0\" is for the adapter: a profile's commands go to the "
           "instrument only";
    // The doubled backslashes put JSON escapes in the file, so it parses; the decoded command then
    // holds a real CR and LF, and the reason quotes them as such.
    QTest::newRow("control character")
        << QByteArray(kMinimal).replace("HCOPY?", "PRINT\\r\\n++loc")
        << "4:3: the command \"PRINT\r\n++loc\" holds a control character";
    // Position 3:34 is the "match" key, while character 6 counts within the pattern: ACME( has
    // five characters, so the error lies just past its end.
    QTest::newRow("bad pattern")
        << QByteArray(kMinimal).replace("^ACME,BENCH", "ACME(")
        << "3:34: the pattern \"ACME(\" is no regular expression: missing closing parenthesis at "
           "character 6";
    QTest::newRow("unknown language")
        << QByteArray(kMinimal).replace("\n}", ",\n  \"expect\": \"pdf\"\n}")
        << "5:3: \"expect\" must be one of auto, pcl, hpgl, escp, escp2, dpu, bmp, pcx, tiff, gif, "
           "png, eps";
    // 9e9 is a whole number but far above 600000 and beyond a 32-bit int, so a range check made
    // after narrowing could miss it. Column 14 is the inner key; "timing" itself opens at column
    // 3.
    QTest::newRow("wait too long")
        << QByteArray(kMinimal).replace("\n}", ",\n  \"timing\": {\"quietMs\": 9e9}\n}")
        << "5:14: \"quietMs\" must be a whole number of milliseconds from 100 to 600000";
    QTest::newRow("unknown role") << QByteArray(kMinimal).replace("\n}",
                                                                  ",\n  \"role\": \"listener\"\n}")
                                  << "5:3: \"role\" must be \"talker\" or \"controller\"";
    QTest::newRow("no identify") << QByteArray("{\"name\": \"bench\", \"grab\": [\"X\"]}")
                                 << "\"identify\" must hold a \"query\" and a \"match\"";
}

void TestProfiles::brokenProfile() {
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir builtIn, user;
    Write(builtIn.path(), "other.json", QByteArray(kMinimal).replace("bench", "other"));
    Write(user.path(), "bench.json", text);

    const ProfileSet set = LoadProfiles(builtIn.path().toStdString(), user.path().toStdString());
    QCOMPARE(set.profiles.size(), std::size_t(1));
    QCOMPARE(set.profiles.front().name, std::string("other"));
    QCOMPARE(set.problems.size(), std::size_t(1));
    const QString path = user.path() + "/bench.json";
    const QString problem = QString::fromStdString(set.problems.front());
    // A reason with a position follows the colon directly, as in "bench.json:3:4: ...", while one
    // without, as in the "no identify" row, has a space before it.
    QVERIFY2(problem == path + ":" + reason || problem == path + ": " + reason,
             qPrintable(problem));
}

void TestProfiles::defaults() {
    auto profile = ParseProfile(kMinimal.toStdString(), "/x/bench.json");
    QVERIFY(profile);
    // kMinimal gives no instrument, so the profile's name stands in for it.
    QCOMPARE(profile->instrument, std::string("bench"));
    QCOMPARE(profile->expect, std::string("auto"));
    QCOMPARE(profile->reply, ProfileReply::Print);
    QCOMPARE(profile->role, ProfileRole::Talker);
    QCOMPARE(profile->checked, std::string("manual"));
    QCOMPARE(profile->firstByteMs, 10000);
    QCOMPARE(profile->quietMs, 3000);
    QVERIFY(profile->before.empty() && profile->after.empty());
}

void TestProfiles::matchIdentity_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("profile"); // empty: none

    // The built-in set also holds hp8563e-print, so this row fixes which of the two an ID? answer
    // leads to.
    QTest::newRow("ID? form") << "HP8563E\r\n"
                              << "ID?"
                              << "hp8563e-plot";
    QTest::newRow("ID? form, simulator") << "HP8563E,ZORVIK-SIM,1.0"
                                         << "ID?"
                                         << "hp8563e-plot";
    QTest::newRow("OUTPIDEN; form, talker first") << "HEWLETT PACKARD,8753E,0,7.74\n"
                                                  << "OUTPIDEN;"
                                                  << "hp8753-plot";
    QTest::newRow("*IDN? form") << "TEKTRONIX,TDS 744A,0,CF:91.1CT FV:v1.0"
                                << "*IDN?"
                                << "tek-tds500-700";
    QTest::newRow("*IDN? form, case ignored") << "Rigol Technologies,DS1104Z,DS1ZA1234,00.04.04"
                                              << "*IDN?"
                                              << "rigol-ds1000z";
    QTest::newRow("block answerer") << "Agilent Technologies,E4406A,US1234,A.10.01"
                                    << "*IDN?"
                                    << "agilent-e4406a";
    QTest::newRow("unknown") << "ACME,WIDGET,1,2"
                             << "*IDN?"
                             << "";
    QTest::newRow("blank answer") << " \r\n"
                                  << "*IDN?"
                                  << "";
}

void TestProfiles::matchIdentity() {
    QFETCH(QString, answer);
    QFETCH(QString, query);
    QFETCH(QString, profile);
    const ProfileSet set = LoadProfiles(kSourceProfiles, "");
    const InstrumentProfile* found = MatchIdentity(set, answer.toStdString(), query.toStdString());
    // QString() equals an empty string in Qt, so the rows that expect no profile pass when found
    // is null.
    QCOMPARE(found ? QString::fromStdString(found->name) : QString(), profile);
}

// The order is part of what is checked: *IDN? comes first and ID? second. at() throws when the
// list is shorter, where [] would be undefined.
void TestProfiles::identityQueries() {
    const std::vector<std::string> queries = IdentityQueries(LoadProfiles(kSourceProfiles, ""));
    QCOMPARE(queries.at(0), std::string("*IDN?"));
    QCOMPARE(queries.at(1), std::string("ID?"));
    // A count of one also rules out duplicates, however many profiles share the query.
    QCOMPARE(std::count(queries.begin(), queries.end(), std::string("OUTPIDEN;")), 1);
    QCOMPARE(std::count(queries.begin(), queries.end(), std::string("ID?")), 1);
}

// The .moc include is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestProfiles)
#include "test_profiles.moc"
