#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A saved dump: the received bytes with their count in front. Opening
// takes any file's bytes exactly as they are (the count is then part of
// the stream, and the decoder passes over it).
//
// Failures are thrown as CMessageException with the standard text for the
// error (DocumentErrorText).

// The bytes in front of a saved buffer of n bytes: 2 bytes little-endian
// when n is below 65535, else FF FF and 4 bytes little-endian. Throws
// CMessageException("Failed to save document.") when n does not fit in
// 4 bytes.
std::vector<uint8_t> DumpCountPrefix(std::size_t n);

// The message for a file error with errno value err while opening
// (saving false) or saving path. Opening names the reason: a missing file,
// a folder, a loop of symbolic links, no permission, or the system's text.
std::string DocumentErrorText(int err, bool saving, const std::string& path);

// The whole content of path, in one read.
std::vector<uint8_t> ReadDumpDocument(const std::string& path);

// Writes bytes with their count in front as path, through a temporary file
// that replaces path only when complete, so a failed save never spoils a
// good file.
void WriteDumpDocument(const std::string& path, std::span<const uint8_t> bytes);
