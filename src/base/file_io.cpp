#include "base/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace {

QString FileName(const std::string& path) {
    return QFile::decodeName(path.c_str());
}

bool Fail(FileError& error, FileError::Step step, int code, const QString& text) {
    error.step = step;
    error.code = code;
    error.text = text.isEmpty() && code != 0 ? std::strerror(code) : text.toStdString();
    return false;
}

// errno after a failed write, or ENOSPC when Qt says the device is full.
int WriteErrno(const QFileDevice& file, int err) {
    return file.error() == QFileDevice::ResourceError && err == 0 ? ENOSPC : err;
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, FileError& error) {
    bytes.clear();
    QFile file(FileName(path));
    if (!file.open(QIODevice::ReadOnly)) {
        const int err = errno;
        const QFileInfo info(file.fileName());
        const int code = !info.exists() ? ENOENT : info.isDir() ? EISDIR : err;
        return Fail(error, FileError::Step::Open, code, file.errorString());
    }
    if (!file.isSequential()) {
        bytes.resize(static_cast<std::size_t>(file.size()));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const qint64 n = file.read(reinterpret_cast<char*>(bytes.data() + got),
                                       static_cast<qint64>(bytes.size() - got));
            if (n < 0) {
                bytes.resize(got);
                return Fail(error, FileError::Step::Read, errno, file.errorString());
            }
            if (n == 0)
                break; // the file shrank since it was opened
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    // A pipe, or a file that grew while it was read: take the rest.
    const QByteArray rest = file.readAll();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    if (file.error() != QFileDevice::NoError)
        return Fail(error, FileError::Step::Read, errno, file.errorString());
    return true;
}

bool CommitFile(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts,
                FileError& error) {
    // Unbuffered, so every write reaches the file at once and a short write
    // (disk full) is seen here; a buffered flush at commit lets one pass.
    // QSaveFile gives an existing file's permissions to its replacement.
    QSaveFile file(FileName(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(error, FileError::Step::Open, errno, file.errorString());
    for (const std::span<const uint8_t> part : parts) {
        if (part.empty())
            continue;
        const auto size = static_cast<qint64>(part.size());
        errno = 0;
        if (file.write(reinterpret_cast<const char*>(part.data()), size) != size) {
            const int err = WriteErrno(file, errno);
            // A short write sets no error of Qt's own; errno tells why.
            const QString text = QString::fromLocal8Bit(std::strerror(err));
            file.cancelWriting();
            return Fail(error, FileError::Step::Write, err, text);
        }
    }
    errno = 0;
    if (!file.commit())
        return Fail(error, FileError::Step::Write, WriteErrno(file, errno), file.errorString());
    return true;
}

std::string PathExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return {};
    return path.substr(dot);
}
