#include "crash/fault_handler.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "crash/fault_log_file.h"
#include "crash/module_table.h"

extern char** environ;

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// An access within the stack's lowest page is the last frame running off it.
constexpr uintptr_t kStackLowestPage = 4096;
// Room for the handler's own frames (its texts take some 15 KiB) on top of
// what the system needs for a signal frame.
constexpr std::size_t kAltStackRoom = 64 * 1024;

bool g_installed = false;
bool g_boxEnabled = false;
// The thread handling a fault (0: none). A second fault on the same
// thread ends the process at once; one on another thread waits for the
// first to end the process.
std::atomic<long> g_faultThread{0};
// Where the log goes when the current folder will not take it (empty: nowhere).
char g_fallbackFolder[PATH_MAX - 64] = {};

// What the handler knows of the thread it runs on. Static thread-local
// storage, so that reading it inside the handler needs nothing of the loader.
struct ThreadCover {
    MemoryRange stack;
    MemoryRange altStack;
};
constinit thread_local ThreadCover t_cover __attribute__((tls_model("initial-exec"))) = {};

// A thread's alternate signal stack, with an unreadable page below it so
// that a handler running off it stops at once. Freed when the thread ends.
class AlternateStack {
public:
    AlternateStack() = default;
    AlternateStack(const AlternateStack&) = delete;
    AlternateStack& operator=(const AlternateStack&) = delete;
    ~AlternateStack() {
        if (!m_mapping)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        t_cover.altStack = {};
        ::munmap(m_mapping, m_size);
    }

    bool Active() const { return m_mapping != nullptr; }

    void Create() {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const long minimum = ::sysconf(_SC_MINSIGSTKSZ);
        const std::size_t usable =
            (kAltStackRoom + static_cast<std::size_t>(minimum > 0 ? minimum : 0) + page - 1) &
            ~(page - 1);
        void* mapping = ::mmap(nullptr, usable + page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (mapping == MAP_FAILED)
            return;
        char* low = static_cast<char*>(mapping) + page;
        ::mprotect(mapping, page, PROT_NONE);
        stack_t alternate{};
        alternate.ss_sp = low;
        alternate.ss_size = usable;
        if (::sigaltstack(&alternate, nullptr) != 0) {
            ::munmap(mapping, usable + page);
            return;
        }
        m_mapping = mapping;
        m_size = usable + page;
        t_cover.altStack = {reinterpret_cast<uintptr_t>(low),
                            reinterpret_cast<uintptr_t>(low) + usable};
    }

private:
    void* m_mapping = nullptr;
    std::size_t m_size = 0;
};

thread_local AlternateStack t_alternateStack;

long ThreadId() {
    return ::syscall(SYS_gettid);
}

// The value of an environment variable, or nullptr when it is unset or
// empty. Reads environ directly: getenv is not promised to be signal-safe.
const char* EnvironmentValue(const char* name) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* p = *entry;
        const char* n = name;
        while (*n && *p == *n) {
            ++p;
            ++n;
        }
        if (*n == '\0' && *p == '=' && p[1] != '\0')
            return p + 1;
    }
    return nullptr;
}

bool SameText(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// A box can be seen: there is a display, and Qt is not told to draw off
// screen (where the box would wait, unseen, for ever).
bool BoxCanBeSeen() {
    if (!EnvironmentValue("DISPLAY") && !EnvironmentValue("WAYLAND_DISPLAY"))
        return false;
    const char* platform = EnvironmentValue("QT_QPA_PLATFORM");
    return !platform || !(SameText(platform, "offscreen") || SameText(platform, "minimal"));
}

// The box is drawn by a fresh copy of the program, detached so that the
// crashed process can end at once.
void ShowFatalErrorBox(const char* message) {
    if (!g_boxEnabled || !BoxCanBeSeen())
        return;
    const pid_t child = ::_Fork();
    if (child != 0)
        return;
    ::setsid();
    // The handler blocked the fatal signals; the box starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    char program[] = "zorvik";
    char option[64] = {};
    for (std::size_t i = 0; kFatalErrorBoxOption[i] && i + 1 < sizeof option; ++i)
        option[i] = kFatalErrorBoxOption[i];
    char* const argv[] = {program, option, const_cast<char*>(message), nullptr};
    ::execve("/proc/self/exe", argv, environ);
    ::_exit(127);
}

// Claims the fault for this thread; returns false on a fault inside the
// handler itself.
bool ClaimFault(int status) {
    const long self = ThreadId();
    long expected = 0;
    if (g_faultThread.compare_exchange_strong(expected, self))
        return true;
    if (expected == self)
        ::_exit(status);
    for (;;)
        ::pause(); // the first fault ends the process
}

[[noreturn]] void ReportFault(const FaultRecord& fault, uintptr_t stackPointer, int status) {
    const MemoryRange readable[] = {WalkableStack(t_cover.stack, stackPointer), t_cover.altStack};
    PathText logPath;
    const bool logged = WriteFaultLogFile(fault, readable, g_fallbackFolder, logPath);
    const char* const named = logged ? logPath.data() : nullptr;
    // The message in full on stderr; the box takes what fits its length.
    FatalMessageText message;
    FormatFatalMessage(message, fault.code, named);
    message.Add('\n');
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    FatalBoxText box;
    FormatFatalMessage(box, fault.code, named);
    ShowFatalErrorBox(box.data());
    ::_exit(status);
}

void FaultFilter(int signal, siginfo_t* info, void* context) {
    ClaimFault(128 + signal);
    const auto* uc = static_cast<const ucontext_t*>(context);
    FaultRecord fault;
    fault.address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    fault.framePointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    fault.code = FaultCodeForSignal(signal, info->si_code,
                                    reinterpret_cast<uintptr_t>(info->si_addr), t_cover.stack);
    // abort() is the program ending itself: nothing to go on from.
    fault.flags = signal == SIGABRT ? kFaultNoncontinuable : kFaultContinuable;
    ReportFault(fault, static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]), 128 + signal);
}

// An uncaught exception: logged from here, before the runtime aborts.
[[noreturn]] __attribute__((noinline)) void OnTerminate() {
    ClaimFault(128 + SIGABRT);
    FaultRecord fault;
    fault.code = FaultCode::kCppException;
    fault.flags = kFaultNoncontinuable;
    fault.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    fault.framePointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ReportFault(fault, fault.framePointer, 128 + SIGABRT);
}

uint32_t ArithmeticFaultCode(int siCode) {
    switch (siCode) {
    case FPE_INTDIV:
        return FaultCode::kIntDivideByZero;
    case FPE_INTOVF:
        return FaultCode::kIntOverflow;
    case FPE_FLTDIV:
        return FaultCode::kFltDivideByZero;
    case FPE_FLTOVF:
        return FaultCode::kFltOverflow;
    case FPE_FLTUND:
        return FaultCode::kFltUnderflow;
    case FPE_FLTRES:
        return FaultCode::kFltInexactResult;
    case FPE_FLTINV:
        return FaultCode::kFltInvalidOperation;
    case FPE_FLTSUB:
        return FaultCode::kArrayBoundsExceeded;
    default:
        return FaultCode::kIntDivideByZero;
    }
}

} // namespace

uint32_t FaultCodeForSignal(int signal, int siCode, uintptr_t faultAddress,
                            const MemoryRange& stack) {
    switch (signal) {
    case SIGSEGV: {
        const uintptr_t reachLow = stack.low > kStackGuardReach ? stack.low - kStackGuardReach : 0;
        const bool offStack = stack.low != 0 && faultAddress >= reachLow &&
                              faultAddress < stack.low + kStackLowestPage;
        return offStack ? FaultCode::kStackOverflow : FaultCode::kAccessViolation;
    }
    case SIGFPE:
        return ArithmeticFaultCode(siCode);
    case SIGILL:
        return siCode == ILL_PRVOPC ? FaultCode::kPrivInstruction : FaultCode::kIllegalInstruction;
    case SIGBUS:
        return siCode == BUS_ADRALN ? FaultCode::kDatatypeMisalignment : FaultCode::kInPageError;
    case SIGTRAP:
        return FaultCode::kBreakpoint;
    case SIGABRT:
        return FaultCode::kFatalAppExit;
    default:
        return FaultCode::kAccessViolation;
    }
}

void EnableFatalErrorBox() {
    g_boxEnabled = true;
}

void RemoveFaultHandler() {
    if (!g_installed)
        return;
    g_installed = false;
    g_boxEnabled = false;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(nullptr);
}

void CoverThreadForFaults() {
    if (t_alternateStack.Active())
        return;
    t_cover.stack = CurrentThreadStack();
    t_alternateStack.Create();
    // A thread may start after plugins have been loaded.
    RecordLoadedModules();
}

void InstallFaultHandler() {
    if (g_installed)
        return;
    g_installed = true;
    const std::string fallback =
        FaultLogFallbackFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (fallback.size() < sizeof g_fallbackFolder)
        fallback.copy(g_fallbackFolder, fallback.size());
    CoverThreadForFaults();

    struct sigaction action {};
    action.sa_sigaction = FaultFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A fault inside the handler must not run it again.
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);

    std::set_terminate(OnTerminate);
}
