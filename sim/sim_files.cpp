/*
 * Wraps the simulator's file access so that failures surface as exceptions naming the path. State
 * files are read and written whole, while the recorder keeps one descriptor open for its lifetime
 * and appends to it.
 */
#include "sim_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include "base/file_io.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A write may take only part of the data: if 6 of 10 bytes go out, the next round starts at the
// seventh with 4 left. An interrupted write is repeated unchanged.
void WriteAll(int fd, const uint8_t* data, std::size_t count, const std::string& path) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("write " + path);
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

} // namespace

std::vector<uint8_t> ReadSimFile(const std::string& path) {
    tl::expected<std::vector<uint8_t>, FileError> bytes = ReadWholeFile(path);
    if (!bytes)
        throw std::runtime_error("read " + path + ": " + bytes.error().text);
    return std::move(*bytes);
}

void WriteSimFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (const auto written = CommitFile(path, bytes); !written)
        throw std::runtime_error("write " + path + ": " + written.error().text);
}

Recorder::Recorder(const std::string& path) {
    if (path.empty())
        return;
    // Append mode keeps what earlier runs recorded.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (m_fd < 0)
        Fail("open " + path);
}

Recorder::~Recorder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void Recorder::Append(const uint8_t* data, std::size_t count) {
    if (m_fd >= 0)
        WriteAll(m_fd, data, count, "record file");
}
