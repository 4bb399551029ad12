/*
 * Turns label markup into flat runs of styled text in one pass from left to right. Parse keeps the
 * style in effect and a stack of open tags: ReadTag checks the form of a tag, Apply checks its
 * value and changes the style, and Append extends the last run or starts a new one. A tag refused
 * at either step goes out as text in the current style, so malformed markup is not an error.
 * StripTags is built on Parse, so both agree on what counts as a tag.
 */
#include "engine/render/rich_text.h"

#include <cstdlib>

namespace engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class TagKind { Bold, Italic, Color, Size, Gradient };

// Keeping the whole style, not just which tag opened, lets nested tags of one kind unwind: closing
// a green inside a red brings the red back.
struct OpenTag {
  TagKind kind;
  RichSpan style;  // the style before this tag opened, restored on close
};

struct Tag {
  TagKind kind;
  bool closing = false;
  std::string value;
};

// A tag value may be quoted ("NAME") or bare; quotes must pair up.
std::optional<std::string> Unquote(std::string_view v) {
  if (!v.empty() && v.front() == '"') {
    // The length check stops a lone quote from serving as both the opening and the closing one.
    if (v.size() < 2 || v.back() != '"') return std::nullopt;
    v = v.substr(1, v.size() - 2);
  } else if (v.find('"') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(v);
}

std::optional<Tag> ReadTag(std::string_view body) {
  Tag tag;
  if (!body.empty() && body.front() == '/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  std::string_view name = body, value;
  bool has_value = false;
  if (auto eq = body.find('='); eq != std::string_view::npos) {
    name = body.substr(0, eq);
    value = body.substr(eq + 1);
    has_value = true;
  }
  if (name == "b") {
    tag.kind = TagKind::Bold;
  } else if (name == "i") {
    tag.kind = TagKind::Italic;
  } else if (name == "color") {
    tag.kind = TagKind::Color;
  } else if (name == "size") {
    tag.kind = TagKind::Size;
  } else if (name == "gradient") {
    tag.kind = TagKind::Gradient;
  } else {
    return std::nullopt;
  }
  if (tag.closing) {
    if (has_value) return std::nullopt;
    return tag;
  }
  bool needs_value = tag.kind == TagKind::Color || tag.kind == TagKind::Size || tag.kind == TagKind::Gradient;
  // Refuses both a missing value, as in a bare color tag, and an unwanted one, as in b=1.
  if (needs_value != has_value) return std::nullopt;
  if (has_value) {
    auto v = Unquote(value);
    if (!v || v->empty()) return std::nullopt;
    tag.value = *v;
  }
  return tag;
}

// Compares every style field and leaves out the text. A field added to RichSpan must be added here
// too, or Append would merge runs that differ in it.
bool SameStyle(const RichSpan& a, const RichSpan& b) {
  return a.bold == b.bold && a.italic == b.italic && a.color == b.color && a.size == b.size &&
         a.gradient == b.gradient && a.fallback_font == b.fallback_font;
}

void Append(std::vector<RichSpan>& out, const RichSpan& style, std::string_view text) {
  if (text.empty()) return;
  if (!out.empty() && SameStyle(out.back(), style)) {
    out.back().text.append(text);
    return;
  }
  RichSpan span = style;
  span.text = std::string(text);
  out.push_back(std::move(span));
}

// Applies an opening tag to `style`; false when its value is unusable (then it shows as text).
bool Apply(const Tag& tag, RichSpan& style) {
  switch (tag.kind) {
    case TagKind::Bold:
      style.bold = true;
      return true;
    case TagKind::Italic:
      style.italic = true;
      return true;
    case TagKind::Color: {
      auto c = ParseHexColor(tag.value);
      if (!c) return false;
      style.color = *c;
      return true;
    }
    case TagKind::Size: {
      char* end = nullptr;
      float s = std::strtof(tag.value.c_str(), &end);
      // The number must fill the whole value: 50px stops at the p and is refused. Writing !(s > 0)
      // also turns down NaN, and the upper limit turns down infinity.
      if (end == tag.value.c_str() || *end != '\0' || !(s > 0.0f) || s > 1000.0f) return false;
      style.size = s;
      return true;
    }
    case TagKind::Gradient:
      style.gradient = tag.value;
      return true;
  }
  return false;
}

}  // namespace

std::optional<Rgba8> ParseHexColor(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Six digits leave the fourth byte at 255, opaque; eight overwrite it. The pair 0a gives 0 * 16
  // + 10 = 10.
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return Rgba8{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::vector<RichSpan> RichText::Parse(std::string_view text, RichTextMode mode) {
  std::vector<RichSpan> out;
  RichSpan style;
  if (mode == RichTextMode::Plain) {
    Append(out, style, text);
    return out;
  }
  std::vector<OpenTag> open;
  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      Append(out, style, text.substr(i));
      break;
    }
    Append(out, style, text.substr(i, lt - i));
    // The tag ends at the first '>'; a '<' before it means this '<' is plain text.
    size_t gt = text.find('>', lt + 1);
    size_t next_lt = text.find('<', lt + 1);
    if (gt == std::string_view::npos || (next_lt != std::string_view::npos && next_lt < gt)) {
      Append(out, style, "<");
      // Moves on by one character only, so the next bracket is still tried as a tag: in 1<2
      // followed by a bold tag, the first bracket is text and the second opens bold.
      i = lt + 1;
      continue;
    }
    std::string_view whole = text.substr(lt, gt - lt + 1);
    auto tag = ReadTag(text.substr(lt + 1, gt - lt - 1));
    bool used = false;
    if (tag && !tag->closing) {
      // The copy is taken before Apply changes the style. When Apply fails it has changed nothing,
      // so the copy is simply dropped.
      RichSpan before = style;
      if (Apply(*tag, style)) {
        open.push_back({tag->kind, before});
        used = true;
      }
    } else if (tag && tag->closing) {
      // Only the innermost open tag may close; a stray or crossed closing tag is text.
      if (!open.empty() && open.back().kind == tag->kind) {
        style = open.back().style;
        open.pop_back();
        used = true;
      }
    }
    if (!used) Append(out, style, whole);
    i = gt + 1;
  }
  for (auto& span : out) span.text.shrink_to_fit();
  return out;
}

std::string RichText::StripTags(std::string_view text) {
  std::string out;
  for (const auto& span : Parse(text, RichTextMode::Markup)) out += span.text;
  return out;
}

}  // namespace engine
