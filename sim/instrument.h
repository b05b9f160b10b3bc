#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state_block.h"

// The simulated spectrum analyser behind the adapter. It takes the lines
// the adapter passes on: "ID;" (identity), "TC;" (send the state block),
// "RST;" (take a new state block from the data lines that follow, up to the
// return to local), and the requests that instrument profiles send: the
// identity queries, holding and releasing the sweep, and printing, plotting
// or sending the screen as an image file (the table kCommands lists them).
class Instrument {
public:
    using StateListener = std::function<void(const StateBlock&)>;

    // What a grab request asks for: a print of the screen (raster
    // graphics), a plot (HP-GL), or the screen as a BMP file.
    enum class Grab { Print, Plot, ScreenImage };
    // Runs a grab request: a print or plot is queued as a print and
    // answers nothing here; the screen image is the answer.
    using GrabHandler = std::function<std::vector<uint8_t>(Grab)>;

    // identity: what the identity queries answer. Text of the 488.2 form,
    // four fields separated by commas, answers "*IDN?" and "OUTPIDEN;";
    // any other text answers "ID;" and "ID?", as older instruments do.
    Instrument(StateBlock state, StateListener onStateChanged, std::string identity = {},
               GrabHandler onGrab = {});

    // One line addressed to the instrument, without its line end. Returns
    // what the instrument answers, empty when it has nothing to say.
    std::vector<uint8_t> Receive(const std::vector<uint8_t>& line);
    // Device clear: a state transfer in progress is dropped.
    void DeviceClear();
    // Return to local: a state transfer in progress ends and, when its data
    // holds a whole block, becomes the state. True when this ends a
    // connection's set-up, that is an identify came since the last local.
    bool GoLocal();

    const StateBlock& State() const { return m_state; }

    // As the bus controller: the next line received is the answer to a
    // question the instrument asked, handed to onAnswer, not a command.
    void AwaitAnswer(std::function<void(std::vector<uint8_t>)> onAnswer);
    bool AwaitingAnswer() const { return static_cast<bool>(m_onAnswer); }

    // Whether the sweep is held (a single sweep taken, or a hold) until a
    // continuous sweep is asked for again.
    bool Held() const { return m_held; }

    static constexpr std::string_view kIdentity = "HP8563E,ZORVIK-SIM,1.0";

    // The requests it answers, a line each, for zorvik-sim --help.
    static std::string RequestHelp();

private:
    // One request the instrument answers: its name (upper case, without
    // ";"), and the help line for the group it leads (nullptr for the
    // others of the group).
    struct CommandEntry {
        std::string_view name;
        std::vector<uint8_t> (Instrument::*run)(std::string_view argument);
        const char* help;
    };
    static const CommandEntry kCommands[];

    bool NewIdentityForm() const;
    std::vector<uint8_t> IdentityAnswer(bool newForm) const;

    std::vector<uint8_t> Identify(std::string_view);
    std::vector<uint8_t> IdentifyQuery(std::string_view);
    std::vector<uint8_t> IdentifyNew(std::string_view);
    std::vector<uint8_t> SendState(std::string_view);
    std::vector<uint8_t> BeginRestore(std::string_view);
    std::vector<uint8_t> Hold(std::string_view);
    std::vector<uint8_t> Release(std::string_view);
    std::vector<uint8_t> PrintScreen(std::string_view);
    std::vector<uint8_t> PlotScreen(std::string_view);
    std::vector<uint8_t> ScreenImage(std::string_view argument);
    std::vector<uint8_t> RunGrab(Grab grab);
    void FinishRestore();

    StateBlock m_state;
    StateListener m_onStateChanged;
    bool m_restoring = false;
    std::vector<uint8_t> m_restoreData;
    std::string m_identity;
    GrabHandler m_onGrab;
    bool m_identified = false;
    bool m_held = false;
    std::function<void(std::vector<uint8_t>)> m_onAnswer;
};
