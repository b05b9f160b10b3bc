#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument.h"
#include "line_framer.h"

// The simulated "++" USB-to-GPIB adapter: frames the client's bytes into
// lines, runs the lines that begin with "++" itself and passes the others
// to the instrument. The instrument's answers go to the client at once when
// auto read is on, else when the client asks with "++read".
class Adapter {
public:
    using Sink = std::function<void(std::vector<uint8_t>)>;

    // toClient receives every byte for the client; onConnected runs when a
    // client's set-up lines are complete (an identify, then "++loc").
    Adapter(Instrument& instrument, Sink toClient, std::function<void()> onConnected, bool verbose);

    void Receive(const uint8_t* data, std::size_t count);

    // Called with the adapter's address whenever it is in device mode and
    // its mode or address is set: it now listens on the bus at that address.
    void OnDeviceAddress(std::function<void(int)> listener) {
        m_onDeviceAddress = std::move(listener);
    }
    // In device mode at address: an instrument that is the controller can
    // talk to it there.
    bool ListensAt(int address) const { return m_settings.mode == 0 && m_settings.addr == address; }
    // Called whenever a setting leaves the adapter listening to all the bus
    // carries (device mode, ++lon 1), as a talk-only instrument needs.
    void OnListenOnly(std::function<void()> listener) { m_onListenOnly = std::move(listener); }
    bool ListensOnly() const { return m_settings.mode == 0 && m_settings.listenOnly == 1; }

    // The adapter's settings, as the "++" commands set and query them.
    struct Settings {
        int addr = 18;
        int autoRead = 0;
        int eoi = 1;
        int eos = 0;
        int eotEnable = 0;
        int eotChar = 10;
        int mode = 1;
        int listenOnly = 0;
    };
    const Settings& CurrentSettings() const { return m_settings; }

    static constexpr std::string_view kVersion = "Zorvik-sim GPIB-USB 1.0";

private:
    struct SettingEntry {
        std::string_view name;
        int Settings::*field;
        int minimum, maximum;
    };
    struct ActionEntry {
        std::string_view name;
        void (Adapter::*run)(std::string_view arg);
    };
    static const SettingEntry kSettingCommands[];
    static const ActionEntry kActionCommands[];

    void OnLine(const FramedLine& line);
    void RunCommand(std::string_view text);
    void RunSetting(const SettingEntry& entry, std::string_view arg);
    void FromInstrument(std::vector<uint8_t> bytes);
    void Answer(const std::string& text);

    void Local(std::string_view arg);
    void Clear(std::string_view arg);
    void Version(std::string_view arg);
    void Read(std::string_view arg);

    Instrument& m_instrument;
    Sink m_toClient;
    std::function<void()> m_onConnected;
    std::function<void(int)> m_onDeviceAddress;
    std::function<void()> m_onListenOnly;
    bool m_verbose;
    LineFramer m_framer;
    Settings m_settings;
    std::vector<uint8_t> m_talk; // answers waiting for "++read"
};
