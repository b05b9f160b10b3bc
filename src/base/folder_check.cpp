/*
 * Climbs from the wanted folder to the nearest path that exists, then tests whether entries can be
 * added there.
 */
#include "base/folder_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

tl::expected<void, std::string> CheckSaveFolder(const std::string& folder) {
    const fs::path wanted = folder.empty() ? fs::path(".") : fs::path(folder);
    // The nearest part of the path that exists.
    fs::path existing = wanted;
    std::error_code ec;
    while (!fs::exists(existing, ec)) {
        // A path that is merely absent sets no error; one that cannot be examined ends the climb.
        if (ec)
            return tl::unexpected("\"" + existing.string() + "\": " + ec.message());
        // With only "a" present, "a/b/c" climbs through "a/b" to "a"; "new" has an empty parent,
        // which becomes ".".
        existing = existing.has_relative_path() ? existing.parent_path() : fs::path(".");
        if (existing.empty())
            existing = ".";
    }
    const std::string name = "\"" + existing.string() + "\"";
    if (!fs::is_directory(existing, ec))
        return tl::unexpected(name + " is not a folder");
    // Adding an entry needs both write and search permission.
    if (::access(existing.c_str(), W_OK | X_OK) != 0) {
        const std::string why = std::strerror(errno);
        return tl::unexpected(existing == wanted ? "no new file can be made in " + name + ": " + why
                                                 : "no folder can be made in " + name + ": " + why);
    }
    return {};
}
