/*
 * Turns the errno value of a failed port open into a hint for the user: the error picks a branch,
 * which looks at the system afresh and builds the text. For a permission error, the device's group
 * is compared with the groups the account is listed in and with those this process carries. The
 * other branches name the ports present or the processes holding this one. An error without a
 * branch gives an empty string.
 */
#include "link/port_advice.h"

#include <algorithm>
#include <cerrno>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "link/port_holders.h"
#include "link/port_list.h"

namespace {

// The group that Debian and its kin give serial ports.
constexpr const char* kSerialGroup = "dialout";

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    // A return of 0 with found still null means there is no such group, so both are checked.
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // gr_name points into buffer, so it is copied into the returned string before buffer goes.
    return found->gr_name;
}

// The group whose members may read and write the device; the usual serial
// group when the device gives its group no such right (or cannot be seen).
std::pair<std::string, gid_t> PortGroup(const std::string& name) {
    struct stat device {};
    // Both group bits must be set: mode 0660 passes, 0640 does not. Group 0 is passed over so that
    // joining root's group is not suggested.
    if (::stat(name.c_str(), &device) == 0 && device.st_gid != 0 &&
        (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
        if (std::string group = GroupName(device.st_gid); !group.empty())
            return {group, device.st_gid};
    }
    group* entry = ::getgrnam(kSerialGroup);
    // The value -1 marks a group this system lacks; the name is still given for the text.
    return {kSerialGroup, entry ? entry->gr_gid : static_cast<gid_t>(-1)};
}

// The account the program runs as: its name and its own group.
struct Account {
    std::string name;
    gid_t gid = 0;
};

std::optional<Account> CurrentAccount() {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return Account{found->pw_name, found->pw_gid};
}

// Whether the account is listed as a member of the group (it has it from
// its next login on).
bool AccountInGroup(const Account& account, gid_t wanted) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // When the array is too small, the call fails and leaves the needed number in count, so the
    // second try has room.
    if (::getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(account.name.c_str(), account.gid, groups.data(), &count) < 0)
            return false;
    }
    // On success count is the number found, say 3 of 64; without the cut, the unused zeros would
    // match group 0.
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

// Whether this process has the group now.
bool ProcessInGroup(gid_t wanted) {
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0 && ::getgroups(count, groups.data()) < 0)
        return false;
    // The effective group is compared separately because getgroups need not include it.
    return ::getegid() == wanted || std::find(groups.begin(), groups.end(), wanted) != groups.end();
}

std::string PermissionAdvice(const std::string& name) {
    const auto [group, gid] = PortGroup(name);
    const std::optional<Account> account = CurrentAccount();
    if (account && gid != static_cast<gid_t>(-1) && AccountInGroup(*account, gid) &&
        !ProcessInGroup(gid))
        return "You are a member of the group \"" + group +
               "\" that may use it, but this session is not yet: log out and back in.";
    // Without an account entry the text carries a literal $USER, which the user's shell fills in.
    return "To use serial ports, join the group \"" + group + "\": sudo usermod -aG " + group +
           " " + (account ? account->name : "$USER") + ", then log out and back in.";
}

std::string MissingPortAdvice() {
    const std::vector<SerialPortEntry> ports = ListSerialPorts();
    if (ports.empty())
        return "No serial port is plugged in.";
    std::string list;
    for (const SerialPortEntry& port : ports) {
        list += list.empty() ? "" : ", ";
        list += port.path;
    }
    return (ports.size() == 1 ? "The serial port here is " : "The serial ports here are ") + list +
           ".";
}

std::string BusyAdvice(const std::string& name) {
    const std::vector<PortHolder> holders = FindPortHolders(name);
    if (holders.empty())
        return {};
    std::string list;
    for (const PortHolder& holder : holders) {
        list += list.empty() ? "" : ", ";
        list += holder.name + " (process " + std::to_string(holder.pid) + ")";
    }
    return "It is in use by " + list + ".";
}

} // namespace

std::string OpenFailureAdvice(int error, const std::string& name) {
    switch (error) {
    case EACCES:
    case EPERM:
        return PermissionAdvice(name);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return MissingPortAdvice();
    case EBUSY:
        return BusyAdvice(name);
    default:
        return {};
    }
}
