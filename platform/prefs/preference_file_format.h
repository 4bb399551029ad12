#pragma once
// The text form of the preference file: a header line, one "key=value" line per entry with
// backslash escapes (so keys and values may hold any bytes), and a closing line with the entry
// count and a checksum, so that a cut-short or edited file is recognised as damaged.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using PreferenceEntries = std::map<std::string, std::string>;

std::string EncodePreferenceFile(const PreferenceEntries& entries);
// nullopt when the text is not a whole, intact preference file; `problem` then says why.
std::optional<PreferenceEntries> DecodePreferenceFile(std::string_view text, std::string* problem = nullptr);

}  // namespace platform
