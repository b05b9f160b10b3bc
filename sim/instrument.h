#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "state_block.h"

// The simulated spectrum analyser behind the adapter. It takes the lines
// the adapter passes on: "ID;" (identity), "TC;" (send the state block) and
// "RST;" (take a new state block from the data lines that follow, up to the
// return to local).
class Instrument {
public:
    using StateListener = std::function<void(const StateBlock&)>;

    Instrument(StateBlock state, StateListener onStateChanged);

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

    static constexpr std::string_view kIdentity = "HP8563E,ZORVIK-SIM,1.0\r\n";

private:
    struct CommandEntry {
        std::string_view name;
        std::vector<uint8_t> (Instrument::*run)();
    };
    static const CommandEntry kCommands[];

    std::vector<uint8_t> Identify();
    std::vector<uint8_t> SendState();
    std::vector<uint8_t> BeginRestore();
    void FinishRestore();

    StateBlock m_state;
    StateListener m_onStateChanged;
    bool m_restoring = false;
    std::vector<uint8_t> m_restoreData;
    bool m_identified = false;
    std::function<void(std::vector<uint8_t>)> m_onAnswer;
};
