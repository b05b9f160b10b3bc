#include "core/crash_test.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// Volatile, so the optimiser cannot see the null pointer or the zero
// divisor and has to emit the faulting instructions as written.
int* volatile g_nullPointer = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;

[[noreturn]] __attribute__((noinline)) void DivideByZero() {
    volatile int dividend = 1;
    g_sink = dividend / g_zero;
    std::abort(); // not reached: the division traps
}

[[noreturn]] __attribute__((noinline)) void Throw() {
    throw std::runtime_error("crash test");
}

// A throw that no handler can catch: the runtime calls terminate.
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

} // namespace

void RaiseAccessViolation() {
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
    return false;
}
