#pragma once
// Reading test-vector files of any length. Blank lines and lines starting with '#' are skipped.
// Lines of named fields ("entry key=banner value=2027-01-05 10:11:12Z name=...") read with
// VectorFields: a field runs up to the next word that starts with a name and '=', so a value may
// hold spaces (but no word of the form "name=...").

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

// The folder of the vector files: $CORVELLA_TEST_VECTORS when set (to run the same tests on
// another set), otherwise `fallback`.
inline std::filesystem::path VectorFolder(const std::filesystem::path& fallback) {
  const char* chosen = std::getenv("CORVELLA_TEST_VECTORS");
  return chosen && *chosen ? std::filesystem::path(chosen) : fallback;
}

// The data lines of `file`; empty when it cannot be read.
inline std::vector<std::string> VectorLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

inline std::map<std::string, std::string> VectorFields(std::string_view line) {
  auto fieldName = [](std::string_view word) -> std::string_view {
    const size_t eq = word.find('=');
    if (eq == 0 || eq == std::string_view::npos) return {};
    for (char c : word.substr(0, eq))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
    return word.substr(0, eq);
  };
  std::map<std::string, std::string> fields;
  std::string* current = nullptr;
  for (size_t at = 0, end = 0; end < line.size(); at = end + 1) {
    end = std::min(line.find(' ', at), line.size());
    const std::string_view word = line.substr(at, end - at);
    if (const std::string_view name = fieldName(word); !name.empty()) {
      current = &fields[std::string(name)];
      *current = word.substr(name.size() + 1);
    } else if (current) {
      *current += ' ';
      *current += word;
    }
  }
  return fields;
}

}  // namespace platform::testing
