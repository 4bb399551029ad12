/*
 * Orders dotted versions by number. CompareVersion splits both texts with Parse, decides at the
 * first part that differs and falls back on the number of parts.
 */
#include "protocol/version.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace protocol {
namespace {

bool Parse(std::string_view text, std::vector<int32_t>& out) {
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Refuses an empty part ("1..2"), a part beyond 32 bits, and one with text after its digits
    // ("1a"), where from_chars stops early without an error.
    if (part.empty() || ec != std::errc() || ptr != part.data() + part.size()) return false;
    out.push_back(value);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

int CompareVersion(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  std::vector<int32_t> pa, pb;
  if (!Parse(a, pa) || !Parse(b, pb)) return 0;
  size_t shorter = std::min(pa.size(), pb.size());
  // Compared as numbers, "1.10" is newer than "1.9" because 10 > 9; as text it would be older.
  for (size_t i = 0; i < shorter; ++i) {
    if (pb[i] < pa[i]) return 1;
    if (pa[i] < pb[i]) return -1;
  }
  if (pa.size() != pb.size()) return pa.size() > pb.size() ? 1 : -1;
  return 0;
}

}  // namespace protocol
