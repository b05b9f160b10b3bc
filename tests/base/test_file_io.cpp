// The file toolkit: what it refuses to read, how it replaces a file (mode,
// hidden temporary names, stale ones, a read-only folder) and the
// extension rule.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_io.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

using TestSupport::ByteArray;
using TestSupport::ByteVector;

namespace fs = std::filesystem;

mode_t ModeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Runs job as the unprivileged user "nobody" when this test runs as root
// (root passes every permission check, so a chmod alone proves nothing);
// as any other user it runs here. True when job returned true.
bool RunUnprivileged(const std::function<bool()>& job) {
    if (::geteuid() != 0)
        return job();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && job() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a write in place did on a file system that is full.
enum FullDiskOutcome : int {
    kRefusedOldKept = 0, // refused for want of room, the old file whole
    kNoFullDisk = 2,     // no small file system could be mounted (not root)
    kWritten = 3,        // the write claimed success
    kOldLost = 4,        // the old file was changed
};

// In a child process with mounts of its own, a 64 KiB file system at
// folder, filled up, holding "ro/image.png" (a folder that takes no new
// file); the unprivileged user then commits bytes to the image in place.
int CommitInPlaceOnFullDisk(const std::string& folder, const std::vector<uint8_t>& bytes) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            ::_exit(kNoFullDisk);
        const std::string ro = folder + "/ro";
        const std::string path = ro + "/image.png";
        fs::create_directory(ro);
        std::ofstream(path) << "old content";
        ::chmod(path.c_str(), 0666);
        ::chmod(ro.c_str(), 0555);
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())).flush()) {
        }
        const bool refused = RunUnprivileged([&] {
            const auto written = CommitFile(path, bytes);
            return !written && written.error().code == ENOSPC;
        });
        std::ifstream old(path);
        const std::string content((std::istreambuf_iterator<char>(old)), {});
        ::_exit(content != "old content" ? kOldLost : refused ? kRefusedOldKept : kWritten);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// dir/ro, a folder nobody may add a file to (but all may enter), holding
// path with "old content" and the given mode.
bool MakeReadOnlyFolderWith(const QTemporaryDir& dir, const QString& path, mode_t mode) {
    const QString folder = dir.filePath("ro");
    if (!QDir(dir.path()).mkdir("ro"))
        return false;
    TestSupport::WriteFile(path, "old content");
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chmod(QFile::encodeName(folder).constData(), 0555) == 0 &&
           ::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0;
}

} // namespace

class TestFileIo : public QObject {
    Q_OBJECT

private slots:
    void readRefusesWhatIsNoDump_data();
    void readRefusesWhatIsNoDump();
    void readsAFileWhole();
    void commitKeepsTheMode();
    void commitLeavesNoTemporary();
    void staleTemporariesGoYoungOnesStay();
    void readOnlyFolderWritesInPlace();
    void readOnlyFolderAndFileFails();
    void inPlaceWriteOnAFullDiskKeepsTheOldFile();
    void pathExtension_data();
    void pathExtension();
};

void TestFileIo::readRefusesWhatIsNoDump_data() {
    QTest::addColumn<QString>("path"); // "<tmp>" stands for a temporary folder
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("code");
    QTest::newRow("endless device") << "/dev/zero" << true << 0;
    QTest::newRow("fifo without writer") << "<tmp>/fifo" << true << 0;
    QTest::newRow("larger than the cap") << "<tmp>/huge" << true << 0;
    QTest::newRow("folder") << "<tmp>" << false << EISDIR;
    QTest::newRow("missing") << "<tmp>/missing" << false << ENOENT;
}

void TestFileIo::readRefusesWhatIsNoDump() {
    QFETCH(QString, path);
    QFETCH(bool, refused);
    QFETCH(int, code);
    QTemporaryDir dir;
    const std::string tmp = dir.path().toStdString();
    QCOMPARE(::mkfifo((tmp + "/fifo").c_str(), 0600), 0);
    // Sparse: no disk space is used for the size.
    TestSupport::WriteFile(dir.filePath("huge"), {});
    fs::resize_file(tmp + "/huge", kMaxReadBytes + 1);
    path.replace("<tmp>", dir.path());

    const auto read = ReadWholeFile(path.toStdString());
    QVERIFY(!read);
    QCOMPARE(read.error().refused, refused);
    QCOMPARE(read.error().code, code);
    QVERIFY(!read.error().text.empty());
}

void TestFileIo::readsAFileWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath("dump.pcl");
    QByteArray content(70000, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    TestSupport::WriteFile(path, content);
    const auto bytes = ReadWholeFile(path.toStdString());
    QVERIFY(bytes);
    QCOMPARE(ByteArray(*bytes), content);
}

void TestFileIo::commitKeepsTheMode() {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.dat");
    TestSupport::WriteFile(path, "old");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QVERIFY(CommitFile(path.toStdString(), ByteVector("new")));
    QCOMPARE(TestSupport::ReadFile(path), QByteArray("new"));
    QCOMPARE(ModeOf(path), mode_t{0640});

    // A new file gets the usual mode: read and write for all, less the umask.
    const mode_t mask = ::umask(022);
    QVERIFY(CommitFile(dir.filePath("fresh.png").toStdString(), ByteVector("x")));
    ::umask(mask);
    QCOMPARE(ModeOf(dir.filePath("fresh.png")), mode_t{0644});
}

void TestFileIo::commitLeavesNoTemporary() {
    QTemporaryDir dir;
    const std::vector<uint8_t> a = ByteVector("ab"), b = ByteVector("cd");
    QVERIFY(CommitFile(dir.filePath("d003.png").toStdString(), {a, b}));
    QCOMPARE(Entries(dir.path()), QStringList({"d003.png"}));
    QCOMPARE(TestSupport::ReadFile(dir.filePath("d003.png")), QByteArray("abcd"));
    // A failed commit (the target is a folder) leaves nothing either.
    QVERIFY(QDir(dir.path()).mkdir("folder.png"));
    const auto failed = CommitFile(dir.filePath("folder.png").toStdString(), a);
    QVERIFY(!failed);
    QCOMPARE(failed.error().code, EISDIR);
    QCOMPARE(Entries(dir.path()), QStringList({"d003.png", "folder.png"}));
}

// Temporary files of ours that an interrupted run left are hidden and
// marked; a day later the next write in that folder removes them.
void TestFileIo::staleTemporariesGoYoungOnesStay() {
    QTemporaryDir dir;
    const QString stale = dir.filePath(".d001.png.zorvik-a1B2c3");
    const QString young = dir.filePath(".d002.png.zorvik-x9Y8z7");
    const QString user = dir.filePath(".notes.zorvik-old");
    for (const QString& path : {stale, young, user})
        TestSupport::WriteFile(path, "partial");
    const auto twoDaysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(stale.toStdString(), twoDaysAgo);
    fs::last_write_time(user.toStdString(), twoDaysAgo);

    QVERIFY(CommitFile(dir.filePath("d003.png").toStdString(), ByteVector("png")));
    QCOMPARE(Entries(dir.path()),
             QStringList({".d002.png.zorvik-x9Y8z7", ".notes.zorvik-old", "d003.png"}));
}

// A writable file in a folder that takes no new file is written in place.
void TestFileIo::readOnlyFolderWritesInPlace() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    const QString path = folder + "/image.png";
    QVERIFY(MakeReadOnlyFolderWith(dir, path, 0666));
    const bool ok = RunUnprivileged(
        [&] { return CommitFile(path.toStdString(), ByteVector("new")).has_value(); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY(ok);
    QCOMPARE(TestSupport::ReadFile(path), QByteArray("new"));
    QCOMPARE(Entries(folder), QStringList({"image.png"}));
    QCOMPARE(ModeOf(path), mode_t{0666});
}

void TestFileIo::readOnlyFolderAndFileFails() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("ro");
    const QString path = folder + "/image.png";
    QVERIFY(MakeReadOnlyFolderWith(dir, path, 0644));
    const bool failedWithAccess = RunUnprivileged([&] {
        const auto written = CommitFile(path.toStdString(), ByteVector("new"));
        return !written && written.error().code == EACCES;
    });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY(failedWithAccess);
    QCOMPARE(TestSupport::ReadFile(path), QByteArray("old content"));
}

// Written in place on a full disk, a file is refused before it is touched:
// the old picture stays whole, not cut off where the disk filled up.
void TestFileIo::inPlaceWriteOnAFullDiskKeepsTheOldFile() {
    QTemporaryDir dir;
    const int outcome =
        CommitInPlaceOnFullDisk(dir.path().toStdString(), std::vector<uint8_t>(16384, 'x'));
    if (outcome == kNoFullDisk)
        QSKIP("a small file system can only be mounted as root");
    QCOMPARE(outcome, int(kRefusedOldKept));
}

void TestFileIo::pathExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("extension");
    QTest::newRow("plain") << "a.png"
                           << ".png";
    QTest::newRow("case kept") << "/x/A.PnG"
                               << ".PnG";
    QTest::newRow("last dot") << "a.tar.gz"
                              << ".gz";
    QTest::newRow("none") << "/x/name"
                          << "";
    QTest::newRow("dot in folder") << "/x.y/name"
                                   << "";
    QTest::newRow("hidden file") << "/x/.profile"
                                 << ".profile";
}

void TestFileIo::pathExtension() {
    QFETCH(QString, path);
    QFETCH(QString, extension);
    QCOMPARE(QString::fromStdString(PathExtension(path.toStdString())), extension);
}

QTEST_GUILESS_MAIN(TestFileIo)
#include "test_file_io.moc"
