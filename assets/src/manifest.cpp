/*
 * Loads and saves the manifest as indented JSON, skipping the write when the text is unchanged.
 */
#include "manifest.h"

#include <cstdio>
#include <fstream>

namespace assets {

std::optional<nlohmann::json> ReadManifest(const std::string& dir) {
  std::ifstream f(dir + "/" + MANIFEST_FILE);
  if (!f) return std::nullopt;
  // Exceptions are off, so bad JSON comes back as a discarded value.
  auto j = nlohmann::json::parse(f, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

bool WriteManifest(const std::string& dir, const nlohmann::json& manifest) {
  const std::string path = dir + "/" + MANIFEST_FILE;
  const std::string text = manifest.dump(1) + "\n";
  {
    // Unchanged content keeps the old file, so nothing downstream rebuilds for nothing.
    std::ifstream old(path);
    const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before == text) return true;
  }
  // Written beside the target and renamed once the stream has closed, so a failed write leaves the
  // old manifest in place.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << text;
    if (!f) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace assets
