// libFuzzer target: the preference file as found on disk (it may have been edited or damaged).
// Whatever decodes must survive writing and reading back unchanged, and salvaging an intact file
// must give what decoding gives; what a damaged file salvages to must write out as an intact file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/prefs/preference_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entries = platform::DecodePreferenceFile(text);
  if (entries && platform::DecodePreferenceFile(platform::EncodePreferenceFile(*entries)) != entries)
    std::abort();
  std::vector<std::string> dropped;
  const auto salvaged = platform::SalvagePreferenceFile(text, &dropped);
  if (entries && (salvaged != *entries || !dropped.empty())) std::abort();
  if (platform::DecodePreferenceFile(platform::EncodePreferenceFile(salvaged)) != salvaged) std::abort();
  return 0;
}
