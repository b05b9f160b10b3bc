#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The whole content of a file; throws std::runtime_error when unreadable.
std::vector<uint8_t> ReadSimFile(const std::string& path);

// Writes bytes to path through a temporary file and a rename, so a reader
// never sees half a file. Throws std::runtime_error on failure.
void WriteSimFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Appends every byte the client sends to a file, unbuffered, so a test sees
// them as soon as they have arrived. Does nothing without a path.
class Recorder {
public:
    explicit Recorder(const std::string& path);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void Append(const uint8_t* data, std::size_t count);

private:
    int m_fd = -1;
};
