#include "instrument.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace {

// One command of a line: the text up to a ';', spaces around it dropped,
// upper case.
std::string Normalise(std::string_view text) {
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

const Instrument::CommandEntry Instrument::kCommands[] = {
    {"ID", &Instrument::Identify},
    {"TC", &Instrument::SendState},
    {"RST", &Instrument::BeginRestore},
};

Instrument::Instrument(StateBlock state, StateListener onStateChanged)
    : m_state(std::move(state)), m_onStateChanged(std::move(onStateChanged)) {}

void Instrument::AwaitAnswer(std::function<void(std::vector<uint8_t>)> onAnswer) {
    m_onAnswer = std::move(onAnswer);
}

std::vector<uint8_t> Instrument::Receive(const std::vector<uint8_t>& line) {
    if (m_onAnswer) {
        // Taken out first: the answer may lead to the next question.
        const auto onAnswer = std::move(m_onAnswer);
        m_onAnswer = nullptr;
        onAnswer(line);
        return {};
    }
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
        const std::size_t end = std::min(text.find(';', start), text.size());
        const std::string command = Normalise(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (command.empty())
            continue;
        const auto* entry = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const CommandEntry& e) { return e.name == command; });
        if (entry == std::end(kCommands)) {
            std::fprintf(stderr, "zorvik-sim: instrument ignores '%s'\n", command.c_str());
            continue;
        }
        const std::vector<uint8_t> part = (this->*entry->run)();
        answer.insert(answer.end(), part.begin(), part.end());
    }
    return answer;
}

void Instrument::DeviceClear() {
    m_restoring = false;
    m_restoreData.clear();
}

bool Instrument::GoLocal() {
    if (m_restoring)
        FinishRestore();
    const bool connected = m_identified;
    m_identified = false;
    return connected;
}

std::vector<uint8_t> Instrument::Identify() {
    m_identified = true;
    return {kIdentity.begin(), kIdentity.end()};
}

std::vector<uint8_t> Instrument::SendState() {
    return m_state;
}

std::vector<uint8_t> Instrument::BeginRestore() {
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
        m_state = std::move(*block);
        if (m_onStateChanged)
            m_onStateChanged(m_state);
    }
    m_restoreData.clear();
}
