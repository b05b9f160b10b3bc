#pragma once

#include "core/profiles.h"

// The instrument profiles as zorvik-cli's commands use them.

// Loads the built-in and the user's profiles; each file left out is named
// on stderr as a warning.
ProfileSet LoadProfilesReporting();

// Remembers the profile matched to the instrument at a GPIB address; a
// settings store that cannot be written is a warning on stderr.
void RememberMatch(int address, const InstrumentProfile& profile);
