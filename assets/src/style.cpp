/*
 * Turns the style JSON into colours, theme looks and font files, and reads the theme list from a
 * separate catalogue text. Style keeps the parsed document and its lookups read it afresh on each
 * call, passing colour strings through Hex. An unknown palette or button key gives grey, but a
 * missing section throws.
 */
#include "style.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace assets {

Rgba Hex(const std::string& text) {
  unsigned v[4] = {0x80, 0x80, 0x80, 0xff};
  if (text.size() >= 7 && text[0] == '#') {
    // Reads as many channels as the text holds: "#ff8000" has 7 characters, so alpha keeps its
    // default of ff. Text that is shorter or lacks the # stays mid grey.
    for (int i = 0; i < 4 && size_t(1 + 2 * i + 2) <= text.size(); ++i)
      v[i] = unsigned(std::stoul(text.substr(size_t(1 + 2 * i), 2), nullptr, 16));
  }
  return {v[0] / 255.0, v[1] / 255.0, v[2] / 255.0, v[3] / 255.0};
}

std::string ToHex(const Rgba& c) {
  auto b = [](double x) { return int(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", b(c.r), b(c.g), b(c.b), b(c.a));
  return buf;
}

Rgba Mix(const Rgba& a, const Rgba& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Lighter(const Rgba& c, double t) {
  // The target takes the alpha of c, so only the colour channels move.
  return Mix(c, {1, 1, 1, c.a}, t);
}
Rgba Darker(const Rgba& c, double t) {
  return Mix(c, {0, 0, 0, c.a}, t);
}
Rgba WithAlpha(const Rgba& c, double a) {
  return {c.r, c.g, c.b, a};
}

// FNV-1a: xor first, then multiply, wrapping at 64 bits. Look depends on the result, so changing
// it would restyle the themes missing from the style file.
uint64_t Fnv64(const std::string& text, uint64_t seed) {
  uint64_t h = seed;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

Style::Style(const std::string& json_text) : _json(nlohmann::json::parse(json_text)) {}

Rgba Style::Palette(const std::string& key) const {
  return Hex(_json.at("palette").value(key, "#808080"));
}

Rgba Style::Column(int index) const {
  return Hex(_json.at("columns").at(size_t(std::clamp(index, 0, 4))));
}

Rgba Style::Button(const std::string& key) const {
  return Hex(_json.at("buttons").value(key, "#808080"));
}

namespace {

Rgba FromHsv(double h, double s, double v) {
  // Wraps hues past 1, which Look produces by adding offsets: 0.95 + 0.08 becomes 0.03.
  h = std::fmod(h, 1.0) * 6.0;
  const int i = int(h);
  const double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (i % 6) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

}  // namespace

ThemeLook Style::Look(const std::string& theme_name) const {
  const auto& themes = _json.at("themes");
  if (themes.contains(theme_name)) {
    const auto& t = themes.at(theme_name);
    return {Hex(t.at("sky").at(0)), Hex(t.at("sky").at(1)), Hex(t.at("ground")), Hex(t.at("accent")),
            t.at("motif")};
  }
  // A theme the style file does not know yet still gets its own, stable look.
  const uint64_t h = Fnv64(theme_name);
  const double hue = double(h % 1000) / 1000.0;
  const auto& motifs = _json.at("motifs");
  // The motif uses higher bits of the hash than the hue's remainder does, so the two vary
  // separately. The list of motifs must not be empty.
  return {FromHsv(hue, 0.45, 1.0), FromHsv(hue + 0.08, 0.75, 0.6), FromHsv(hue + 0.08, 0.8, 0.3),
          FromHsv(hue + 0.5, 0.35, 1.0), motifs.at(size_t((h >> 20) % motifs.size()))};
}

std::string Style::FontFile(const std::string& font_path) const {
  const auto& fonts = _json.at("fonts");
  if (!fonts.contains(font_path)) return "";
  // The first listed file that exists wins, so the order in the style file is the order of
  // preference.
  for (const auto& file : fonts.at(font_path))
    if (std::filesystem::exists(file.get<std::string>())) return file;
  return "";
}

std::vector<std::string> Style::FontPaths() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : _json.at("fonts").items()) out.push_back(k);
  return out;
}

std::vector<Theme> ReadThemes(const std::string& catalogue_text) {
  const auto j = nlohmann::json::parse(catalogue_text);
  std::vector<Theme> out;
  for (const auto& t : j.at("themes"))
    out.push_back({t.value("theme_id", 0), t.at("theme_name").get<std::string>(), t.value("type", 0)});
  return out;
}

}  // namespace assets
