/*
 * Reads and writes dump files and turns their failures into exceptions with a text for the user.
 * Saving checks the target, builds the count prefix and only then commits both, so a fault found
 * in the first two steps leaves the disk untouched. Reading returns the bytes unchanged, with a
 * saved count still in front. Errno values pass through one function that words them differently
 * for opening and saving.
 */
#include "present/dump_document.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "base/exception.h"
#include "base/file_io.h"

namespace {

[[noreturn]] void ThrowFileError(int err, bool saving, const std::string& path) {
    throw CMessageException(DocumentErrorText(err, saving, path));
}

// Faults that can be told before anything is written: a folder as the
// target, a missing folder, a read-only file. A file whose permissions
// grant writing to nobody counts as read-only also for the superuser.
void CheckSaveTarget(const std::string& path) {
    // There is no path to name, so error 0 selects the general text.
    if (path.empty())
        ThrowFileError(0, true, path);
    const QFileInfo target(QString::fromStdString(path));
    // When saving, EISDIR and EACCES give the same read-only message.
    if (target.isDir())
        ThrowFileError(EISDIR, true, path);
    if (!target.dir().exists())
        ThrowFileError(ENOENT, true, path);
    constexpr auto kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & kAnyWrite)))
        ThrowFileError(EACCES, true, path);
}

} // namespace

std::vector<uint8_t> DumpCountPrefix(std::size_t n) {
    auto byte = [n](int shift) { return static_cast<uint8_t>((n >> shift) & 0xFF); };
    // 65535 itself takes the long form, because FF FF marks it: 300 gives 2C 01, while 65535 gives
    // FF FF FF FF 00 00.
    if (n < 0xFFFF)
        return {byte(0), byte(8)};
    if (n <= 0xFFFFFFFFu)
        return {0xFF, 0xFF, byte(0), byte(8), byte(16), byte(24)};
    throw CMessageException(DocumentErrorText(0, true, {}));
}

std::string DocumentErrorText(int err, bool saving, const std::string& path) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return path + "\nCannot find this file.\nPlease verify that the correct path and file "
                      "name are given.";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR:
    case EBUSY:
        if (saving)
            return "Unable to write to " + path + ", it is read-only or opened by someone else.";
        // When opening, these codes go on to the second switch below.
        break;
    case ENOSPC:
    case EDQUOT:
        if (saving)
            return "Destination disk drive is full.";
        break;
    default:
        break;
    }
    if (saving)
        return "Failed to save document.";
    // Opening says what stands in the way, so the user knows what to mend.
    switch (err) {
    // Kept apart from the default, where strerror(0) would add a text that reports success.
    case 0:
        return "Failed to open document.";
    case EISDIR:
        return path + "\nThis is a folder, not a file.";
    case ELOOP:
        return path + "\nIts symbolic links lead round in a loop.";
    case EACCES:
    case EPERM:
        return path + "\nYou may not read this file (permission denied).";
    default:
        return "Failed to open document.\n" + path + ": " + std::strerror(err);
    }
}

std::vector<uint8_t> ReadDumpDocument(const std::string& path) {
    tl::expected<std::vector<uint8_t>, FileError> bytes = ReadWholeFile(path);
    if (bytes)
        return std::move(*bytes);
    // A refusal brings its own reason, so its text is shown and not its code.
    if (bytes.error().refused)
        throw CMessageException(path + "\nThis file cannot be opened as a dump: it is " +
                                bytes.error().text + ".");
    ThrowFileError(bytes.error().code, false, path);
}

void WriteDumpDocument(const std::string& path, std::span<const uint8_t> bytes) {
    CheckSaveTarget(path);
    const std::vector<uint8_t> prefix = DumpCountPrefix(bytes.size());
    // Count and bytes go in one call, so the file that replaces path holds both.
    if (const auto written = CommitFile(path, {prefix, bytes}); !written)
        ThrowFileError(written.error().code, true, path);
}
