// zorvik-cli: a small launcher that links no Qt, so the common decode to
// one of our own image formats starts and ends quickly (fast_decode.h).
// Every other command, and every case the fast path declines, goes to the
// full program in the library zorvik_cli_full (full_program.h), loaded
// from next to the executable (the build tree) or from its installed
// place, <prefix>/<libdir>/zorvik.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "cli/fast_decode.h"
#include "cli/full_program.h"

namespace {

// The folder of the running executable, with its trailing '/'.
std::string ExecutableFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
}

int RunFullProgram(int argc, char* argv[]) {
    const std::string folder = ExecutableFolder();
    const std::string candidates[] = {
        folder + ZORVIK_CLI_FULL,
        folder + "../" ZORVIK_CLI_FULL_DIR "/" ZORVIK_CLI_FULL,
    };
    std::string why = "it is not next to the program nor in ../" ZORVIK_CLI_FULL_DIR;
    for (const std::string& path : candidates) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Never unloaded: the full program runs until the process ends.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = library ? reinterpret_cast<decltype(&zorvik_cli_main)>(
                                         dlsym(library, kFullProgramEntryName))
                                   : nullptr;
        if (entry)
            return entry(argc, argv);
        const char* error = dlerror();
        why = error ? error : "it has no entry point";
        break;
    }
    std::fprintf(stderr, "zorvik-cli: cannot load the program's library %s: %s\n", ZORVIK_CLI_FULL,
                 why.c_str());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // ZORVIK_CLI_NO_FAST_PATH=1 runs every command through the full
    // program, which the tests compare with the fast path.
    const char* noFast = std::getenv("ZORVIK_CLI_NO_FAST_PATH");
    if (!noFast || !*noFast) {
        if (const std::optional<int> status = TryFastDecode(argc, argv))
            return *status;
    }
    return RunFullProgram(argc, argv);
}
