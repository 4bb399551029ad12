#pragma once
// The device's unique identifier: 32 lower-case hex digits from the system's secure random
// source, generated once per installation and kept in the data directory.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

class DeviceId {
 public:
  static constexpr const char* FILE_NAME = "device_id";

  // Reads the identifier stored in `directory`, or creates and stores one. When two instances
  // start together both end up with the one that reached the disk first. nullopt (with
  // `problem` filled) only when the directory cannot hold the file.
  static std::optional<std::string> LoadOrCreate(const std::filesystem::path& directory,
                                                 std::string* problem = nullptr);
  static bool IsWellFormed(const std::string& id);
};

}  // namespace platform
