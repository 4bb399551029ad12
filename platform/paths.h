#pragma once
// Where the client keeps its files: the data directory (preferences, device id) and the cache
// directory (downloaded pictures). Both follow the XDG base directories unless the app's
// --data-dir option overrides the data directory.

#include <filesystem>
#include <string>

namespace platform {

// $XDG_DATA_HOME/corvella, else ~/.local/share/corvella, unless SetDataDirectory was called.
std::filesystem::path DataDirectory();
// An empty path returns to the default.
void SetDataDirectory(const std::filesystem::path& directory);

// $XDG_CACHE_HOME/corvella, else ~/.cache/corvella, unless SetCacheDirectory was called.
std::filesystem::path CacheDirectory();
void SetCacheDirectory(const std::filesystem::path& directory);

// Creates the directory and its parents (new ones private to the user). Returns false and fills
// `error` when it cannot.
bool EnsureDirectory(const std::filesystem::path& directory, std::string* error = nullptr);
// EnsureDirectory for a folder that several parts of the program want (settings, device id): the
// first failure for a folder is logged once for the process, later ones stay quiet.
bool EnsureDirectoryReportingOnce(const std::filesystem::path& directory, std::string* error = nullptr);
// True when EnsureDirectoryReportingOnce has logged `directory` as unusable.
bool ReportedUnusable(const std::filesystem::path& directory);

}  // namespace platform
