/*
 * Collects helpers that tests share: changing an application's settings, finding samples and
 * programs through environment variables, file access, a time limit for operations that may hang,
 * and checks on written bytes and images. Lookups and reads report absence as an empty value,
 * whereas a fixture that cannot be written ends the program. IsolatedSettings changes process-wide
 * state in its constructor and puts it back in its destructor.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/zorvik_app.h"

namespace TestSupport {

void ChangeSettings(CZorvikApp& app, const std::function<void(AppSettings&)>& change) {
    // The edit is made on a copy, so the application gets the new settings in one step, after
    // change has returned.
    AppSettings settings = app.Settings();
    change(settings);
    app.UseSettings(std::move(settings));
}

bool StoreSettings(CZorvikApp& app, const std::function<void(AppSettings&)>& change) {
    // The change is applied before the write, so a failed write does not take it back.
    ChangeSettings(app, change);
    return app.Settings().Write().has_value();
}

QString SamplesDir() {
    const QString dir = QString::fromLocal8Bit(qgetenv("ZORVIK_SAMPLES"));
    // A folder that is named but does not exist counts as unset.
    return !dir.isEmpty() && QDir(dir).exists() ? dir : QString();
}

QString SamplePath(const QString& name) {
    const QString dir = SamplesDir();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + name;
}

QByteArray ReadSample(const QString& name) {
    const QString dir = SamplesDir();
    if (dir.isEmpty())
        return {};
    QFile file(dir + QLatin1Char('/') + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SamplesRequired() {
    return qgetenv("ZORVIK_REQUIRE_SAMPLES") == "1";
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // write may only fill QFile's buffer, so flush is needed to bring out an error such as a full
    // disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("cannot write the fixture %s", qPrintable(path));
}

QString BuiltProgram(const char* variable) {
    const QString path = QString::fromLocal8Bit(qgetenv(variable));
    return !path.isEmpty() && QFileInfo(path).isExecutable() ? path : QString();
}

bool FinishesWithin(std::function<void()> op, int waitMs) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Shared ownership keeps the mutex and flag alive for a worker that outlives this call.
    auto shared = std::make_shared<Shared>();
    std::thread worker([shared, op = std::move(op)] {
        op();
        // Setting the flag under the mutex keeps the waiter from missing the notification between
        // its test and its sleep.
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->done.notify_all();
    });
    std::unique_lock lock(shared->mutex);
    // The predicate covers spurious wake-ups and an op that finished before the wait began.
    const bool finished = shared->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                                                [&] { return shared->finished; });
    lock.unlock();
    // A std::thread destroyed while still joinable ends the program, so it is joined or detached
    // on either path.
    if (finished)
        worker.join();
    else
        worker.detach();
    return finished;
}

// The old values are saved in the initialisers, before the body overwrites the variables.
IsolatedSettings::IsolatedSettings()
    : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldHome(qgetenv("HOME")) {
    QDir(m_dir.path()).mkpath("config");
    QDir(m_dir.path()).mkpath("home");
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("HOME", (m_dir.path() + "/home").toLocal8Bit());
    // QSettings keeps the user folder it found first; point it here too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + "/config");
}

IsolatedSettings::~IsolatedSettings() {
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("HOME", m_oldHome);
    // HOME has to be restored by now, because homePath() reads it for the fallback folder.
    const QString config =
        m_oldConfig.isEmpty() ? QDir::homePath() + "/.config" : QString::fromLocal8Bit(m_oldConfig);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
}

QString RefusingLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed port lets the kernel pick a free one, and getsockname reads back which. The
    // socket never listens.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        qFatal("cannot take a loopback port: %s", std::strerror(errno));
    ::close(fd);
    return QString("127.0.0.1:%1").arg(ntohs(address.sin_port));
}

bool InOrder(const QByteArray& wire, const QList<QByteArray>& lines) {
    qsizetype at = 0;
    for (const QByteArray& line : lines) {
        at = wire.indexOf(line, at);
        if (at < 0)
            return false;
        // Going on behind the match means a line listed twice must occur twice: "A", "A" is not
        // found in "AB".
        at += line.size();
    }
    return true;
}

QList<QPoint> BlackPixels(const QImage& image) {
    QList<QPoint> black;
    // pixel() gives RGB for any image format, so unlike raw line access this needs no conversion
    // first.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                black << QPoint(x, y);
    return black;
}

} // namespace TestSupport
