/*
 * Client bytes go through the line framer to OnLine, which sends adapter commands to RunCommand
 * and other lines to the instrument. RunCommand looks the name up in two tables, one pointing at
 * int settings and one at member functions. Settings shape the way back: FromInstrument either
 * delivers an answer at once or keeps it in m_talk until Read. The adapter's own replies bypass
 * that buffer. Setting commands can also call the two listeners, which report what the adapter now
 * listens to on the bus.
 */
#include "adapter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Printable form of a line for the log.
std::string Printable(const std::vector<uint8_t>& bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", b);
            out += hex;
        }
    }
    return out;
}

} // namespace

// The "++" commands that set a number (or, without an argument, answer it).
const Adapter::SettingEntry Adapter::kSettingCommands[] = {
    {"addr", &Settings::addr, 0, 30},
    {"auto", &Settings::autoRead, 0, 1},
    {"eoi", &Settings::eoi, 0, 1},
    {"eos", &Settings::eos, 0, 3},
    {"eot_enable", &Settings::eotEnable, 0, 1},
    {"eot_char", &Settings::eotChar, 0, 255},
    {"mode", &Settings::mode, 0, 1},
    {"lon", &Settings::listenOnly, 0, 1},
};

// The "++" commands that do something.
const Adapter::ActionEntry Adapter::kActionCommands[] = {
    {"loc", &Adapter::Local},
    {"clr", &Adapter::Clear},
    {"ver", &Adapter::Version},
    {"read", &Adapter::Read},
};

Adapter::Adapter(Instrument& instrument, Sink toClient, std::function<void()> onConnected,
                 bool verbose)
    : m_instrument(instrument), m_toClient(std::move(toClient)),
      m_onConnected(std::move(onConnected)), m_verbose(verbose) {}

void Adapter::Receive(const uint8_t* data, std::size_t count) {
    m_framer.Feed(data, count, [this](const FramedLine& line) { OnLine(line); });
}

void Adapter::OnLine(const FramedLine& line) {
    if (m_verbose)
        std::fprintf(stderr, "zorvik-sim: %s %s\n", line.command ? "adapter" : "instrument",
                     Printable(line.bytes).c_str());
    if (line.command) {
        // Skips the leading "++". The subtraction is unsigned, so it relies on the framer marking
        // as commands only lines of at least two bytes.
        RunCommand(std::string_view(reinterpret_cast<const char*>(line.bytes.data()) + 2,
                                    line.bytes.size() - 2));
        return;
    }
    std::vector<uint8_t> answer = m_instrument.Receive(line.bytes);
    if (!answer.empty())
        FromInstrument(std::move(answer));
}

void Adapter::RunCommand(std::string_view text) {
    text = Trim(text);
    // Without a space find gives npos; min turns that into the text's length, so the second substr
    // yields an empty argument instead of throwing. "addr 5" splits into "addr" and "5".
    const std::size_t space = std::min(text.find(' '), text.size());
    const std::string_view name = text.substr(0, space);
    const std::string_view arg = Trim(text.substr(space));
    for (const SettingEntry& entry : kSettingCommands)
        if (entry.name == name)
            return RunSetting(entry, arg);
    for (const ActionEntry& entry : kActionCommands)
        if (entry.name == name)
            return (this->*entry.run)(arg);
    std::fprintf(stderr, "zorvik-sim: adapter ignores '++%.*s'\n", static_cast<int>(text.size()),
                 text.data());
}

void Adapter::RunSetting(const SettingEntry& entry, std::string_view arg) {
    // No argument means a query, answered with the current value and leaving the setting alone.
    if (arg.empty())
        return Answer(std::to_string(m_settings.*entry.field));
    int value = 0;
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), value);
    // The whole argument must be a number in the entry's range, ends included. "5x" stops before
    // the x and is refused, as is 31 for addr; the old value then stays.
    if (ec != std::errc() || end != arg.data() + arg.size() || value < entry.minimum ||
        value > entry.maximum) {
        std::fprintf(stderr, "zorvik-sim: adapter ignores '++%.*s %.*s'\n",
                     static_cast<int>(entry.name.size()), entry.name.data(),
                     static_cast<int>(arg.size()), arg.data());
        return;
    }
    // Stored before the listeners run, so that one asking ListensAt or ListensOnly sees the new
    // value.
    m_settings.*entry.field = value;
    const bool busSetting = entry.field == &Settings::mode || entry.field == &Settings::addr;
    // Fires even when the value is unchanged. With addr 18, "++mode 0" reports 18 and a following
    // "++addr 5" reports 5; in mode 1 neither is reported.
    if (busSetting && m_settings.mode == 0 && m_onDeviceAddress)
        m_onDeviceAddress(m_settings.addr);
    const bool listenSetting =
        entry.field == &Settings::mode || entry.field == &Settings::listenOnly;
    // The two settings may come in either order: "++lon 1" in mode 1 stays silent until "++mode 0"
    // completes the pair.
    if (listenSetting && ListensOnly() && m_onListenOnly)
        m_onListenOnly();
}

// The end character is added before the auto read choice, so stored answers carry it too, one per
// answer. OnLine doesn't call this for an empty answer, which therefore sends no lone end
// character.
void Adapter::FromInstrument(std::vector<uint8_t> bytes) {
    if (m_settings.eotEnable)
        bytes.push_back(static_cast<uint8_t>(m_settings.eotChar));
    if (m_settings.autoRead)
        m_toClient(std::move(bytes));
    else
        m_talk.insert(m_talk.end(), bytes.begin(), bytes.end());
}

void Adapter::Answer(const std::string& text) {
    const std::string line = text + "\r\n";
    m_toClient(std::vector<uint8_t>(line.begin(), line.end()));
}

void Adapter::Local(std::string_view) {
    // GoLocal must stand first in the condition: it also completes a pending state transfer, which
    // has to happen even when nobody set m_onConnected.
    if (m_instrument.GoLocal() && m_onConnected)
        m_onConnected();
}

void Adapter::Clear(std::string_view) {
    m_instrument.DeviceClear();
}

void Adapter::Version(std::string_view) {
    Answer(std::string(kVersion));
}

void Adapter::Read(std::string_view) {
    // Answers gathered since the last read go out as one run. The exchange empties m_talk before
    // the callback starts, so the same bytes can't be delivered twice.
    if (!m_talk.empty())
        m_toClient(std::exchange(m_talk, {}));
}
