/*
 * Reads HOME at each call; an empty value counts as unset.
 */
#include "base/home_folder.h"

#include <cstdlib>

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}
