#include "link/port_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// The kernel names of the USB serial devices that are listed.
constexpr const char* kTtyPrefixes[] = {"ttyUSB", "ttyACM"};
// How far up from a tty's device folder the USB device may sit (port,
// interface, device).
constexpr int kMaxUsbLevels = 4;

// The first line of a sysfs attribute, or empty.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

// "Manufacturer Product" of the USB device a tty belongs to, from its
// strings or, when it has none, its vendor and product numbers.
std::string UsbDescription(const PortListRoots& roots, const std::string& ttyName) {
    std::error_code ec;
    fs::path folder = fs::canonical(fs::path(roots.sys) / "class/tty" / ttyName / "device", ec);
    if (ec)
        return {};
    const fs::path sysRoot = fs::weakly_canonical(roots.sys, ec);
    for (int level = 0; level < kMaxUsbLevels && folder.has_relative_path() && folder != sysRoot;
         ++level, folder = folder.parent_path()) {
        const std::string vendorId = ReadAttribute(folder / "idVendor");
        if (vendorId.empty())
            continue;
        const std::string maker = ReadAttribute(folder / "manufacturer");
        const std::string product = ReadAttribute(folder / "product");
        if (maker.empty() && product.empty())
            return "USB " + vendorId + ":" + ReadAttribute(folder / "idProduct");
        if (maker.empty() || product.empty() || product.rfind(maker, 0) == 0)
            return product.empty() ? maker : product;
        std::string name = maker + ' ';
        name += product;
        return name;
    }
    return {};
}

std::string Describe(const PortListRoots& roots, const std::string& ttyName) {
    const std::string usb = UsbDescription(roots, ttyName);
    return usb.empty() ? ttyName : usb + " (" + ttyName + ")";
}

// The by-id links, sorted, each described by the tty it points at.
std::vector<SerialPortEntry> ByIdPorts(const PortListRoots& roots) {
    std::vector<SerialPortEntry> ports;
    std::error_code ec;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(roots.dev) / "serial/by-id", ec)) {
        std::error_code linkError;
        // The links are relative ("../../ttyUSB0"); only the tty's name is
        // needed, which keeps a made-up tree inside itself.
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        const std::string ttyName = linkError ? std::string() : target.filename().string();
        if (ttyName.empty() || !fs::exists(fs::path(roots.dev) / ttyName, linkError))
            continue;
        ports.push_back({entry.path().string(), Describe(roots, ttyName)});
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.path < b.path; });
    return ports;
}

// The number after the prefix, or -1 when the rest is not all digits.
long TtyNumber(const std::string& name, std::size_t prefixLength) {
    const std::string digits = name.substr(prefixLength);
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return -1;
    return std::stol(digits);
}

// <dev>/ttyUSB<n> and <dev>/ttyACM<n>, by prefix and then by number.
std::vector<SerialPortEntry> TtyPorts(const PortListRoots& roots) {
    std::vector<std::tuple<int, long, std::string>> found;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(roots.dev, ec)) {
        const std::string name = entry.path().filename().string();
        for (int kind = 0; kind < static_cast<int>(std::size(kTtyPrefixes)); ++kind) {
            const std::string prefix = kTtyPrefixes[kind];
            if (name.rfind(prefix, 0) != 0)
                continue;
            if (const long number = TtyNumber(name, prefix.size()); number >= 0)
                found.emplace_back(kind, number, name);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<SerialPortEntry> ports;
    for (const auto& [kind, number, name] : found) {
        const std::string usb = UsbDescription(roots, name);
        ports.push_back({(fs::path(roots.dev) / name).string(), usb});
    }
    return ports;
}

} // namespace

std::vector<SerialPortEntry> ListSerialPorts(const PortListRoots& roots) {
    std::vector<SerialPortEntry> ports = ByIdPorts(roots);
    std::vector<SerialPortEntry> ttys = TtyPorts(roots);
    ports.insert(ports.end(), std::make_move_iterator(ttys.begin()),
                 std::make_move_iterator(ttys.end()));
    return ports;
}
