#pragma once

#include <string>
#include <tl/expected.hpp>

// Whether a file can be saved in `folder`: nothing when a save there would
// find (or make) its folder, else why not: it cannot be made (a file stands
// where a folder of its path should be, or the nearest folder that exists
// takes no new entry), or it exists and takes no new file. Nothing is made.
tl::expected<void, std::string> CheckSaveFolder(const std::string& folder);
