/*
 * Describes the system and the machine from small text files, with uname filling in what they
 * lack. An unreadable file counts as an empty one, so a caller gets a shorter description and not
 * an error.
 */
#include "platform/device/system_info.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>

namespace platform {

namespace {

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// os-release: KEY=value lines, values optionally in double or single quotes with \-escapes.
std::map<std::string, std::string> ReadOsRelease(const std::filesystem::path& path) {
  std::map<std::string, std::string> fields;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto equals = line.find('=');
    // Skips blank lines, comments and lines without "=".
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    std::string value = Trim(line.substr(equals + 1));
    // Only a matching pair of quotes is removed.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      std::string unquoted;
      for (size_t i = 1; i + 1 < value.size(); ++i) {
        // The backslash is dropped and the next character kept: "a\"b" in quotes gives a"b. The
        // bound keeps the closing quote from being taken as the escaped character.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        unquoted += value[i];
      }
      value = unquoted;
    }
    fields[line.substr(0, equals)] = value;
  }
  return fields;
}

// A missing file leaves the line empty, which DeviceModel reads as "not known".
std::string ReadLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return Trim(line);
}

}  // namespace

std::string SystemInfo::OperatingSystem(const std::filesystem::path& os_release) {
  utsname names{};
  ::uname(&names);
  const std::string kernel = std::string(names.sysname) + " " + names.release;
  const std::string details = "(" + kernel + "; " + names.machine + ")";

  auto fields = ReadOsRelease(os_release);
  // operator[] yields an empty string for a missing key.
  std::string name = fields["NAME"];
  std::string version = fields["VERSION_ID"];
  if (name.empty()) return kernel + " " + details;
  // "(" belongs to the details only; a name that carries one would cut the system's name short.
  for (std::string* part : {&name, &version}) {
    // Brackets become blanks and Trim removes those at the ends, so "Name (Beta)" keeps both words
    // and loses the brackets.
    for (char& c : *part) {
      if (c == '(' || c == ')') c = ' ';
    }
    *part = Trim(*part);
  }
  return name + (version.empty() ? "" : " " + version) + " " + details;
}

std::string SystemInfo::DeviceModel(const std::filesystem::path& dmi_directory) {
  const std::string product = ReadLine(dmi_directory / "product_name");
  const std::string vendor = ReadLine(dmi_directory / "sys_vendor");
  // A product without a vendor stands alone; a vendor without a product is not used.
  if (!product.empty()) return vendor.empty() ? product : product + " (" + vendor + ")";
  utsname names{};
  ::uname(&names);
  return std::string(names.machine) + " PC";
}

}  // namespace platform
