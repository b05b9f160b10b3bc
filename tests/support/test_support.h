#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <tl/expected.hpp>

#include "core/app_host.h"

class CZorvikApp;
struct AppSettings;

namespace TestSupport {

// The folder of the real instrument print-outs, or empty when it is absent
// (tests then SKIP_WITHOUT_SAMPLES).
QString SamplesDir();
// The bytes of one sample, or empty when absent.
QByteArray ReadSample(const QString& name);
// Whether ZORVIK_REQUIRE_SAMPLES=1 asks for the print-outs: a run that must
// prove every test on them, where one that is absent is a failure.
bool SamplesRequired();

// Whether this build runs under AddressSanitizer (scripts/test --sanitize),
// which keeps freed memory in quarantine and wraps the C library's calls.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

// The bytes of a file, or empty when it cannot be read.
QByteArray ReadFile(const QString& path);
// Writes a test's fixture file; one that cannot be written ends the test
// program, since every result after it would be meaningless.
void WriteFile(const QString& path, const QByteArray& bytes);

// The built program an environment variable (ZORVIK_CLI, ZORVIK_SIM,
// ZORVIK_GUI) names, or empty when it is unset or not there (tests then
// QSKIP).
QString BuiltProgram(const char* variable);

// The path of one sample print-out, or empty when their folder is absent.
QString SamplePath(const QString& name);

// The failure's text of a result, for QVERIFY2; empty when it succeeded.
template <class T> const char* FailureText(const tl::expected<T, std::string>& result) {
    return result ? "" : result.error().c_str();
}

// Runs op on a thread of its own and waits at most waitMs for it, so an
// operation that hangs fails its test instead of blocking the run. op must
// own (or share) everything it touches: on a hang its thread is left behind.
bool FinishesWithin(std::function<void()> op, int waitMs = 5000);

// "127.0.0.1:<port>" for a loopback port that nothing listens on (it was
// free a moment ago), for a LAN adapter that refuses the connection.
QString RefusingLoopbackPort();

// Whether the lines come in this order in what was written to a line
// (others may come between them).
bool InOrder(const QByteArray& wire, const QList<QByteArray>& lines);

// Where an image (a grab, a copied or printed picture) shows black: the
// pixels darker than mid-grey, row by row.
QList<QPoint> BlackPixels(const QImage& image);

// Changes the application's settings for this run (nothing is stored), as
// zorvik-cli's options do: change edits a copy that the application then
// uses.
void ChangeSettings(CZorvikApp& app, const std::function<void(AppSettings&)>& change);
// Changes the settings and stores them, as the Settings dialog's Save does,
// so that a program started afterwards reads them; false when the store
// could not be written.
bool StoreSettings(CZorvikApp& app, const std::function<void(AppSettings&)>& change);

// Points the settings store and the home folder at a fresh temporary
// folder for the life of the object, so no test touches the user's files.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldHome;
};

} // namespace TestSupport

// Ends a test that needs the real print-outs when they (or the one it reads)
// are absent: a skip, or a failure when ZORVIK_REQUIRE_SAMPLES=1.
#define SKIP_WITHOUT_SAMPLES()                                                                     \
    do {                                                                                           \
        if (TestSupport::SamplesRequired())                                                        \
            QFAIL("the sample print-outs are not there, and ZORVIK_REQUIRE_SAMPLES=1 needs them"); \
        QSKIP("the sample print-outs are not there");                                              \
    } while (false)

// A host that records what the application object asks of it.
class RecordingHost : public IAppHost {
public:
    bool HasMainWindow() const override { return m_hasWindow; }
    void Repaint() override { ++m_repaints; }
    void SetStatusText(const std::string& text) override { m_status.push_back(text); }
    uint32_t StartTimer(unsigned periodMs) override {
        m_periodMs = periodMs;
        m_running = ++m_lastTimer;
        return m_running;
    }
    void KillTimer(uint32_t id) override {
        m_killed.push_back(id);
        if (id == m_running)
            m_running = 0;
    }
    void DumpSaved(const std::string& path) override { m_saved.push_back(path); }
    void ReportError(const std::string& text) override { m_errors.push_back(text); }
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    void Pause(unsigned ms) override {
        m_pauses.push_back(ms);
        if (m_onPause)
            m_onPause();
    }

    bool m_hasWindow = true;
    int m_repaints = 0;
    unsigned m_periodMs = 0;
    uint32_t m_lastTimer = 0, m_running = 0;
    std::vector<uint32_t> m_killed;
    std::vector<std::string> m_status, m_saved, m_errors, m_messages;
    std::vector<unsigned> m_pauses;
    std::function<void()> m_onPause; // runs during each pause, e.g. to read the wire
};
