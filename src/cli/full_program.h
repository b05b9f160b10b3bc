#pragma once

// The full zorvik-cli: every command, its options, messages and exit
// statuses, on Qt. It lives in the library zorvik_cli_full, which the
// launcher (the zorvik-cli executable, which links no Qt) loads for
// everything its fast path does not do.
extern "C" int zorvik_cli_main(int argc, char* argv[]);

inline constexpr const char* kFullProgramEntryName = "zorvik_cli_main";
