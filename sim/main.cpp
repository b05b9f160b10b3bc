// zorvik-sim: a simulated "++" GPIB adapter with a spectrum analyser behind
// it, on a pseudo-terminal (or a TCP port, as a LAN adapter). Prints the
// terminal's path (or "127.0.0.1:<port>") on its first line and serves
// until killed. With --lan-printer the analyser prints to a network printer
// instead.
#include <csignal>
#include <cstdio>
#include <exception>

#include "base/signal_pipe.h"
#include "lan_printer.h"
#include "options.h"
#include "print_job.h"
#include "server.h"
#include "sim_files.h"
#include "state_block.h"

namespace {

int WritePrint(const SimOptions& options) {
    WriteSimFile(options.writePrint, PrintOf(options, options.printNumber));
    return 0;
}

int Serve(const SimOptions& options) {
    StateBlock state =
        options.stateFile.empty() ? DefaultStateBlock() : ReadSimFile(options.stateFile);
    // Signals are caught before the path is announced, so a print request
    // sent as soon as the path is read never kills the simulator.
    // SIGUSR1 prints now; SIGTERM, SIGINT and SIGHUP stop.
    const int signalFd = InstallSignalPipe({SIGUSR1, SIGTERM, SIGINT, SIGHUP});
    std::signal(SIGPIPE, SIG_IGN);
    if (!options.lanPrinter.empty()) {
        LanPrinterClient client(options);
        std::printf("%s\n", client.Name().c_str());
        std::fflush(stdout);
        return client.Run(signalFd);
    }
    SimServer server(options, std::move(state));
    std::printf("%s\n", server.LineName().c_str());
    std::fflush(stdout);
    return server.Run(signalFd);
}

} // namespace

int main(int argc, char* argv[]) {
    const auto request = ParseOptions(argc, argv);
    if (!request) {
        std::fprintf(stderr, "zorvik-sim: %s\n", request.error().c_str());
        return 2;
    }
    if (request->help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    const SimOptions& options = request->options;
    try {
        return options.writePrint.empty() ? Serve(options) : WritePrint(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zorvik-sim: %s\n", error.what());
        return 1;
    }
}
