#include "link/port_holders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProc = "/proc";

// A process folder's number, or -1 for the other entries of /proc.
int ProcessNumber(const fs::path& entry) {
    const std::string name = entry.filename().string();
    int pid = -1;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    return ec == std::errc() && end == name.data() + name.size() ? pid : -1;
}

// "MAJOR:MINOR:INODE" as /proc/locks writes a file (hexadecimal device
// numbers, decimal inode).
std::string LockKey(const struct stat& file) {
    std::ostringstream key;
    key << std::hex << std::setfill('0');
    key.width(2);
    key << major(file.st_dev) << ':';
    key.width(2);
    key << minor(file.st_dev) << ':' << std::dec << file.st_ino;
    return key.str();
}

// The process numbers that hold a lock on the file; lines of processes
// waiting for a lock ("->") are passed over.
void AddLockHolders(const struct stat& file, std::set<int>& pids) {
    std::ifstream locks(std::string(kProc) + "/locks");
    const std::string key = LockKey(file);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (!(fields >> number >> kind) || kind == "->")
            continue;
        if (!(fields >> mode >> access >> pid >> where) || where != key)
            continue;
        if (const int n = ProcessNumber(pid); n > 0)
            pids.insert(n);
    }
}

// The process numbers with a descriptor on the file. A descriptor's link is
// read, never followed, so no device is touched.
void AddOpenHolders(const fs::path& target, std::set<int>& pids) {
    std::error_code ec;
    for (const fs::directory_entry& process : fs::directory_iterator(kProc, ec)) {
        const int pid = ProcessNumber(process.path());
        if (pid <= 0)
            continue;
        std::error_code fdError;
        for (const fs::directory_entry& fd :
             fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError) == target && !linkError) {
                pids.insert(pid);
                break;
            }
        }
    }
}

std::string CommandName(int pid) {
    std::ifstream in(std::string(kProc) + "/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name.empty() ? "a program" : name;
}

} // namespace

std::vector<PortHolder> FindPortHolders(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0)
        return {};
    std::set<int> pids;
    AddLockHolders(file, pids);
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (!ec)
        AddOpenHolders(target, pids);
    std::vector<PortHolder> holders;
    holders.reserve(pids.size());
    for (const int pid : pids)
        holders.push_back({pid, CommandName(pid)});
    return holders;
}
