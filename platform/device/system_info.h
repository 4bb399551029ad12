#pragma once
// What the device says about itself: its model and the operating-system description in the form
// "Name version (details)", the game taking the text before "(" as the system's name.

#include <filesystem>
#include <string>

namespace platform {

class SystemInfo {
 public:
  // "Debian GNU/Linux 12 (Linux 6.1.0-18-amd64; x86_64)", from os-release and uname.
  static std::string OperatingSystem(const std::filesystem::path& os_release = "/etc/os-release");
  // "<product> (<vendor>)" from the firmware tables, else "<architecture> PC".
  static std::string DeviceModel(const std::filesystem::path& dmi_directory = "/sys/devices/virtual/dmi/id");
};

}  // namespace platform
