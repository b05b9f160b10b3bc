/*
 * Forwards signals as bytes through one process-wide pipe, which InstallSignalPipe creates and
 * TakeSignal drains.
 */
#include "base/signal_pipe.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void WriteSignalByte(int number) {
    const auto byte = static_cast<unsigned char>(number);
    // When the pipe is full the write fails at once and the byte is dropped.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

} // namespace

int InstallSignalPipe(std::initializer_list<int> numbers) {
    // The ends stay -1 until pipe2 succeeds, so a failed call can be repeated.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : numbers)
        ::sigaction(number, &action, nullptr);
    return g_pipe[0];
}

int TakeSignal(int readEnd) {
    unsigned char byte = 0;
    return ::read(readEnd, &byte, 1) == 1 ? byte : 0;
}
