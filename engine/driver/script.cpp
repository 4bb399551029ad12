/*
 * Splits one script line into a command word and its arguments. TokenizeScriptLine trims the line,
 * gets the command from ScriptCommand, then moves a single index over the rest, which SkipSpaces
 * and ReadQuoted advance by reference. Failures return nullopt, and the message is written only
 * when the caller passed an error string.
 */
#include "engine/driver/script.h"

#include <cctype>

namespace engine {

namespace {
void SkipSpaces(std::string_view s, size_t& i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

// A quoted argument starting at s[i] == '"'; i ends after the closing quote.
std::optional<std::string> ReadQuoted(std::string_view s, size_t& i, std::string* error) {
  std::string out;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    // A backslash escapes only a quote or another backslash; before any other character it stays
    // in the text, so a\b is read unchanged.
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '"' || s[i + 1] == '\\')) {
      out += s[++i];
    } else if (c == '"') {
      ++i;
      return out;
    } else {
      out += c;
    }
  }
  if (error) *error = "a quoted argument has no closing quote";
  return std::nullopt;
}
}  // namespace

std::string ScriptCommand(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || line.front() == '#') return "";
  size_t end = 0;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  return std::string(line.substr(0, end));
}

std::optional<std::vector<std::string>> TokenizeScriptLine(std::string_view line, size_t arity,
                                                           std::string* error) {
  line = Trimmed(line);
  std::vector<std::string> out;
  if (line.empty() || line.front() == '#') return out;
  out.push_back(ScriptCommand(line));
  // The command is an unchanged prefix of the trimmed line, so its length is also the index where
  // the arguments begin.
  size_t i = out[0].size();
  // The command counts as an element, so a full result holds arity + 1 strings.
  while (out.size() <= arity) {
    SkipSpaces(line, i);
    if (i >= line.size()) break;
    bool last = out.size() == arity;
    if (line[i] == '"') {
      auto quoted = ReadQuoted(line, i, error);
      if (!quoted) return std::nullopt;
      out.push_back(std::move(*quoted));
      SkipSpaces(line, i);
      if (last && i < line.size()) {
        if (error) *error = "unexpected text after the last argument: " + std::string(line.substr(i));
        return std::nullopt;
      }
    } else if (last) {
      out.emplace_back(Trimmed(line.substr(i)));
      i = line.size();
    } else {
      size_t start = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      out.emplace_back(line.substr(start, i - start));
    }
  }
  SkipSpaces(line, i);
  // Text can be left here only with arity 0, because a last argument takes or checks the rest
  // itself: "time now" fails with "now".
  if (i < line.size()) {
    if (error) *error = "too many arguments: " + std::string(line.substr(i));
    return std::nullopt;
  }
  return out;
}

}  // namespace engine
