#pragma once
// A fresh folder of one's own in the temporary folder, removed with its contents when the object
// goes. Tests and fuzz targets use it instead of fixed names: ctest runs the tests of one binary as
// parallel processes, and several checkouts may run the same tests at once.

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::testing {

class TempFolder {
 public:
  // `label` only makes the name readable ("corvella-<label>-XXXXXX"); uniqueness comes from mkdtemp.
  explicit TempFolder(std::string_view label = "test") {
    std::string name = "corvella-";
    for (char c : label) name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_';
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder like " + pattern);
    _path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

}  // namespace platform::testing
