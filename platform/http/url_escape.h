#pragma once
// Building GET addresses: query values are escaped as UTF-8 percent escapes so that the "+", "/"
// and "=" of Base64 text reach the server unchanged.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class SpaceEscape {
  Percent,  // " " -> "%20"
  Plus,     // " " -> "+", the form escaping (a literal "+" is still "%2B")
};

// Every byte except the unreserved characters A-Z a-z 0-9 - _ . ~ becomes %XX (upper-case hex).
std::string EscapeQueryValue(std::string_view utf8, SpaceEscape space = SpaceEscape::Percent);

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// base + path + "?" + key=escaped value joined with "&", in the given order; keys are not escaped.
// No "?" when there are no parameters.
std::string BuildGetUrl(std::string_view base, std::string_view path, const QueryParameters& parameters);

}  // namespace platform
