/*
 * Turns profile trouble into stderr warnings, so that neither a profile left out nor a match that
 * could not be stored ends the command.
 */
#include "cli/profile_options.h"

#include <cstdio>

ProfileSet LoadProfilesReporting() {
    ProfileSet set = LoadProfiles();
    for (const std::string& problem : set.problems)
        std::fprintf(stderr, "zorvik-cli: warning: profile left out: %s\n", problem.c_str());
    return set;
}

void RememberMatch(int address, const InstrumentProfile& profile) {
    std::string why;
    if (!RememberProfile(address, profile.name, &why))
        std::fprintf(stderr, "zorvik-cli: warning: the match is not remembered: %s\n", why.c_str());
}
