#pragma once

#include <optional>
#include <string>

// Why a file cannot be saved in `folder`: it cannot be made (a file stands
// where a folder of its path should be, or the nearest folder that exists
// takes no new entry), or it exists and takes no new file. nullopt when a
// save there would find (or make) its folder. Nothing is made.
std::optional<std::string> FolderProblem(const std::string& folder);
