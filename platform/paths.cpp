#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/log.h"

namespace platform {

namespace {

std::filesystem::path& DataOverride() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path& CacheOverride() {
  static std::filesystem::path path;
  return path;
}

std::filesystem::path HomeDirectory() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/tmp";
}

// XDG asks that relative values be ignored.
std::filesystem::path XdgBase(const char* variable, const char* fallback_below_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return HomeDirectory() / fallback_below_home;
}

std::mutex unusable_mutex;
std::set<std::filesystem::path>& Unusable() {
  static std::set<std::filesystem::path> reported;
  return reported;
}

}  // namespace

std::filesystem::path DataDirectory() {
  if (!DataOverride().empty()) return DataOverride();
  return XdgBase("XDG_DATA_HOME", ".local/share") / "corvella";
}

void SetDataDirectory(const std::filesystem::path& directory) {
  DataOverride() = directory;
}

std::filesystem::path CacheDirectory() {
  if (!CacheOverride().empty()) return CacheOverride();
  return XdgBase("XDG_CACHE_HOME", ".cache") / "corvella";
}

void SetCacheDirectory(const std::filesystem::path& directory) {
  CacheOverride() = directory;
}

bool EnsureDirectory(const std::filesystem::path& directory, std::string* error) {
  std::error_code code;
  if (std::filesystem::is_directory(directory, code)) return true;
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (std::filesystem::is_directory(partial, code)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create directory " + partial.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!std::filesystem::is_directory(directory, code)) {
    if (error) *error = directory.string() + " exists but is not a directory";
    return false;
  }
  return true;
}

bool EnsureDirectoryReportingOnce(const std::filesystem::path& directory, std::string* error) {
  std::string why;
  if (EnsureDirectory(directory, &why)) return true;
  if (error) *error = why;
  const std::filesystem::path key = directory.lexically_normal();
  {
    std::lock_guard lock(unusable_mutex);
    if (!Unusable().insert(key).second) return false;
  }
  Log(LogLevel::Error, "cannot use the folder " + directory.string() + " (" + why +
                           "); settings and the device id are kept for this run only");
  return false;
}

bool ReportedUnusable(const std::filesystem::path& directory) {
  std::lock_guard lock(unusable_mutex);
  return Unusable().contains(directory.lexically_normal());
}

}  // namespace platform
