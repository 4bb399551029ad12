// The house look, read from assets/style.json: palette, column colours, button colours, the look of
// each theme (a theme missing from the file gets a look derived from its name), fonts, materials.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace assets {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 1;
};

Rgba Hex(const std::string& text);  // "#rrggbb" or "#rrggbbaa"; magenta never: bad text gives grey
std::string ToHex(const Rgba& c);   // "#rrggbbaa"
Rgba Mix(const Rgba& a, const Rgba& b, double t);
Rgba Lighter(const Rgba& c, double t);  // towards white
Rgba Darker(const Rgba& c, double t);   // towards black
Rgba WithAlpha(const Rgba& c, double a);

uint64_t Fnv64(const std::string& text, uint64_t seed = 1469598103934665603ull);

struct ThemeLook {
  Rgba sky_top, sky_bottom, ground, accent;
  std::string motif;
};

struct Theme {
  int theme_id = 0;
  std::string name;
  int type = 0;  // 1 = special room
};

class Style {
 public:
  // Parses the style file's text; throws nlohmann::json::exception on malformed text.
  explicit Style(const std::string& json_text);

  Rgba Palette(const std::string& key) const;
  Rgba Column(int index) const;  // 0 = B .. 4 = O
  Rgba Button(const std::string& key) const;
  ThemeLook Look(const std::string& theme_name) const;
  // The first installed file of the font's preference list, or "" when none is installed.
  std::string FontFile(const std::string& font_path) const;
  std::vector<std::string> FontPaths() const;
  const nlohmann::json& Json() const { return _json; }

 private:
  nlohmann::json _json;
};

// Reads the theme list of the catalogue file.
std::vector<Theme> ReadThemes(const std::string& catalogue_text);

}  // namespace assets
