#include "core/fault_handler.h"

#include <atomic>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kLogName = "Win32Fault.log";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};
// An access this far below the stack's lowest address still counts as
// running off the stack (the kernel keeps a guard gap of this order).
constexpr uintptr_t kStackGuardReach = uintptr_t{1} << 20;
// An access within the stack's lowest page is the last frame running off it.
constexpr uintptr_t kStackLowestPage = 4096;
constexpr std::size_t kAltStackSize = 64 * 1024;

alignas(16) char g_altStack[kAltStackSize];
MemoryRange g_stack;
bool g_installed = false;
bool g_boxEnabled = false;
// The thread handling a fault (0: none). A second fault on the same
// thread ends the process at once; one on another thread waits for the
// first to end the process.
std::atomic<long> g_faultThread{0};
// The fault log's file, opened by the first fault only (-2 once closed).
int FaultLog = -1;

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

[[noreturn]] void ReportFault(const FaultRecord& fault, int status) {
    if (FaultLog == -1)
        FaultLog = ::open(kLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FixedText message;
    FormatFatalMessage(message, fault.code);
    if (FaultLog >= 0) {
        const MemoryRange readable[] = {
            g_stack,
            {reinterpret_cast<uintptr_t>(g_altStack),
             reinterpret_cast<uintptr_t>(g_altStack) + sizeof g_altStack},
        };
        WriteFaultLog(FaultLog, fault, readable);
        ::close(FaultLog);
        FaultLog = -2;
    }
    message.Add('\n');
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    message.Clear();
    FormatFatalMessage(message, fault.code);
    ShowFatalErrorBox(message.data());
    ::_exit(status);
}

void FaultFilter(int signal, siginfo_t* info, void* context) {
    ClaimFault(128 + signal);
    const auto* uc = static_cast<const ucontext_t*>(context);
    FaultRecord fault;
    fault.address = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    fault.framePointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    fault.code = FaultCodeForSignal(signal, info->si_code,
                                    reinterpret_cast<uintptr_t>(info->si_addr), g_stack);
    // abort() is the program ending itself: nothing to go on from.
    fault.flags = signal == SIGABRT ? kFaultNoncontinuable : kFaultContinuable;
    ReportFault(fault, 128 + signal);
}

// An uncaught exception: logged from here, before the runtime aborts.
[[noreturn]] __attribute__((noinline)) void OnTerminate() {
    ClaimFault(128 + SIGABRT);
    FaultRecord fault;
    fault.code = FaultCode::kCppException;
    fault.flags = kFaultNoncontinuable;
    fault.address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    fault.framePointer = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ReportFault(fault, 128 + SIGABRT);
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

void InstallFaultHandler() {
    if (g_installed)
        return;
    g_installed = true;
    g_stack = CurrentThreadStack();

    stack_t alternate{};
    alternate.ss_sp = g_altStack;
    alternate.ss_size = sizeof g_altStack;
    ::sigaltstack(&alternate, nullptr);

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
