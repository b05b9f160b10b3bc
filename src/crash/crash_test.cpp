#include "crash/crash_test.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>

#include "crash/fault_handler.h"

namespace {

// Volatile, so the optimiser cannot see the null pointer or the zero
// divisor and has to emit the faulting instructions as written.
int* volatile g_nullPointer = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;

constexpr uintptr_t kPageSize = 4096;

// The division must reach the processor and trap, not be reported first.
[[noreturn]] __attribute__((noinline, no_sanitize("undefined"))) void DivideByZero() {
    volatile int dividend = 1;
    g_sink = dividend / g_zero;
    std::abort(); // not reached: the division traps
}

[[noreturn]] __attribute__((noinline)) void Throw() {
    throw std::runtime_error("crash test");
}

// A throw that no handler can catch: the runtime calls terminate.
// NOLINTNEXTLINE(bugprone-exception-escape): escaping is this crash's point
[[noreturn]] __attribute__((noinline)) void ThrowUncaught() noexcept {
    Throw();
}

__attribute__((noinline)) int Recurse(int depth) {
    if (g_zero != 0)
        return 0; // never: keeps the recursion from looking endless to the compiler
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return Recurse(depth + 1) + frame[0];
}

// The stack overflows on a thread the program started, which covers
// itself the way every such thread does.
[[noreturn]] void OverflowOnThread() {
    std::thread worker([] {
        CoverThreadForFaults();
        g_sink = Recurse(0);
    });
    worker.join();
    std::abort(); // not reached: the worker's overflow ends the process
}

// A write through a null pointer with the frame pointer register set to
// frame, as a damaged stack leaves it.
[[noreturn]] __attribute__((noinline)) void FaultWithFramePointer(uintptr_t frame) {
    asm volatile("movq %0, %%rbp\n\t"
                 "movl $1, 0"
                 :
                 : "r"(frame)
                 : "memory");
    __builtin_unreachable();
}

// A page this deep below the caller's frame is part of the stack's mapping
// once the array has been touched, and stays clear of the frames the caller
// pushes afterwards.
__attribute__((noinline)) uintptr_t StackPageBelowCaller() {
    volatile char depth[16 * kPageSize];
    depth[0] = 0;
    return (reinterpret_cast<uintptr_t>(&depth[0]) + kPageSize - 1) & ~(kPageSize - 1);
}

[[noreturn]] void FaultWithFrameInGuardPage() {
    const uintptr_t page = StackPageBelowCaller();
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the page is an address by design
    if (::mprotect(reinterpret_cast<void*>(page), kPageSize, PROT_NONE) != 0)
        std::abort();
    FaultWithFramePointer(page);
}

[[noreturn]] void FaultWithFrameAtStackEnd() {
    FaultWithFramePointer(CurrentThreadStack().low + 64);
}

} // namespace

// The write must reach the processor and fault, not be reported first.
__attribute__((no_sanitize("undefined"))) void RaiseAccessViolation() {
    *g_nullPointer = 0x1;
    std::abort(); // not reached: the write faults
}

bool RaiseCrash(std::string_view kind) {
    if (kind == "segv")
        RaiseAccessViolation();
    if (kind == "fpe")
        DivideByZero();
    if (kind == "abort")
        std::abort();
    if (kind == "throw")
        ThrowUncaught();
    if (kind == "stack")
        g_sink = Recurse(0);
    if (kind == "thread-stack")
        OverflowOnThread();
    if (kind == "frame-guard")
        FaultWithFrameInGuardPage();
    if (kind == "frame-end")
        FaultWithFrameAtStackEnd();
    return false;
}
