/*
 * Reads instrument profiles from JSON files, checks them strictly, and picks the one that fits an
 * instrument's answer to an identity query. LoadProfiles takes the built-in folder first and the
 * user's second into one map, so that a user's profile replaces a built-in one of the same name. A
 * file that fails adds a line to the problems and does not stop the others. MatchIdentity and
 * IdentityQueries work on the loaded set, while the last two functions keep a profile name per bus
 * address in the settings store.
 */
#include "core/profiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <map>
#include <optional>

#include "base/file_io.h"
#include "base/profile.h"
#include "base/settings_keys.h"

namespace {

using Result = tl::expected<InstrumentProfile, std::string>;

// The line and column (from 1) of a byte offset in the text.
std::string Place(std::string_view text, std::size_t offset) {
    // An offset past the end is held at the end, so the loop stays inside the text. Columns count
    // bytes, not characters. For an offset of 4 in a text that begins with a brace, a line feed
    // and two spaces, the result is "2:3".
    offset = std::min(offset, text.size());
    int line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// A reason about a field, placed at the field's key in the text when it is
// there.
class Problems {
public:
    Problems(std::string_view text, const std::string& fileName)
        : m_text(text), m_fileName(fileName) {}

    tl::unexpected<std::string> At(std::string_view key, const std::string& what) const {
        // The key is searched with its quotes, so "name" does not stop at a longer key such as
        // "filename". A key that is not in the text, as when a required field is missing, gives a
        // reason with the file name alone.
        const std::size_t found = m_text.find("\"" + std::string(key) + "\"");
        if (found == std::string_view::npos)
            return tl::unexpected(m_fileName + ": " + what);
        return tl::unexpected(m_fileName + ":" + Place(m_text, found) + ": " + what);
    }
    tl::unexpected<std::string> AtOffset(std::size_t offset, const std::string& what) const {
        return tl::unexpected(m_fileName + ":" + Place(m_text, offset) + ": " + what);
    }

private:
    // Both members refer to the caller's data, so the text and the file name must outlive this
    // object. ParseProfile keeps it for the length of its own call.
    std::string_view m_text;
    const std::string& m_fileName;
};

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool IsValidName(const std::string& name) {
    // The name must also equal the file's base name, so these limits apply to file names too. A
    // capital letter is refused, as is a leading dot or hyphen.
    return !name.empty() && name.size() <= 64 && name.front() != '.' && name.front() != '-' &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

std::string BaseName(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).completeBaseName().toStdString();
}

// A command goes to the instrument as one line: it holds no control
// character, which would end the line early or reach the adapter.
std::optional<std::string> CommandProblem(const std::string& command) {
    if (command.empty())
        return "a command is empty";
    if (command.size() > kMaxProfileCommandLength)
        return "a command is longer than " + std::to_string(kMaxProfileCommandLength) +
               " characters";
    // The bytes are taken as unsigned: as a negative char, a UTF-8 byte such as 0xC3 would count
    // as below 0x20 and be refused as a control character.
    for (const unsigned char c : command)
        if (c < 0x20 || c == 0x7F)
            return "the command \"" + command + "\" holds a control character";
    // rfind with position 0 tests the beginning alone: "++addr 5" is refused, while "A++B" passes.
    if (command.rfind("++", 0) == 0)
        return "the command \"" + command +
               "\" is for the adapter: a profile's commands go to the instrument only";
    return std::nullopt;
}

tl::expected<std::vector<std::string>, std::string> ReadCommands(const QJsonObject& object,
                                                                 const char* key) {
    // A missing key gives an empty list, not an error, since "before" and "after" may be left out.
    // FromObject refuses the empty list itself for "grab". One bad item refuses the whole list.
    std::vector<std::string> commands;
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return commands;
    if (!value.isArray())
        return tl::unexpected(std::string("\"") + key + "\" must be a list of commands");
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString())
            return tl::unexpected(std::string("\"") + key + "\" must be a list of commands");
        std::string command = item.toString().toStdString();
        if (const auto problem = CommandProblem(command))
            return tl::unexpected(*problem);
        commands.push_back(std::move(command));
    }
    return commands;
}

// A text field: required ones must be there and not empty.
tl::expected<std::string, std::string> ReadText(const QJsonObject& object, const char* key,
                                                bool required, const std::string& fallback = {}) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        if (required)
            return tl::unexpected(std::string("\"") + key + "\" is missing");
        return fallback;
    }
    // Blanks count as empty for a required field, but the text is returned untrimmed. An optional
    // field may be present and empty; the fallback stands in for a missing key, not for an empty
    // text.
    if (!value.isString() || (required && value.toString().trimmed().isEmpty()))
        return tl::unexpected(std::string("\"") + key + "\" must be a text");
    return value.toString().toStdString();
}

tl::expected<int, std::string> ReadWait(const QJsonObject& timing, const char* key, int fallback) {
    const QJsonValue value = timing.value(key);
    if (value.isUndefined())
        return fallback;
    // A value that is no number becomes -1 here and is refused by the isDouble test below. A
    // fraction is refused by the comparison with its whole part: 250.5 differs from 250.
    const double ms = value.toDouble(-1);
    if (!value.isDouble() || ms != static_cast<int>(ms) || ms < kMinProfileWaitMs ||
        ms > kMaxProfileWaitMs)
        return tl::unexpected(std::string("\"") + key + "\" must be a whole number of " +
                              "milliseconds from " + std::to_string(kMinProfileWaitMs) + " to " +
                              std::to_string(kMaxProfileWaitMs));
    return static_cast<int>(ms);
}

// One choice out of a few words.
template <typename T>
tl::expected<T, std::string> ReadChoice(const QJsonObject& object, const char* key, T fallback,
                                        std::initializer_list<std::pair<const char*, T>> words) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return fallback;
    // The words tried are collected on the way, so the reason can name them all, as in "print" or
    // "block". A value that is not a string reads as an empty text and ends in the same reason.
    std::string list;
    for (const auto& [word, choice] : words) {
        if (value.toString() == QLatin1String(word))
            return choice;
        list += std::string(list.empty() ? "" : " or ") + "\"" + word + "\"";
    }
    return tl::unexpected(std::string("\"") + key + "\" must be " + list);
}

// The top-level fields a profile may hold. A new field that FromObject reads must be added here
// too, or files that use it are refused as having an unknown field.
const QStringList kKnownKeys = {"name",    "instrument", "identify", "before", "grab",
                                "after",   "expect",     "reply",    "role",   "timing",
                                "checked", "source",     "notes"};

Result FromObject(const QJsonObject& object, const Problems& at, const std::string& fileName) {
    // Checked before anything is read, so that a misspelt optional field, such as "befor", is
    // reported and not passed over in favour of its default.
    for (const QString& key : object.keys())
        if (!kKnownKeys.contains(key))
            return at.At(key.toStdString(), "unknown field \"" + key.toStdString() + "\"");

    InstrumentProfile profile;
    profile.path = fileName;
    auto name = ReadText(object, "name", true);
    if (!name)
        return at.At("name", name.error());
    profile.name = *name;
    if (!IsValidName(profile.name))
        return at.At("name",
                     "the name \"" + profile.name + "\" may hold only a-z, 0-9, '-', '_' and '.'");
    // The base name runs to the last dot, so "scope.a.json" must hold the name "scope.a". With
    // this rule a user's file replaces the built-in profile whose file has the same name.
    if (profile.name != BaseName(fileName))
        return at.At("name", "the name \"" + profile.name + "\" is not the file's name \"" +
                                 BaseName(fileName) + "\"");
    auto instrument = ReadText(object, "instrument", false, profile.name);
    if (!instrument)
        return at.At("instrument", instrument.error());
    profile.instrument = *instrument;

    const QJsonValue identify = object.value("identify");
    if (!identify.isObject())
        return at.At("identify", "\"identify\" must hold a \"query\" and a \"match\"");
    auto query = ReadText(identify.toObject(), "query", true);
    if (!query)
        return at.At("query", query.error());
    if (const auto problem = CommandProblem(*query))
        return at.At("query", *problem);
    auto match = ReadText(identify.toObject(), "match", true);
    if (!match)
        return at.At("match", match.error());
    // The pattern is compiled here just to test it; Matches compiles it again from the stored text
    // and relies on its being valid. Qt counts the error's offset from 0, the reason from 1.
    const QRegularExpression pattern(QString::fromStdString(*match));
    if (!pattern.isValid())
        return at.At("match", "the pattern \"" + *match + "\" is no regular expression: " +
                                  pattern.errorString().toStdString() + " at character " +
                                  std::to_string(pattern.patternErrorOffset() + 1));
    profile.identifyQuery = *query;
    profile.identifyMatch = *match;

    // The three lists follow the same rules, so one loop fills them through pointers into the
    // profile. The key also tells At where to place the reason.
    for (auto [key, list] : {std::pair{"before", &profile.before}, std::pair{"grab", &profile.grab},
                             std::pair{"after", &profile.after}}) {
        auto commands = ReadCommands(object, key);
        if (!commands)
            return at.At(key, commands.error());
        *list = std::move(*commands);
    }
    // Catches both a missing "grab" and an empty list, which ReadCommands lets through alike.
    if (profile.grab.empty())
        return at.At("grab", "\"grab\" must hold the commands that start the print or plot");

    auto expect = ReadText(object, "expect", false, "auto");
    if (!expect)
        return at.At("expect", expect.error());
    // ProfileLanguages is the one list behind both the test and the reason, so a language added
    // there is accepted and named here without further change.
    const auto& languages = ProfileLanguages();
    if (std::find(languages.begin(), languages.end(), *expect) == languages.end()) {
        std::string list;
        for (const std::string_view language : languages)
            list += std::string(list.empty() ? "" : ", ") + std::string(language);
        return at.At("expect", "\"expect\" must be one of " + list);
    }
    profile.expect = *expect;

    auto reply = ReadChoice(object, "reply", ProfileReply::Print,
                            {{"print", ProfileReply::Print}, {"block", ProfileReply::Block}});
    if (!reply)
        return at.At("reply", reply.error());
    profile.reply = *reply;
    auto role =
        ReadChoice(object, "role", ProfileRole::Talker,
                   {{"talker", ProfileRole::Talker}, {"controller", ProfileRole::Controller}});
    if (!role)
        return at.At("role", role.error());
    profile.role = *role;

    const QJsonValue timing = object.value("timing");
    if (!timing.isUndefined() && !timing.isObject())
        return at.At("timing", "\"timing\" must hold \"firstByteMs\" and \"quietMs\"");
    // A missing "timing" turns into an empty object here, so both waits keep the values
    // InstrumentProfile starts with. One wait may also be given without the other.
    auto firstByte = ReadWait(timing.toObject(), "firstByteMs", profile.firstByteMs);
    if (!firstByte)
        return at.At("firstByteMs", firstByte.error());
    auto quiet = ReadWait(timing.toObject(), "quietMs", profile.quietMs);
    if (!quiet)
        return at.At("quietMs", quiet.error());
    profile.firstByteMs = *firstByte;
    profile.quietMs = *quiet;

    // A profile that does not say how it was checked counts as "manual".
    auto checked =
        ReadChoice(object, "checked", std::string("manual"),
                   {{"manual", std::string("manual")}, {"instrument", std::string("instrument")}});
    if (!checked)
        return at.At("checked", checked.error());
    profile.checked = *checked;
    auto source = ReadText(object, "source", false);
    if (!source)
        return at.At("source", source.error());
    profile.source = *source;
    auto notes = ReadText(object, "notes", false);
    if (!notes)
        return at.At("notes", notes.error());
    return profile;
}

void LoadFolder(const std::string& folder, bool builtIn,
                std::map<std::string, InstrumentProfile>& byName,
                std::vector<std::string>& problems) {
    if (folder.empty())
        return;
    const QDir dir(QString::fromStdString(folder));
    // A folder that does not exist gives an empty list, so a user without profiles of their own
    // causes no problem line. Sorting by name keeps the problems in the same order from run to
    // run.
    const QStringList files = dir.entryList({"*.json"}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const std::string path = dir.filePath(file).toStdString();
        const tl::expected<std::vector<uint8_t>, FileError> read = ReadWholeFile(path);
        if (!read) {
            problems.push_back(path + ": " + read.error().text);
            continue;
        }
        const std::vector<uint8_t>& bytes = *read;
        // A file of exactly the limit is still parsed; one byte more is refused before the parser
        // sees it.
        if (bytes.size() > kMaxProfileBytes) {
            problems.push_back(path + ": larger than " + std::to_string(kMaxProfileBytes / 1024) +
                               " KiB, which no profile needs");
            continue;
        }
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        Result profile = ParseProfile(text, path);
        if (!profile) {
            problems.push_back(profile.error());
            continue;
        }
        // The parser does not know which folder the text came from, so the mark is set here.
        profile->builtIn = builtIn;
        // A later profile of the same name takes the place of the earlier one. The map copies the
        // key before the assignment moves the profile away, so the name is still whole when it is
        // read. A user's file that failed above does not get here, and the built-in profile of
        // that name stays in use.
        byName[profile->name] = std::move(*profile);
    }
}

std::string Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

bool SameQuery(std::string_view a, std::string_view b) {
    // Queries are compared without regard to case or surrounding blanks and line ends, so "id?"
    // with a line feed equals "ID?".
    return QString::fromStdString(Trimmed(a))
               .compare(QString::fromStdString(Trimmed(b)), Qt::CaseInsensitive) == 0;
}

bool Matches(const InstrumentProfile& profile, const QString& answer) {
    const QRegularExpression pattern(QString::fromStdString(profile.identifyMatch),
                                     QRegularExpression::CaseInsensitiveOption);
    // The pattern may match anywhere in the answer: "X100" is found within "MAKER,X100,0,1.0". A
    // profile that must fit the whole answer needs its own anchors.
    return pattern.match(answer).hasMatch();
}

// The program's own executable, resolved.
QString ProgramPath() {
    // canonicalFilePath gives an empty text when the link cannot be resolved; BuiltInProfileFolder
    // tests for that.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

const std::vector<std::string_view>& ProfileLanguages() {
    // "auto" is what FromObject takes when "expect" is missing, so it has to stay in the list. The
    // views point to string literals and stay valid for the whole run.
    static const std::vector<std::string_view> languages = {
        "auto", "pcl", "hpgl", "escp", "escp2", "dpu", "bmp", "pcx", "tiff", "gif", "png", "eps"};
    return languages;
}

Result ParseProfile(std::string_view text, const std::string& fileName) {
    const Problems at(text, fileName);
    QJsonParseError error;
    // fromRawData does not copy the bytes, so the text must stay in place while it is parsed. The
    // error's offset counts bytes in that same text, which is what Place expects.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return at.AtOffset(static_cast<std::size_t>(error.offset),
                           error.errorString().toStdString());
    if (!document.isObject())
        return at.AtOffset(0, "a profile is one JSON object");
    return FromObject(document.object(), at, fileName);
}

const InstrumentProfile* ProfileSet::Find(std::string_view name) const {
    // The name must agree exactly, case included. The pointer leads into the set's own vector, so
    // it ends with the set and must not be kept over a change to the vector.
    for (const InstrumentProfile& profile : profiles)
        if (profile.name == name)
            return &profile;
    return nullptr;
}

ProfileSet LoadProfiles(const std::string& builtInFolder, const std::string& userFolder) {
    std::map<std::string, InstrumentProfile> byName;
    ProfileSet set;
    // The order of the two calls decides who wins: loaded second, the user's profiles replace
    // built-in ones.
    LoadFolder(builtInFolder, true, byName, set.problems);
    LoadFolder(userFolder, false, byName, set.problems);
    // The map hands the profiles over sorted by name, whichever folder they came from.
    // MatchIdentity takes the first that fits, so this order settles ties.
    for (auto& [name, profile] : byName)
        set.profiles.push_back(std::move(profile));
    return set;
}

ProfileSet LoadProfiles() {
    return LoadProfiles(BuiltInProfileFolder(), UserProfileFolder());
}

std::string BuiltInProfileFolder() {
    const QString program = ProgramPath();
    const QString build = QStringLiteral(ZORVIK_BUILD_DIR);
    const QString source = QStringLiteral(ZORVIK_SOURCE_PROFILES);
    // A program run from its build folder uses the profiles of the source tree. The added slash
    // keeps a neighbour such as "build2" from passing for "build".
    if (!program.isEmpty() && program.startsWith(build + '/') && QFileInfo(source).isDir())
        return source.toStdString();
    const QDir bin = QFileInfo(program).dir();
    // For an installed program the folder is found from the executable: /opt/z/bin leads to
    // /opt/z/share/zorvik/instruments. With no program path this would start from the current
    // folder, hence the test below.
    const QString beside =
        QDir::cleanPath(bin.filePath(QStringLiteral("../share/zorvik/instruments")));
    if (!program.isEmpty() && QFileInfo(beside).isDir())
        return beside.toStdString();
    // The last resort is returned without a look at whether it exists; LoadFolder finds no files
    // in a missing folder.
    return "/usr/share/zorvik/instruments";
}

std::string UserProfileFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The path is put together but the folder is not created.
    return QDir(config)
        .filePath(QStringLiteral("%1/%2/instruments")
                      .arg(QLatin1String(SettingsKeys::kOrganization),
                           QLatin1String(SettingsKeys::kApplication)))
        .toStdString();
}

const InstrumentProfile* MatchIdentity(const ProfileSet& set, std::string_view answer,
                                       std::string_view query) {
    const std::string trimmed = Trimmed(answer);
    if (trimmed.empty())
        return nullptr;
    // Latin-1 maps each byte to one character, so an answer with bytes that are no valid UTF-8
    // still reaches the patterns unchanged.
    const QString text =
        QString::fromLatin1(trimmed.data(), static_cast<qsizetype>(trimmed.size()));
    // Profiles that ask the query just answered come first, then all of them; within each round
    // talkers go before controllers. So for an answer to "ID?", a matching controller profile that
    // asks "ID?" wins over a matching talker profile that asks "*IDN?". Without a query the first
    // round is skipped. The result points into the set.
    for (const bool sameQuery : {true, false}) {
        if (sameQuery && query.empty())
            continue;
        for (const ProfileRole role : {ProfileRole::Talker, ProfileRole::Controller})
            for (const InstrumentProfile& profile : set.profiles)
                if (profile.role == role &&
                    (!sameQuery || SameQuery(profile.identifyQuery, query)) &&
                    Matches(profile, text))
                    return &profile;
    }
    return nullptr;
}

std::vector<std::string> IdentityQueries(const ProfileSet& set) {
    // These two are asked even when no profile is loaded, and they come first. The profiles' own
    // queries follow in the set's order, without repeats: a profile asking "id?" adds nothing.
    std::vector<std::string> queries = {"*IDN?", "ID?"};
    for (const InstrumentProfile& profile : set.profiles) {
        const bool known = std::any_of(queries.begin(), queries.end(), [&](const std::string& q) {
            return SameQuery(q, profile.identifyQuery);
        });
        if (!known)
            queries.push_back(Trimmed(profile.identifyQuery));
    }
    return queries;
}

namespace {

std::string AddressKey(int address) {
    return SettingsKeys::kInstrumentProfileAddressPrefix + std::to_string(address);
}

} // namespace

std::string RememberedProfile(int address) {
    // An address with nothing stored gives an empty name. A stored name may outlive its profile,
    // and ProfileSet::Find then returns null for it.
    return Profile::GetProfileString(SettingsKeys::kInstrumentProfileSection,
                                     AddressKey(address).c_str(), "");
}

bool RememberProfile(int address, const std::string& name, std::string* why) {
    // The name is stored as given, without a look at whether such a profile is loaded. A second
    // call for the same address replaces the first name.
    return Profile::WriteProfileString(SettingsKeys::kInstrumentProfileSection,
                                       AddressKey(address).c_str(), name, why);
}
