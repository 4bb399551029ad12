/*
 * Escapes query values byte by byte and joins them into GET addresses; BuildGetUrl escapes with
 * the default mode, so its spaces become %20.
 */
#include "platform/http/url_escape.h"

namespace platform {

namespace {
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}
}  // namespace

std::string EscapeQueryValue(std::string_view utf8, SpaceEscape space) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  // Three output characters per byte is the worst case, so the loop never has to reallocate.
  out.reserve(utf8.size() * 3);
  for (const char ch : utf8) {
    // Bytes from 0x80 up may be negative as plain char, which would break the HEX index below;
    // 0xC3 gives C, then 3.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else if (c == ' ' && space == SpaceEscape::Plus) {
      out += '+';
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0xF];
    }
  }
  return out;
}

std::string BuildGetUrl(std::string_view base, std::string_view path, const QueryParameters& parameters) {
  std::string url;
  url.reserve(base.size() + path.size() + 64);
  url.append(base).append(path);
  char separator = '?';
  for (const auto& [key, value] : parameters) {
    url += separator;
    url += key;
    url += '=';
    url += EscapeQueryValue(value);
    separator = '&';
  }
  return url;
}

}  // namespace platform
