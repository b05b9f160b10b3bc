#pragma once

#include <optional>

// zorvik-cli's fast path, without Qt, for the common form only:
//   decode FILE... [-o OUT | --output OUT | --output=OUT | -oOUT]
// where no FILE starts with '-' and OUT's extension names one of our own
// writers (.png, .gif, .bmp, .pbm) or there is no OUT. Every file is read
// and decoded as opening them in turn would, the picture is written
// through a temporary file in OUT's folder that is renamed over OUT, and
// then the "rows= width= newpage=" line is printed.
//
// Returns the exit status when it did the whole job. Returns nothing when
// the command is of any other form or anything fails (an unreadable file,
// a missing folder, a write error): nothing has then been printed and no
// file left behind, so the full program can run the command from the
// start and say what went wrong in its own words.
std::optional<int> TryFastDecode(int argc, char* argv[]);
