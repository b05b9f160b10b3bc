#include "cli/fast_decode.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "capture/raster_decoder.h"
#include "present/bmp_writer.h"
#include "present/gif_writer.h"
#include "present/mono_picture.h"
#include "present/pbm_writer.h"
#include "present/png_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using EncodeFn = bool (*)(const MonoPicture&, Bytes&, std::string&);

// The extensions that the encoder table gives to our own writers
// (present/encoder_table.cpp); every other one goes to the full program.
struct OwnFormat {
    std::string_view extension;
    EncodeFn encode;
};
constexpr OwnFormat kOwnFormats[] = {
    {".png", EncodeMonoPng},
    {".bmp", EncodeMonoBmp},
    {".gif", EncodeGif},
    {".pbm", EncodeMonoPbm},
};

struct DecodeJob {
    std::vector<const char*> files;
    std::string output; // empty: no picture
    EncodeFn encode = nullptr;
};

// Names outside ASCII go to the full program, which reads them through
// the locale's text codec.
bool IsPlainAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The writer for the extension of the last path component of path
// (from its last '.', letter case ignored); nullptr when not ours.
EncodeFn OwnEncoder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const OwnFormat& format : kOwnFormats)
        if (ext == format.extension)
            return format.encode;
    return nullptr;
}

// The value of an output option in arg (with the next argument for the
// separate forms), or false when arg is not one.
bool OutputValue(int argc, char* argv[], int& i, std::string_view arg, const char*& value) {
    if (arg == "-o" || arg == "--output") {
        value = i + 1 < argc ? argv[++i] : nullptr;
        return true;
    }
    if (arg.substr(0, 9) == "--output=") {
        value = argv[i] + 9;
        return true;
    }
    if (arg.substr(0, 2) == "-o" && arg.substr(0, 3) != "-o=") {
        value = argv[i] + 2;
        return true;
    }
    return false;
}

// The job when the arguments are of the fast form; false otherwise.
bool ParseJob(int argc, char* argv[], DecodeJob& job) {
    if (argc < 3 || std::strcmp(argv[1], "decode") != 0)
        return false;
    bool haveOutput = false;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!IsPlainAscii(arg))
            return false;
        const char* value = nullptr;
        if (OutputValue(argc, argv, i, arg, value)) {
            if (haveOutput || !value || !*value || *value == '-' || !IsPlainAscii(value))
                return false;
            haveOutput = true;
            job.output = value;
        } else if (arg.empty() || arg[0] == '-') {
            return false;
        } else {
            job.files.push_back(argv[i]);
        }
    }
    if (haveOutput && !(job.encode = OwnEncoder(job.output)))
        return false;
    return !job.files.empty();
}

// The whole of a regular file; false on any error.
bool ReadWholeFile(const char* path, Bytes& bytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bytes.clear();
    if (ok)
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    uint8_t chunk[65536];
    while (ok) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    return ok;
}

bool WriteAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The permissions the replaced file keeps, or those of a new file.
mode_t TargetMode(const struct stat* existing) {
    if (existing)
        return existing->st_mode & 0777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes bytes to path through a temporary file in the same folder that
// is renamed over path only when every byte is on disk. Anything but a
// plain writable file (or none) at path declines, so the full program
// decides what to do and says why.
bool CommitFile(const std::string& path, const Bytes& bytes) {
    struct stat existing {};
    const bool exists = lstat(path.c_str(), &existing) == 0;
    if (exists && (!S_ISREG(existing.st_mode) || access(path.c_str(), W_OK) != 0))
        return false;
    if (!exists && errno != ENOENT)
        return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, TargetMode(exists ? &existing : nullptr)) == 0 && WriteAll(fd, bytes) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

} // namespace

std::optional<int> TryFastDecode(int argc, char* argv[]) {
    DecodeJob job;
    if (!ParseJob(argc, argv, job))
        return std::nullopt;
    // Each non-empty file replaces the capture buffer and is decoded into
    // the one store; an empty file changes nothing.
    auto screen = std::make_unique<ScreenStore>();
    uint32_t rows = 0;
    int32_t width = 0;
    bool newPage = false;
    Bytes capture;
    for (const char* file : job.files) {
        Bytes bytes;
        if (!ReadWholeFile(file, bytes))
            return std::nullopt;
        if (bytes.empty())
            continue;
        capture.swap(bytes);
        DecodeRaster(capture, RasterState{*screen, rows, width, newPage});
    }
    if (job.encode) {
        Bytes encoded;
        std::string error;
        if (!job.encode(RenderPictureBits(*screen, rows, width), encoded, error) ||
            !CommitFile(job.output, encoded))
            return std::nullopt;
    }
    std::printf("rows=%u width=%d newpage=%d\n", rows, width, newPage ? 1 : 0);
    return 0;
}
