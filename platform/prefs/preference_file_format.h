#pragma once
// The text form of the preference file: a header line, one "key=value" line per entry with
// backslash escapes (so keys and values may hold any bytes), and a closing line with the entry
// count and a checksum, so that a cut-short or edited file is recognised as damaged.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using PreferenceEntries = std::map<std::string, std::string>;

std::string EncodePreferenceFile(const PreferenceEntries& entries);
// nullopt when the text is not a whole, intact preference file; `problem` then says why.
std::optional<PreferenceEntries> DecodePreferenceFile(std::string_view text, std::string* problem = nullptr);
// What a damaged file still holds: every whole "key=value" line that reads, whatever the header,
// the closing line or the other lines look like. Unreadable lines, a line cut short at the end and
// a key's later repeats are left out and listed, as they stand, in `dropped_lines`. The values carry
// their own check, so an entry that reads here may still be one a change went through.
PreferenceEntries SalvagePreferenceFile(std::string_view text,
                                        std::vector<std::string>* dropped_lines = nullptr);

}  // namespace platform
