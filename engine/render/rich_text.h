#pragma once
// Rich-text markup of labels: <b>, <i>, <color=#rrggbb[aa]>, <size=N>, <gradient="NAME">.
// Parsing yields flat runs of text with the style in effect; anything that is not a
// well-formed known tag stays in the text, so a typo shows up on screen instead of vanishing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// 8-bit straight-alpha colour, the unit of baked text bitmaps.
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  bool operator==(const Rgba8&) const = default;
};

// Parses "#rrggbb" or "#rrggbbaa" (case-insensitive); nullopt for anything else.
std::optional<Rgba8> ParseHexColor(std::string_view text);

struct RichSpan {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::optional<Rgba8> color;  // none: the label's own colour
  std::optional<float> size;   // none: the label's size; else the size in the label's units
  std::string gradient;        // empty: none; else a gradient preset name
  bool fallback_font = false;  // set by TextLayout::WithFallback, never by a tag
  bool operator==(const RichSpan&) const = default;
};

enum class RichTextMode { Plain, Markup };

class RichText {
 public:
  // Splits `text` into styled runs. Plain mode gives one run with the text untouched.
  // Adjacent runs of the same style are merged; empty runs are dropped.
  static std::vector<RichSpan> Parse(std::string_view text, RichTextMode mode);
  // The text without its tags (what a player reads), used by GetText-like queries.
  static std::string StripTags(std::string_view text);
};

}  // namespace engine
