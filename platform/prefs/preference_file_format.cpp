/*
 * Turns a map of preferences into one text and back. The encoder writes the header, then the
 * escaped entries, then a closing line computed over all the bytes before it. The strict decoder
 * parses the entries first, rebuilds the closing line from what it parsed and compares the two as
 * text. The salvaging reader shares the line parser with it but checks neither header nor
 * checksum, so it can work on text that the strict one refuses.
 */
#include "platform/prefs/preference_file_format.h"

#include <cinttypes>
#include <cstdio>

namespace platform {

namespace {

constexpr std::string_view HEADER = "corvella-prefs 1\n";
constexpr std::string_view END = "end ";

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    // Without the cast, a byte such as 0xC3 would be sign-extended where char is signed, and the
    // hash would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// A raw newline would end the entry and a raw '=' in a key would end the key, so neither may reach
// the file. The backslash is escaped too, or text that already holds a backslash and an 'n' would
// come back as a newline. The key "a=b" is written as a\=b.
void AppendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '=':
        out += "\\=";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
}

// Reads an escaped field up to an unescaped '=' (when `stop_at_equals`) or the end of `line`.
bool ReadField(std::string_view line, size_t& at, bool stop_at_equals, std::string& out) {
  while (at < line.size()) {
    const char c = line[at];
    // `at` stays on the '=', so the caller has to step over it.
    if (c == '=' && stop_at_equals) return true;
    if (c != '\\') {
      out += c;
      ++at;
      continue;
    }
    // A backslash with nothing after it is half an escape.
    if (at + 1 >= line.size()) return false;
    switch (line[at + 1]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '=':
        out += '=';
        break;
      case '0':
        out += '\0';
        break;
      default:
        return false;
    }
    at += 2;
  }
  // Reaching the end is right for a value, but a key must have met its '=' before that.
  return !stop_at_equals;
}

// One entry line (without its newline); false when it is not "key=value" with valid escapes.
bool ReadEntryLine(std::string_view line, std::string& key, std::string& value) {
  size_t at = 0;
  // The && makes sure that `at` stands on the separator when ++at skips it. For a\=b=c the key is
  // "a=b" and the value "c"; a further raw '=' would count as part of the value.
  return ReadField(line, at, true, key) && ReadField(line, ++at, false, value);
}

std::string Trailer(size_t count, std::string_view body) {
  char line[64];
  // The longest line is 4 + 20 + 1 + 16 + 1 characters plus the terminator, 43 in all with a
  // 64-bit count, so it fits the buffer.
  std::snprintf(line, sizeof line, "end %zu %016" PRIx64 "\n", count, Fnv1a(body));
  return line;
}

bool Fail(std::string* problem, std::string why) {
  if (problem) *problem = std::move(why);
  return false;
}

}  // namespace

std::string EncodePreferenceFile(const PreferenceEntries& entries) {
  std::string body(HEADER);
  for (const auto& [key, value] : entries) {
    AppendEscaped(body, key);
    body += '=';
    AppendEscaped(body, value);
    body += '\n';
  }
  return body + Trailer(entries.size(), body);
}

std::optional<PreferenceEntries> DecodePreferenceFile(std::string_view text, std::string* problem) {
  if (!text.starts_with(HEADER)) {
    Fail(problem, "unknown header");
    return std::nullopt;
  }
  if (!text.ends_with('\n')) {
    Fail(problem, "file ends in the middle of a line");
    return std::nullopt;
  }
  // The search starts before the final newline and so finds the end of the line above. Text that
  // is just the header has no such line: npos + 1 gives 0, and the header itself then fails the
  // test for the closing line.
  const size_t trailer_start = text.rfind('\n', text.size() - 2) + 1;
  const std::string_view body = text.substr(0, trailer_start);
  if (!text.substr(trailer_start).starts_with(END)) {
    Fail(problem, "closing line missing");
    return std::nullopt;
  }

  PreferenceEntries entries;
  size_t line_start = HEADER.size();
  while (line_start < body.size()) {
    // The body ends in a newline, so the search finds one for each line.
    const size_t line_end = body.find('\n', line_start);
    const std::string_view line = body.substr(line_start, line_end - line_start);
    std::string key, value;
    if (!ReadEntryLine(line, key, value)) {
      Fail(problem, "malformed entry line");
      return std::nullopt;
    }
    if (!entries.emplace(std::move(key), std::move(value)).second) {
      Fail(problem, "key listed twice");
      return std::nullopt;
    }
    line_start = line_end + 1;
  }
  // Comparing the text rather than parsed numbers also refuses a count or checksum that is merely
  // written differently, such as "end 02".
  if (text.substr(trailer_start) != Trailer(entries.size(), body)) {
    Fail(problem, "entry count or checksum does not match");
    return std::nullopt;
  }
  return entries;
}

PreferenceEntries SalvagePreferenceFile(std::string_view text, std::vector<std::string>* dropped_lines) {
  PreferenceEntries entries;
  std::vector<std::string> dropped;
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    // A line cut short may have lost the rest of its value: it does not count as read.
    const bool whole = line_end != std::string_view::npos;
    if (!whole) line_end = text.size();
    const std::string_view line = text.substr(line_start, line_end - line_start);
    // Must be read before line_start moves on to the next line.
    const bool first = line_start == 0;
    line_start = line_end + 1;
    std::string key, value;
    // Entries are tried before the header and closing line are skipped, so a whole line "end x=1"
    // counts as an entry.
    if (whole && ReadEntryLine(line, key, value)) {
      // emplace leaves an existing key alone, so the first of two repeats wins.
      if (!entries.emplace(std::move(key), std::move(value)).second) dropped.emplace_back(line);
      continue;
    }
    // The header and the closing line are no entries, even when damaged.
    if (first || (line.starts_with(END) && line.find('=') == std::string_view::npos)) continue;
    dropped.emplace_back(line);
  }
  if (dropped_lines) *dropped_lines = std::move(dropped);
  return entries;
}

}  // namespace platform
