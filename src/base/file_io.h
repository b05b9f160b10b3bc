#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <tl/expected.hpp>
#include <vector>

// The one way the program reads and writes whole files: dump documents,
// images, state files, the command line and the simulator all use it.

// Why a file could not be read or written. Unlike the program's other
// failures, which are a text, it keeps the system's error code: a document
// is reported with the message that belongs to the cause.
struct FileError {
    enum class Step { Open, Read, Write };
    Step step = Step::Open;
    int code = 0;         // the errno value (ENOENT, EISDIR, ENOSPC, ...), 0 for a refusal
    std::string text;     // the system's text ("No such file or directory") or the refusal's
    bool refused = false; // not a regular file, or too large: text says which
};

// No dump or state file comes near this: a larger file is refused rather
// than read until memory runs out.
inline constexpr std::uint64_t kMaxReadBytes = 256ull << 20;

// Reads the whole file. Only a regular file of at most kMaxReadBytes is
// read; a device, a FIFO (never waited on) or a folder is refused, and so
// is a larger file, with the reason in the error's text.
tl::expected<std::vector<uint8_t>, FileError> ReadWholeFile(const std::string& path);

// Writes the parts, one after another, as the whole new content of path:
// into a hidden temporary file beside it (".<name>.zorvik-XXXXXX") that is
// renamed over path only when every byte is on disk, so a failure (a short
// write on a full disk included) leaves path exactly as it was and no
// temporary file behind. The new file keeps an existing file's permission
// bits. When the folder cannot take a temporary file but path exists and
// is writable, path is written in place instead, the room for the new
// content reserved first, so that a full disk refuses the write and leaves
// the old file whole. Temporary files of ours
// that an interrupted run left in the folder are removed once older than
// a day (younger ones may belong to a run still writing): the folder is
// looked through at the first write in it, then at most once an hour.
tl::expected<void, FileError> CommitFile(const std::string& path,
                                         std::initializer_list<std::span<const uint8_t>> parts);
inline tl::expected<void, FileError> CommitFile(const std::string& path,
                                                std::span<const uint8_t> bytes) {
    return CommitFile(path, {bytes});
}

// Writes a file's content into the open file descriptor it is given:
// nothing, or why not (an empty reason meaning errno's).
using ContentWriter = std::function<tl::expected<void, std::string>(int fd)>;

// Writes path's new content as CommitFile does, the bytes coming from
// write as it makes them, straight into the temporary file, so that a
// large file needs no room in memory. When the folder takes no new file
// and the in-place fallback applies, the content is made in memory first,
// so that the old file is replaced only by a whole one.
// How a commit makes the new content durable. Always: the new file is on
// disk before it takes its name. Replacing: only a file that replaces one
// is synced first, so that the old content is never lost; a new file is
// left to the caller, who syncs its folder once (SyncFolder) after writing
// many, so that a batch does not wait for the disk file by file.
enum class CommitSync : uint8_t { Always, Replacing };

tl::expected<void, FileError> CommitFileFrom(const std::string& path, const ContentWriter& write,
                                             CommitSync sync = CommitSync::Always);

// Writes everything written so far to the file system that holds folder
// out to disk (syncfs). False when it cannot.
bool SyncFolder(const std::string& folder);

// The marker in the names of our temporary files.
inline constexpr const char* kTemporaryMarker = ".zorvik-";

// The extension of the last component of path: from its last ".", the dot
// included, as written; empty when that component has no ".". A dot in a
// folder name does not count.
std::string PathExtension(const std::string& path);
