#include "base/file_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr auto kStaleTemporaryAge = std::chrono::hours(24);
constexpr auto kSweepInterval = std::chrono::hours(1);

tl::unexpected<FileError> Fail(FileError::Step step, int code) {
    return tl::unexpected(FileError{step, code, std::strerror(code), false});
}

tl::unexpected<FileError> Refuse(std::string text) {
    return tl::unexpected(FileError{FileError::Step::Open, 0, std::move(text), true});
}

tl::unexpected<FileError> RefuseLarge() {
    return Refuse("larger than " + std::to_string(kMaxReadBytes >> 20) + " MiB");
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Closes now; false with errno set when the close reports an error.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Synced(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: a file that cannot be synced
}

// A writer's failure with its own reason.
tl::unexpected<FileError> WriteFailed(std::string why) {
    return tl::unexpected(FileError{FileError::Step::Write, 0, std::move(why), false});
}

// A content writer's failure as a text: its own reason, or errno's.
std::string WriterReason(const tl::expected<void, std::string>& written) {
    if (!written && !written.error().empty())
        return written.error();
    return std::strerror(errno != 0 ? errno : EIO);
}

// What write makes, in memory, through an anonymous memory file.
tl::expected<std::vector<uint8_t>, std::string> MakeInMemory(const ContentWriter& write) {
    Fd memory(::memfd_create("zorvik-content", MFD_CLOEXEC));
    if (memory.get() < 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    errno = 0;
    if (const auto written = write(memory.get()); !written)
        return tl::unexpected(WriterReason(written));
    const off_t size = ::lseek(memory.get(), 0, SEEK_END);
    if (size < 0 || ::lseek(memory.get(), 0, SEEK_SET) < 0)
        return tl::unexpected(std::string(std::strerror(errno)));
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(memory.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return tl::unexpected(n == 0 ? std::string("the content ended early")
                                         : std::string(std::strerror(errno)));
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

bool IsOurTemporary(const std::string& name) {
    const std::size_t marker = name.rfind(kTemporaryMarker);
    return !name.empty() && name[0] == '.' && marker != std::string::npos &&
           name.size() - marker == std::strlen(kTemporaryMarker) + 6;
}

// Removes temporary files of ours older than a day from folder.
// Whether the folder's leftovers are to be looked for now: at the first
// write in it, then at most once an hour, so that a batch writing many
// files into one folder does not read the folder again for each.
bool SweepDue(const fs::path& folder) {
    static std::mutex mutex;
    static std::map<std::string, std::chrono::steady_clock::time_point> swept;
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex);
    const auto [at, first] = swept.try_emplace(folder.lexically_normal().string(), now);
    if (!first && now - at->second < kSweepInterval)
        return false;
    at->second = now;
    return true;
}

void RemoveStaleTemporaries(const fs::path& folder) {
    if (!SweepDue(folder))
        return;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        if (!IsOurTemporary(entry.path().filename().string()) || !entry.is_regular_file(ec))
            continue;
        const auto written = entry.last_write_time(ec);
        if (!ec && now - written > kStaleTemporaryAge)
            fs::remove(entry.path(), ec);
    }
}

// The mode a new file gets: rw for all, less the process's umask. The umask
// can only be read by setting it, so it is read once, before files are
// written on several threads.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

// The file the name stands for: a symbolic link is written through to its
// target, as an editor would, instead of being replaced by a plain file.
fs::path Target(const std::string& path) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            return resolved;
    }
    return path;
}

// Writes bytes over the file itself. The room for them is reserved first,
// so that a full disk (or a file size limit) refuses the write while the
// old content is still whole, rather than leaving the file cut off; the
// file is cut to its new length only once every byte is written.
tl::expected<void, FileError> WriteInPlace(const fs::path& target, std::span<const uint8_t> bytes) {
    Fd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return Fail(FileError::Step::Open, errno);
    struct stat old {};
    if (::fstat(fd.get(), &old) != 0)
        return Fail(FileError::Step::Open, errno);
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0) {
        if (const int err = ::posix_fallocate(fd.get(), 0, size); err != 0) {
            // A reservation that failed part way may have lengthened the
            // file: it goes back to its old length, its content untouched.
            if (size > old.st_size && ::ftruncate(fd.get(), old.st_size) != 0)
                return Fail(FileError::Step::Write, errno);
            return Fail(FileError::Step::Write, err);
        }
    }
    if (!WriteAll(fd.get(), bytes) || ::ftruncate(fd.get(), size) != 0 || !Synced(fd.get()) ||
        !fd.Close())
        return Fail(FileError::Step::Write, errno);
    return {};
}

} // namespace

tl::expected<std::vector<uint8_t>, FileError> ReadWholeFile(const std::string& path) {
    // Non-blocking, so a FIFO without a writer is refused instead of waited on.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return Fail(FileError::Step::Open, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return Fail(FileError::Step::Open, errno);
    if (S_ISDIR(info.st_mode))
        return Fail(FileError::Step::Open, EISDIR);
    if (!S_ISREG(info.st_mode))
        return Refuse("not a regular file");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxReadBytes)
        return RefuseLarge();
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // The file may have grown since: read on, up to the cap.
            if (bytes.size() > kMaxReadBytes)
                return RefuseLarge();
            bytes.resize(bytes.size() + 4096);
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(FileError::Step::Read, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

tl::expected<void, FileError> CommitFile(const std::string& path,
                                         std::initializer_list<std::span<const uint8_t>> parts) {
    return CommitFileFrom(path, [&](int fd) -> tl::expected<void, std::string> {
        for (const std::span<const uint8_t> part : parts)
            if (!WriteAll(fd, part))
                return tl::unexpected(std::string());
        return {};
    });
}

tl::expected<void, FileError> CommitFileFrom(const std::string& path, const ContentWriter& write,
                                             CommitSync sync) {
    if (path.empty())
        return Fail(FileError::Step::Open, ENOENT);
    const fs::path target = Target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return Fail(FileError::Step::Open, EISDIR);

    RemoveStaleTemporaries(folder);
    std::string temporary =
        (folder / ("." + target.filename().string() + kTemporaryMarker + "XXXXXX")).string();
    Fd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        // A folder that takes no new file, a file that may be written.
        if (exists && (err == EACCES || err == EPERM || err == EROFS) &&
            ::access(target.c_str(), W_OK) == 0) {
            const auto bytes = MakeInMemory(write);
            if (!bytes)
                return WriteFailed(bytes.error());
            return WriteInPlace(target, *bytes);
        }
        return Fail(FileError::Step::Open, err);
    }
    const mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
    errno = 0;
    if (::fchmod(fd.get(), mode) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(FileError::Step::Write, err);
    }
    if (const auto written = write(fd.get()); !written) {
        const int err = errno != 0 ? errno : EIO;
        ::unlink(temporary.c_str());
        if (written.error().empty())
            return Fail(FileError::Step::Write, err);
        return WriteFailed(written.error());
    }
    const bool syncNow = sync == CommitSync::Always || exists;
    if ((syncNow && !Synced(fd.get())) || !fd.Close()) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(FileError::Step::Write, err);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return Fail(FileError::Step::Write, err);
    }
    return {};
}

bool SyncFolder(const std::string& folder) {
    const Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.get() >= 0 && ::syncfs(fd.get()) == 0;
}

std::string PathExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return {};
    return path.substr(dot);
}
