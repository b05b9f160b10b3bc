/*
 * Simulates the instrument behind the adapter: Receive takes one line and returns the bytes to
 * answer. A line goes to a waiting answer handler first, else to a running state transfer, else it
 * is split into commands that are looked up in kCommands. RST starts a transfer, later lines fill
 * m_restoreData, and GoLocal ends it and installs the new state; DeviceClear abandons it. GoLocal
 * also reports whether an ID came since the last call, which is how a client's set-up is
 * recognised. Screen grabs are left to the handler given to the constructor.
 */
#include "instrument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

// One command of a line: the text up to a ';', spaces around it dropped,
// upper case.
std::string Normalise(std::string_view text) {
    // The casts matter: isspace is undefined for a negative char, which bytes from 0x80 up can be.
    // Line ends and tabs count as space here too.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

} // namespace

// Names must be in upper case, since Receive compares them with normalised text. An entry with
// null help still works but is left out of RequestHelp, which suits further spellings of a command
// already described.
const Instrument::CommandEntry Instrument::kCommands[] = {
    {"ID", &Instrument::Identify,
     "ID; ID?: the identity, when --identity is not of the 488.2 form (ID; also marks a "
     "connection's set-up)"},
    {"ID?", &Instrument::IdentifyQuery, nullptr},
    {"*IDN?", &Instrument::IdentifyNew,
     "*IDN? OUTPIDEN;: the identity, when --identity has four fields separated by commas"},
    {"OUTPIDEN", &Instrument::IdentifyNew, nullptr},
    {"TC", &Instrument::SendState, "TC;: the state block"},
    {"RST", &Instrument::BeginRestore, "RST;: take a state block from the data lines that follow"},
    {"SNGLS", &Instrument::Hold,
     "SNGLS; TS; HOLD;: hold the sweep; CONTS; CONT;: sweep again (hp8563e-*, hp8753-plot)"},
    {"TS", &Instrument::Hold, nullptr},
    {"HOLD", &Instrument::Hold, nullptr},
    {"CONTS", &Instrument::Release, nullptr},
    {"CONT", &Instrument::Release, nullptr},
    {"PRINT", &Instrument::PrintScreen,
     "PRINT;: print the screen as raster graphics (hp8563e-print)"},
    {"PLOT", &Instrument::PlotScreen,
     "PLOT; OUTPPLOT;: plot the screen in HP-GL (hp8563e-plot, hp8753-plot)"},
    {"OUTPPLOT", &Instrument::PlotScreen, nullptr},
    {":HCOPY:SDUMP:DATA?", &Instrument::ScreenImage,
     ":HCOPy:SDUMp:DATA? [BMP]: the screen as a BMP file in a #<n><len> block (agilent-e4406a)"},
    {":HCOP:SDUM:DATA?", &Instrument::ScreenImage, nullptr},
    {"HCOPY:SDUMP:DATA?", &Instrument::ScreenImage, nullptr},
    {"HCOP:SDUM:DATA?", &Instrument::ScreenImage, nullptr},
};

std::string Instrument::RequestHelp() {
    std::string text;
    for (const CommandEntry& entry : kCommands)
        if (entry.help)
            text += std::string("  ") + entry.help + "\n";
    return text;
}

Instrument::Instrument(StateBlock state, StateListener onStateChanged, std::string identity,
                       GrabHandler onGrab)
    : m_state(std::move(state)), m_onStateChanged(std::move(onStateChanged)),
      m_identity(identity.empty() ? std::string(kIdentity) : std::move(identity)),
      m_onGrab(std::move(onGrab)) {}

// Holds one handler for one line: the next line received goes to it whatever it contains, and a
// second call before then replaces the first handler.
void Instrument::AwaitAnswer(std::function<void(std::vector<uint8_t>)> onAnswer) {
    m_onAnswer = std::move(onAnswer);
}

std::vector<uint8_t> Instrument::Receive(const std::vector<uint8_t>& line) {
    if (m_onAnswer) {
        // Taken out first: the answer may lead to the next question.
        const auto onAnswer = std::move(m_onAnswer);
        // A moved-from std::function isn't guaranteed to be empty, so it is cleared by hand. This
        // has to come before the call, or it would wipe a handler set from inside onAnswer.
        m_onAnswer = nullptr;
        onAnswer(line);
        return {};
    }
    // Transfer lines are kept whole, without looking for commands, as state bytes may well contain
    // a ';' or spell a name. Only GoLocal and DeviceClear leave this mode.
    if (m_restoring) {
        m_restoreData.insert(m_restoreData.end(), line.begin(), line.end());
        return {};
    }
    std::vector<uint8_t> answer;
    const std::string text(line.begin(), line.end());
    std::size_t start = 0;
    // Commands are separated by ';'. A state transfer takes the rest of the
    // line's commands out of play.
    while (start < text.size() && !m_restoring) {
        // The last command needs no ';': npos becomes the text's length, and start then lies one
        // past it, which ends the loop. For "ID;TC" end is 2, then 5.
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string command = Normalise(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (command.empty())
            continue;
        // The command's name, then its argument after a blank.
        const std::size_t blank = std::min(command.find(' '), command.size());
        // A view into command, which outlives its use in this round of the loop.
        const std::string_view name = std::string_view(command).substr(0, blank);
        // Normalised again to drop the blank that substr leaves in front. ":HCOPy:SDUMp:DATA? bmp"
        // gives the name ":HCOPY:SDUMP:DATA?" and the argument "BMP".
        const std::string argument = Normalise(std::string_view(command).substr(blank));
        const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const CommandEntry& e) { return e.name == name; });
        if (entry == std::end(kCommands)) {
            std::fprintf(stderr, "zorvik-sim: instrument ignores '%s'\n", command.c_str());
            // An unknown command is skipped alone; the rest of the line still runs.
            continue;
        }
        const std::vector<uint8_t> part = (this->*entry->run)(argument);
        // The line's answers are joined in command order into one, so the adapter adds at most one
        // end character for them all. What was gathered before an RST is still returned.
        answer.insert(answer.end(), part.begin(), part.end());
    }
    return answer;
}

// Drops a half-received transfer and keeps the present state. The hold, the ID mark and a waiting
// answer handler are not touched.
void Instrument::DeviceClear() {
    m_restoring = false;
    m_restoreData.clear();
}

bool Instrument::GoLocal() {
    // Nothing in the data lines marks their end, so going local is what closes the transfer.
    if (m_restoring)
        FinishRestore();
    const bool connected = m_identified;
    // Reset so that a further "++loc" without a new ID doesn't count as another connection.
    m_identified = false;
    return connected;
}

bool Instrument::NewIdentityForm() const {
    // Four fields have three commas between them.
    return std::count(m_identity.begin(), m_identity.end(), ',') == 3;
}

std::vector<uint8_t> Instrument::IdentityAnswer(bool newForm) const {
    // An identity answers only the queries of its own form; the other form gets silence, so a
    // client trying both hears one reply.
    if (newForm != NewIdentityForm())
        return {};
    const std::string line = m_identity + "\r\n";
    return {line.begin(), line.end()};
}

std::vector<uint8_t> Instrument::Identify(std::string_view) {
    // Set even when the identity is of the new form and the answer is empty. ID? gives the same
    // answer but leaves the mark alone.
    m_identified = true;
    return IdentityAnswer(false);
}

std::vector<uint8_t> Instrument::IdentifyQuery(std::string_view) {
    return IdentityAnswer(false);
}

std::vector<uint8_t> Instrument::IdentifyNew(std::string_view) {
    return IdentityAnswer(true);
}

std::vector<uint8_t> Instrument::SendState(std::string_view) {
    return m_state;
}

std::vector<uint8_t> Instrument::Hold(std::string_view) {
    m_held = true;
    return {};
}

std::vector<uint8_t> Instrument::Release(std::string_view) {
    m_held = false;
    return {};
}

std::vector<uint8_t> Instrument::PrintScreen(std::string_view) {
    return RunGrab(Grab::Print);
}

std::vector<uint8_t> Instrument::PlotScreen(std::string_view) {
    return RunGrab(Grab::Plot);
}

std::vector<uint8_t> Instrument::ScreenImage(std::string_view argument) {
    // The argument arrives in upper case, so "bmp" is accepted as well; none at all also means
    // BMP.
    if (!argument.empty() && argument != "BMP") {
        std::fprintf(stderr, "zorvik-sim: the screen image comes as BMP only, not '%.*s'\n",
                     static_cast<int>(argument.size()), argument.data());
        return {};
    }
    return RunGrab(Grab::ScreenImage);
}

std::vector<uint8_t> Instrument::RunGrab(Grab grab) {
    // Without a handler a grab gives no answer.
    return m_onGrab ? m_onGrab(grab) : std::vector<uint8_t>{};
}

std::vector<uint8_t> Instrument::BeginRestore(std::string_view) {
    // This flag also stops the loop in Receive: in "RST;ID;" the ID is neither run nor kept as
    // data.
    m_restoring = true;
    m_restoreData.clear();
    return {};
}

void Instrument::FinishRestore() {
    m_restoring = false;
    std::optional<StateBlock> block = TakeStateBlock(m_restoreData);
    if (!block) {
        std::fprintf(stderr,
                     "zorvik-sim: state transfer of %zu bytes holds no whole state block; "
                     "state kept\n",
                     m_restoreData.size());
    } else {
        // Replaced only by a block that was found whole, and before the listener runs, so the
        // listener is given the new state.
        m_state = std::move(*block);
        if (m_onStateChanged)
            m_onStateChanged(m_state);
    }
    // Cleared last, because the message above still reports its size.
    m_restoreData.clear();
}
