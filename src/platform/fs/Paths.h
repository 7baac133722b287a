// File system roots and the few file operations the game needs: the read-only application folder
// (assets, shipped database, configuration), the private storage folder (working database, downloaded
// files) and careful copying that never damages an existing file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::fs {

namespace stdfs = std::filesystem;

// The folder of the running executable.
stdfs::path executableDir();

// The application folder: an explicit choice, else share/velna beside an installed binary, else the
// build tree's app/ folder beside bin/.
stdfs::path findAppDir(const std::optional<stdfs::path>& explicitDir);

// $XDG_DATA_HOME/velna, or ~/.local/share/velna.
stdfs::path defaultStorageDir();

struct FileResult {
    bool ok = false;
    std::string error;
};

// Creates the folder (and its parents) and proves it is writable by creating and removing a file.
FileResult ensureWritableDir(const stdfs::path& dir);

// Copies src to dst through a temporary file in dst's folder and renames it into place, so dst is
// either absent or complete. Never overwrites an existing dst.
FileResult copyNewFile(const stdfs::path& src, const stdfs::path& dst);

// Writes data to path atomically (temporary file, flush, rename).
FileResult writeFileAtomic(const stdfs::path& path, const std::string& data);

std::optional<std::string> readFile(const stdfs::path& path);

// Reads a whole file's bytes at its size in one go (a buffer grown as it reads would hold up to
// three times the file on its way, and keep up to half of it as slack). Null, with error set to
// "cannot be opened" or "read error", when it cannot be read.
std::optional<std::vector<uint8_t>> readFileBytes(const stdfs::path& path, std::string* error = nullptr);

}  // namespace platform::fs
