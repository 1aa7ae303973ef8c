/*
 * Resolves a DOS directory name to an absolute Linux path and maps a drive letter to it, returning
 * before the mapping if any step fails.
 */
#include "host/drives.h"

#include <filesystem>
#include <system_error>

#include "host/host.h"

namespace host {

bool MapDriveToDosDirectory(char letter, const char* dosDirectory) {
    if (!dosDirectory || !IsDirectory(dosDirectory)) return false;
    ResolvedPath p = ResolveDosPath(dosDirectory, false);
    if (!p.ok()) return false;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p.native, ec);
    if (ec) return false;
    // Normalising works on the text alone, without asking the file system: /a/./b/../cd is stored
    // as /a/cd.
    MapDrive(letter, full.lexically_normal().string());
    return true;
}

}  // namespace host
