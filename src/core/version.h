#pragma once

// What `zorvik --version` and `zorvik-cli --version` print: the program's
// name and the project version, "zorvik 1.0.0.3".
inline constexpr const char* kVersionLine = "zorvik " ZORVIK_VERSION;
