/*
 * Finds asset names in C++ source by text search, without parsing it. ScanSource first looks for
 * the sprite calls and reads the literal at the known argument, then searches for literals that
 * begin with a resource root. Both passes read through ReadLiteral and mark a name as a prefix
 * when a + follows it. Names held in variables are not reported, and text inside comments is
 * searched too.
 */
#include "name_scan.h"

#include <cctype>

namespace assets {

namespace {

// Reads a string literal starting at text[at] == '"'; returns its content and moves `at` past it.
bool ReadLiteral(const std::string& text, size_t& at, std::string* out) {
  if (at >= text.size() || text[at] != '"') return false;
  std::string value;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    // Keeps the character after a backslash as it is, so an escaped quote does not end the
    // literal, and \n yields a plain n.
    if (text[at] == '\\' && at + 1 < text.size()) ++at;
    value += text[at];
  }
  if (at >= text.size()) return false;
  ++at;
  *out = value;
  return true;
}

size_t SkipSpace(const std::string& text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// True for "x" + ... and for std::string("x") + ...
bool FollowedByPlus(const std::string& text, size_t at) {
  at = SkipSpace(text, at);
  while (at < text.size() && text[at] == ')') at = SkipSpace(text, at + 1);
  return at < text.size() && text[at] == '+';
}

// Start of argument `index` (0-based) of the call whose '(' is at `open`, or npos.
size_t Argument(const std::string& text, size_t open, int index) {
  size_t at = open + 1;
  // Counts open brackets so that only top-level commas separate arguments: in f(g(a, b), "x")
  // argument 1 is "x".
  int depth = 0;
  for (int arg = 0; at < text.size(); ++at) {
    if (arg == index && depth == 0) return SkipSpace(text, at);
    const char ch = text[at];
    if (ch == '"') {
      std::string skip;
      ReadLiteral(text, at, &skip);
      // ReadLiteral stops past the closing quote, so step back for the loop's own increment.
      --at;
    } else if (ch == '(' || ch == '{' || ch == '[') {
      ++depth;
    } else if (ch == ')' || ch == '}' || ch == ']') {
      // The call's own closing bracket: it has too few arguments.
      if (depth == 0) return std::string::npos;
      --depth;
    } else if (ch == ',' && depth == 0) {
      ++arg;
    }
  }
  return std::string::npos;
}

}  // namespace

std::vector<NameUse> ScanSource(const std::string& text) {
  std::vector<NameUse> uses;
  const std::pair<const char*, int> calls[] = {
      {"GetSprite", 0}, {"CreateSpriteImage", 1}, {"CreateSpriteButton", 1}};
  for (const auto& [call, index] : calls) {
    const std::string needle = call;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
      // Whole identifiers only.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
      size_t open = SkipSpace(text, at + needle.size());
      if (open >= text.size() || text[open] != '(') continue;
      size_t arg = Argument(text, open, index);
      std::string name;
      if (arg == std::string::npos || !ReadLiteral(text, arg, &name) || name.empty()) continue;
      if (name.rfind("Images/", 0) == 0) continue;  // a resource path, found below
      uses.push_back({NameKind::SPRITE, name, FollowedByPlus(text, arg)});
    }
  }
  const std::pair<const char*, NameKind> roots[] = {
      {"\"Images/", NameKind::IMAGE}, {"\"Sounds/", NameKind::SOUND}, {"\"Fonts/", NameKind::FONT}};
  for (const auto& [root, kind] : roots) {
    const std::string needle = root;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
      // A copy, because ReadLiteral moves it while the search continues from `at`.
      size_t end = at;
      std::string name;
      if (!ReadLiteral(text, end, &name)) continue;
      // The name keeps its root, such as "Images/".
      uses.push_back({kind, name, FollowedByPlus(text, end)});
    }
  }
  return uses;
}

}  // namespace assets
