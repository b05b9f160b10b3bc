#include "crash/fault_log_file.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "crash/module_table.h"

namespace {

// Opens path for the log and empties it. Fails on a symbolic link
// (O_NOFOLLOW), a name with more than one link, and anything that is not a
// regular file (a FIFO opens without waiting for a reader, then counts as
// not regular).
int OpenLogFile(const char* path) {
    const int fd =
        ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0)
        return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The whole log at path, or none: a log the file did not take in full is
// removed again.
bool WriteLogAt(const char* path, const FaultRecord& fault, std::span<const MemoryRange> readable) {
    const int fd = OpenLogFile(path);
    if (fd < 0)
        return false;
    bool written = WriteFaultLog(fd, fault, readable, RecordedModules());
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(path);
    return written;
}

// The current folder's path, then "/" and the log's name.
void CurrentFolderLogPath(TextBuffer& path) {
    char folder[PATH_MAX] = {};
    path.Clear();
    // The system call itself: the library's getcwd may allocate.
    if (::syscall(SYS_getcwd, folder, sizeof folder) > 0 && folder[0] == '/') {
        path.Add(folder);
        if (path.data()[path.size() - 1] != '/')
            path.Add('/');
    }
    path.Add(kFaultLogName);
}

// mkdir -p, for the user alone.
void MakeFolders(const char* folder) {
    char partial[PATH_MAX] = {};
    std::size_t i = 0;
    for (; folder[i] && i + 1 < sizeof partial; ++i) {
        if (folder[i] == '/' && i > 0)
            ::mkdir(partial, 0700);
        partial[i] = folder[i];
    }
    ::mkdir(partial, 0700);
}

bool Absolute(const char* path) {
    return path && path[0] == '/';
}

} // namespace

std::string FaultLogFallbackFolder(const char* stateHome, const char* home) {
    if (Absolute(stateHome))
        return std::string(stateHome) + "/Zorvik";
    if (Absolute(home))
        return std::string(home) + "/.local/state/Zorvik";
    return {};
}

bool WriteFaultLogFile(const FaultRecord& fault, std::span<const MemoryRange> readable,
                       const char* fallbackFolder, TextBuffer& path) {
    if (WriteLogAt(kFaultLogName, fault, readable)) {
        CurrentFolderLogPath(path);
        return true;
    }
    if (!fallbackFolder || !fallbackFolder[0])
        return false;
    MakeFolders(fallbackFolder);
    path.Clear();
    path.Add(fallbackFolder).Add('/').Add(kFaultLogName);
    if (path.size() == path.capacity())
        return false; // cut off: not the path of the log
    return WriteLogAt(path.data(), fault, readable);
}
