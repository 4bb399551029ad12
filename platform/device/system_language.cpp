/*
 * Turns a POSIX locale name into an English language name. Current picks the environment variable
 * that decides, and FromLocale cuts its value into parts and looks up the language, with Chinese
 * handled apart because its script depends on the other parts.
 */
#include "platform/device/system_language.h"

#include <cstdlib>
#include <map>

namespace platform {

namespace {

// Changes ASCII letters only, so the result does not depend on the process's own locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Several codes may share a name: "iw" and "in" are the older codes for Hebrew and Indonesian.
const std::map<std::string, std::string, std::less<>>& Names() {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"af", "Afrikaans"},     {"ar", "Arabic"},     {"eu", "Basque"},        {"be", "Belarusian"},
      {"bg", "Bulgarian"},     {"ca", "Catalan"},    {"cs", "Czech"},         {"da", "Danish"},
      {"nl", "Dutch"},         {"en", "English"},    {"et", "Estonian"},      {"fo", "Faroese"},
      {"fi", "Finnish"},       {"fr", "French"},     {"de", "German"},        {"el", "Greek"},
      {"he", "Hebrew"},        {"iw", "Hebrew"},     {"hu", "Hungarian"},     {"is", "Icelandic"},
      {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},       {"ja", "Japanese"},
      {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},    {"nb", "Norwegian"},
      {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},        {"pt", "Portuguese"},
      {"ro", "Romanian"},      {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
      {"bs", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},     {"es", "Spanish"},
      {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},       {"uk", "Ukrainian"},
      {"vi", "Vietnamese"},    {"hi", "Hindi"},
  };
  return names;
}

}  // namespace

std::string SystemLanguage::FromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const size_t modifier_at = locale.find('@');
  const std::string modifier =
      modifier_at == std::string_view::npos ? "" : Lower(locale.substr(modifier_at + 1));
  // With no "@" the position is npos and substr keeps the whole text; the cuts below work the same
  // way. For "de_DE@euro" this leaves "de_DE".
  locale = locale.substr(0, modifier_at);
  locale = locale.substr(0, locale.find('.'));
  // Accepts "-" as well as "_", so "zh-Hant" splits into "zh" and "hant".
  const size_t territory_at = locale.find_first_of("_-");
  const std::string language = Lower(locale.substr(0, territory_at));
  const std::string territory =
      territory_at == std::string_view::npos ? "" : Lower(locale.substr(territory_at + 1));

  // The script may be named outright or follow from the territory: "zh_HK" is Traditional, "zh_SG"
  // Simplified, and "zh" alone stays plain Chinese.
  if (language == "zh") {
    if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant" ||
        modifier == "hant") {
      return "ChineseTraditional";
    }
    if (territory == "cn" || territory == "sg" || territory == "hans" || modifier == "hans")
      return "ChineseSimplified";
    return "Chinese";
  }
  // "C" and "POSIX" are not in the table and so come out as "Unknown".
  auto found = Names().find(language);
  return found == Names().end() ? "Unknown" : found->second;
}

std::string SystemLanguage::Current() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The first variable that is not empty decides, even when its language is unknown: LC_ALL=C
    // hides a German LANG.
    if (const char* value = std::getenv(variable); value && *value) return FromLocale(value);
  }
  return "Unknown";
}

}  // namespace platform
