#pragma once
// The system language as the game's language names ("English", "ChineseTraditional", ...; the
// names the game's language table maps to codes). Read from the POSIX locale variables.

#include <string>
#include <string_view>

namespace platform {

class SystemLanguage {
 public:
  // LC_ALL, then LC_MESSAGES, then LANG (the first one set and not empty).
  static std::string Current();
  // A locale name such as "pt_BR.UTF-8" or "zh_TW"; "Unknown" for C, POSIX and unknown languages.
  static std::string FromLocale(std::string_view locale);
};

}  // namespace platform
