#include "state/state_file.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/exception.h"
#include "state/crc.h"

namespace {

// Blocks in which a state file is read.
constexpr qint64 kReadBlock = 1000;

unsigned BigEndian16(std::span<const uint8_t> bytes, std::size_t offset) {
    return unsigned{bytes[offset]} << 8 | bytes[offset + 1];
}

std::string Bytes(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

QString FileName(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

[[noreturn]] void ThrowFileError(const std::string& path, const std::string& what,
                                 const QString& reason) {
    throw CMessageException(path + ": " + what + " (" + reason.toStdString() + ").");
}

} // namespace

StateCheck CheckStateBytes(std::span<const uint8_t> bytes) {
    StateCheck check;
    if (bytes.size() < kStateHeaderBytes) {
        check.problem = "the file is " + Bytes(bytes.size()) + " long, too short for a state file.";
        return check;
    }
    check.length = BigEndian16(bytes, 2);
    if (check.length < kStateCrcBytes) {
        check.problem = "the length field is " + std::to_string(check.length) +
                        ", which leaves no room for the checksum.";
        return check;
    }
    const std::size_t needed = check.length + kStateHeaderBytes;
    if (bytes.size() < needed) {
        check.problem = "the length field is " + std::to_string(check.length) +
                        ", so the file should be at least " + Bytes(needed) + " long, but it is " +
                        Bytes(bytes.size()) + ".";
        return check;
    }
    const std::size_t crcOffset = check.length + kStateCrcBytes;
    check.stored = static_cast<uint16_t>(BigEndian16(bytes, crcOffset));
    check.calculated = CalcCrc(bytes.data() + kStateHeaderBytes, check.length - kStateCrcBytes);
    return check;
}

std::string CheckCrcMessage(const StateCheck& check) {
    char text[80];
    std::snprintf(text, sizeof text, "Length: %d, File CRC: %X, Calculated CRC: %X",
                  static_cast<int>(check.length), unsigned{check.stored},
                  unsigned{check.calculated});
    return text;
}

std::vector<uint8_t> EscapeDataLine(std::span<const uint8_t> fileBytes) {
    std::vector<uint8_t> line;
    line.reserve(fileBytes.size() * 2 + 1);
    for (uint8_t byte : fileBytes) {
        if (std::find(kEscapedBytes.begin(), kEscapedBytes.end(), byte) != kEscapedBytes.end())
            line.push_back(kEscapeByte);
        line.push_back(byte);
    }
    line.push_back(kDataLineEnd);
    return line;
}

std::vector<std::vector<uint8_t>> MakeDataLines(std::span<const uint8_t> fileBytes) {
    std::vector<std::vector<uint8_t>> lines;
    for (std::size_t at = 0; at < fileBytes.size(); at += kDataLineFileBytes)
        lines.push_back(EscapeDataLine(
            fileBytes.subspan(at, std::min(kDataLineFileBytes, fileBytes.size() - at))));
    return lines;
}

bool IsBinStateFile(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = last.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension.find("BIN") != std::string::npos;
}

StateFileReader::StateFileReader(const std::string& path)
    : m_strPath(path), m_file(std::make_unique<QFile>(FileName(path))) {
    if (!m_file->open(QIODevice::ReadOnly))
        ThrowFileError(m_strPath, "the file cannot be opened", m_file->errorString());
}

StateFileReader::~StateFileReader() = default;

void StateFileReader::AppendTo(std::vector<uint8_t>& out) {
    char block[kReadBlock];
    for (;;) {
        const qint64 got = m_file->read(block, kReadBlock);
        if (got < 0)
            ThrowFileError(m_strPath, "the file cannot be read", m_file->errorString());
        if (got == 0)
            return;
        out.insert(out.end(), block, block + got);
    }
}

void WriteStateFile(const std::string& path, std::span<const uint8_t> bytes) {
    QSaveFile file(FileName(path));
    if (!file.open(QIODevice::WriteOnly))
        ThrowFileError(path, "the state cannot be saved", file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size || !file.commit())
        ThrowFileError(path, "the state cannot be saved", file.errorString());
}
