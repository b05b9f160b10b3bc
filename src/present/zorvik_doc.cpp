#include "present/zorvik_doc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <filesystem>

#include "app/exception.h"
#include "app/zorvik_app.h"

namespace {

[[noreturn]] void ThrowFileError(int err, bool saving, const std::string& path) {
    throw CMessageException(DocumentErrorText(err, saving, path));
}

// The whole content of path in one read (a regular file is read straight
// into a buffer of its size; a pipe or device to its end).
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        const int err = errno;
        const QFileInfo info(file.fileName());
        ThrowFileError(!info.exists() ? ENOENT : info.isDir() ? EISDIR : err, false, path);
    }
    std::vector<uint8_t> bytes;
    if (!file.isSequential()) {
        bytes.resize(static_cast<std::size_t>(file.size()));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const qint64 n = file.read(reinterpret_cast<char*>(bytes.data() + got),
                                       static_cast<qint64>(bytes.size() - got));
            if (n < 0)
                ThrowFileError(errno, false, path);
            if (n == 0)
                break; // the file shrank since it was opened
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    // A pipe, or a file that grew while it was read: take the rest.
    const QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        ThrowFileError(errno, false, path);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Faults that can be told before anything is written: a folder as the
// target, a missing folder, a read-only file. A file whose permissions
// grant writing to nobody counts as read-only also for the superuser.
void CheckSaveTarget(const std::string& path) {
    if (path.empty())
        ThrowFileError(0, true, path);
    const QFileInfo target(QString::fromStdString(path));
    if (target.isDir())
        ThrowFileError(EISDIR, true, path);
    if (!target.dir().exists())
        ThrowFileError(ENOENT, true, path);
    constexpr auto kAnyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (target.exists() && (!target.isWritable() || !(target.permissions() & kAnyWrite)))
        ThrowFileError(EACCES, true, path);
}

// errno after a failed write, or ENOSPC when Qt says the device is full.
int WriteErrno(const QFileDevice& file, int err) {
    return file.error() == QFileDevice::ResourceError ? ENOSPC : err;
}

void WriteAll(QSaveFile& file, const uint8_t* data, std::size_t size, const std::string& path) {
    if (size == 0)
        return;
    const qint64 n = file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    if (n != static_cast<qint64>(size)) {
        const int err = errno;
        file.cancelWriting();
        ThrowFileError(WriteErrno(file, err), true, path);
    }
}

} // namespace

bool CZorvikDoc::OnNewDocument() {
    m_strPathName.clear();
    return true;
}

void CZorvikDoc::OnOpenDocument(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    if (!bytes.empty()) {
        m_app.m_Capture.swap(bytes);
        m_app.DecodeCapture();
    }
    m_strPathName = path;
}

void CZorvikDoc::OnSaveDocument(const std::string& path) {
    CheckSaveTarget(path);
    const std::vector<uint8_t>& capture = m_app.m_Capture;
    const std::vector<uint8_t> prefix = DumpCountPrefix(capture.size());
    // Unbuffered, so every write reaches the file at once and a short
    // write (disk full) is seen here; Qt's buffered flush lets one pass.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        ThrowFileError(errno, true, path);
    WriteAll(file, prefix.data(), prefix.size(), path);
    WriteAll(file, capture.data(), capture.size(), path);
    if (!file.commit()) {
        const int err = errno;
        ThrowFileError(WriteErrno(file, err), true, path);
    }
    m_strPathName = path;
}

std::string CZorvikDoc::GetTitle() const {
    if (m_strPathName.empty())
        return kUntitledTitle;
    const std::string name = std::filesystem::path(m_strPathName).filename().string();
    return name.empty() ? m_strPathName : name;
}

std::vector<uint8_t> DumpCountPrefix(std::size_t n) {
    auto byte = [n](int shift) { return static_cast<uint8_t>((n >> shift) & 0xFF); };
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
        break;
    case ENOSPC:
    case EDQUOT:
        if (saving)
            return "Destination disk drive is full.";
        break;
    default:
        break;
    }
    return saving ? "Failed to save document." : "Failed to open document.";
}
