#pragma once

#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <vector>

// Instrument profiles: how to ask one kind of instrument for its screen.
// A profile is one JSON file (docs/profiles.md): the query that identifies
// the instrument and the pattern its answer matches, the commands that
// hold the screen still, start the print or plot, and give the instrument
// back, what language to expect and how long to wait. Profiles are data:
// nothing in them runs on the computer, and their commands go only to the
// instrument.

// How the screen comes back: as a print the instrument sends (ended by
// quiet on the line), or as one answer holding an image file, in a block
// with a length header.
enum class ProfileReply { Print, Block };

// Talker: the instrument sends its screen when the adapter addresses it to
// talk. Controller: it prints or plots only as the bus controller, to a
// printer or plotter it addresses itself (the Plotter mode plays one).
enum class ProfileRole { Talker, Controller };

struct InstrumentProfile {
    std::string name;       // the file's name without ".json"
    std::string instrument; // what it is for, as the user reads it
    std::string identifyQuery;
    std::string identifyMatch; // a regular expression, matched anywhere, case ignored
    std::vector<std::string> before;
    std::vector<std::string> grab;
    std::vector<std::string> after;
    std::string expect = "auto"; // a printer language, or "auto"
    ProfileReply reply = ProfileReply::Print;
    ProfileRole role = ProfileRole::Talker;
    int firstByteMs = 10000;        // how long the first byte may take
    int quietMs = 3000;             // the quiet that ends a print
    std::string checked = "manual"; // "manual" or "instrument"
    std::string source;             // the manual and page it was written from
    std::string path;               // the file it was read from
    bool builtIn = false;
};

// Bounds on what a profile may say.
inline constexpr int kMinProfileWaitMs = 100;
inline constexpr int kMaxProfileWaitMs = 600000;
inline constexpr std::size_t kMaxProfileBytes = 64 * 1024;
inline constexpr std::size_t kMaxProfileCommandLength = 1000;

// The printer languages a profile may expect, "auto" first.
const std::vector<std::string_view>& ProfileLanguages();

// Reads one profile from a file's text. fileName (the file's path) names
// it in the reasons, which have the form "<path>:<line>:<column>: <what>"
// (without line and column where the text has no place for it).
tl::expected<InstrumentProfile, std::string> ParseProfile(std::string_view text,
                                                          const std::string& fileName);

struct ProfileSet {
    std::vector<InstrumentProfile> profiles; // by name
    std::vector<std::string> problems;       // one line for each file left out

    const InstrumentProfile* Find(std::string_view name) const;
};

// Reads every "*.json" file of the built-in folder and then of the user's
// folder, where a profile replaces the built-in one of the same name. A
// file that cannot be read or parsed is reported in problems and left out;
// the others still load. A missing folder holds no profiles.
ProfileSet LoadProfiles(const std::string& builtInFolder, const std::string& userFolder);
// The same from the folders the program uses.
ProfileSet LoadProfiles();

// The built-in profiles: data/instruments of the source tree when the
// program runs from its build folder, else share/zorvik/instruments beside
// the program's bin folder (/usr/share/zorvik/instruments when installed).
std::string BuiltInProfileFolder();
// The user's own: Tovrane/Zorvik/instruments in the configuration folder
// (~/.config, or XDG_CONFIG_HOME).
std::string UserProfileFolder();

// The profile whose pattern an identity answer matches, or nullptr. The
// answer's surrounding blanks and line ends do not count. Profiles that
// identify with the query that got the answer come first, then the others;
// among them, those Get Screen can run (talkers) before the controllers,
// each in name order.
const InstrumentProfile* MatchIdentity(const ProfileSet& set, std::string_view answer,
                                       std::string_view query = {});

// The identity queries to try in turn: "*IDN?", "ID?", then every other
// query the profiles identify with, in name order, each once.
std::vector<std::string> IdentityQueries(const ProfileSet& set);

// The profile matched to the instrument at a GPIB address, as Identify
// remembered it; empty when none is.
std::string RememberedProfile(int address);
// Remembers the profile matched to the instrument at an address. False
// with the reason when the settings cannot be written.
bool RememberProfile(int address, const std::string& name, std::string* why = nullptr);
