#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

// The one way the program reads and writes whole files: dump documents,
// images, state files, the command line and the simulator all use it.

// Why a file could not be read or written.
struct FileError {
    enum class Step { Open, Read, Write };
    Step step = Step::Open;
    int code = 0;     // the errno value (ENOENT, EISDIR, ENOSPC, ...), 0 when unknown
    std::string text; // the system's text for it, "No such file or directory"
};

// Reads the whole file: a regular file in one read of its size, a pipe or
// a device to its end. False with the reason; bytes then holds what was
// read before the failure.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, FileError& error);

// Writes the parts, one after another, as the whole new content of path:
// into a temporary file beside it that is renamed over path only when every
// byte is on disk. An existing file keeps its permission bits; a failure
// (a short write on a full disk included) leaves it exactly as it was and
// no temporary file behind.
bool CommitFile(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts,
                FileError& error);
inline bool CommitFile(const std::string& path, std::span<const uint8_t> bytes, FileError& error) {
    return CommitFile(path, {bytes}, error);
}

// The extension of the last component of path: from its last ".", the dot
// included, as written; empty when that component has no ".". A dot in a
// folder name does not count.
std::string PathExtension(const std::string& path);
