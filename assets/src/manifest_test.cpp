// Checks the generated manifest against what the game asks for: the committed list of names, the
// names the game's sources use, slicing borders against the sizes the screens use, and the files.
#include "manifest.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "jigsaw.h"
#include "name_scan.h"
#include "style.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Loads the manifest and themes once for all tests of the suite. They live in static members, so a
// test that changed them would affect the ones after it.
class GeneratedAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The parent of the assets source directory is the root from which the server, assets, game
    // and app folders are reached.
    source_ = fs::path(ASSETS_SOURCE_DIR).parent_path().string();
    out_ = ASSETS_OUT_DIR;
    auto m = ReadManifest(out_);
    // On failure this leaves the function before the empty optional is dereferenced.
    ASSERT_TRUE(m) << "no manifest in " << out_ << "; build the corvella_assets target";
    manifest_ = *m;
    themes_ = ReadThemes(Slurp(source_ + "/server/catalogue.json"));
  }

  static bool Has(const std::string& section, const std::string& name) {
    return manifest_.contains(section) && manifest_.at(section).contains(name);
  }
  // True when at least one key starts with the prefix. Unlike Has, it throws if the section itself
  // is absent, because at() does not accept a missing key.
  static bool HasPrefix(const std::string& section, const std::string& prefix) {
    for (const auto& [k, v] : manifest_.at(section).items())
      if (k.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // Expands the placeholders of names.txt.
  static std::vector<std::string> Expand(const std::string& pattern) {
    std::smatch m;
    static const std::regex range(R"(\{(\d+)\.\.(\d+)\})");
    // Expands the first range, both ends included, and leaves the rest to recursion:
    // "a_{1..2}_{3..4}" gives a_1_3, a_1_4, a_2_3 and a_2_4. A range whose start is above its end
    // yields no names.
    if (std::regex_search(pattern, m, range)) {
      std::vector<std::string> out;
      for (int i = std::stoi(m[1]); i <= std::stoi(m[2]); ++i)
        for (auto& s : Expand(m.prefix().str() + std::to_string(i) + m.suffix().str())) out.push_back(s);
      return out;
    }
    // Substitutes the first occurrence of the key and recurses for any others, so a key used twice
    // gives every combination. The key must be present, which the callers below check first;
    // otherwise substr would throw.
    auto replace = [&](const std::string& key, const std::vector<std::string>& values) {
      std::vector<std::string> out;
      const size_t at = pattern.find(key);
      for (const auto& v : values)
        for (auto& s : Expand(pattern.substr(0, at) + v + pattern.substr(at + key.size()))) out.push_back(s);
      return out;
    };
    std::vector<std::string> all, special;
    for (const auto& t : themes_) {
      all.push_back(t.name);
      // Themes of type 1 are in both lists, so {theme} covers them as well as {special}.
      if (t.type == 1) special.push_back(t.name);
    }
    if (pattern.find("{theme}") != std::string::npos) return replace("{theme}", all);
    if (pattern.find("{special}") != std::string::npos) return replace("{special}", special);
    if (pattern.find("{code}") != std::string::npos) return replace("{code}", PieceCodes(2, 7));
    // The end of the recursion: a pattern with no known placeholder is a name as it stands.
    return {pattern};
  }

  static inline std::string source_, out_;
  static inline nlohmann::json manifest_;
  static inline std::vector<Theme> themes_;
};

TEST_F(GeneratedAssets, HoldsEveryNameOfTheList) {
  // Maps the singular kind that starts a line of names.txt to the manifest section holding such
  // names.
  const std::map<std::string, std::string> sections = {
      {"sprite", "sprites"}, {"image", "images"},       {"sequence", "sequences"}, {"sound", "sounds"},
      {"font", "fonts"},     {"material", "materials"}, {"gradient", "gradients"}};
  std::istringstream lines(Slurp(source_ + "/assets/names.txt"));
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Only the first space separates, so the name itself may contain spaces. A line "sprite
    // icon_medal_{1..3}" would check three keys in "sprites". A line without a space, or with an
    // unknown kind, ends the test, while a missing name is recorded and the loop goes on.
    const auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    ASSERT_TRUE(sections.count(line.substr(0, space))) << "unknown kind in names.txt: " << line;
    const std::string section = sections.at(line.substr(0, space));
    for (const auto& name : Expand(line.substr(space + 1))) {
      EXPECT_TRUE(Has(section, name)) << section << " lacks " << name;
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);  // the list was read, placeholders expanded
}

TEST_F(GeneratedAssets, HoldsEveryNameTheGameCodeUses) {
  // Gathered first and reported one by one at the end, so a single run lists every missing name
  // with the file that uses it.
  std::vector<std::string> missing;
  for (const char* area : {"game", "app"}) {
    const fs::path root = fs::path(source_) / area;
    // An absent folder is skipped, as iterating over it would throw.
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      // Tests use made-up names on purpose; only the game's own code counts.
      if (entry.path().filename().string().find("test") != std::string::npos) continue;
      for (const auto& use : ScanSource(Slurp(entry.path()))) {
        bool found = false;
        // A literal followed by + is only the start of a name completed at run time, so it passes
        // when some asset begins with it; a full literal must match a key exactly.
        switch (use.kind) {
          case NameKind::SPRITE:
            found = use.prefix ? HasPrefix("sprites", use.name) : Has("sprites", use.name);
            break;
          case NameKind::IMAGE:
            // Image paths may name either a still picture or a sequence of frames, so both
            // sections are searched.
            found = use.prefix ? HasPrefix("images", use.name) || HasPrefix("sequences", use.name)
                               : Has("images", use.name) || Has("sequences", use.name);
            break;
          case NameKind::SOUND:
            found = use.prefix ? HasPrefix("sounds", use.name) : Has("sounds", use.name);
            break;
          case NameKind::FONT:
            found = use.prefix ? HasPrefix("fonts", use.name) : Has("fonts", use.name);
            break;
        }
        if (!found)
          missing.push_back(entry.path().string() + ": \"" + use.name + "\"" + (use.prefix ? " + ..." : ""));
      }
    }
  }
  for (const auto& m : missing) ADD_FAILURE() << "no asset for " << m;
}

TEST_F(GeneratedAssets, SlicedBordersFitTheSmallestUse) {
  // Smallest width and height each sliced sprite is drawn at on the game's screens.
  const std::vector<std::tuple<std::string, double, double>> uses = {
      {"bt_green", 60, 60},          {"bt_blue", 180, 50},         {"bt_gray", 70, 30},
      {"bt_purple", 30, 45},         {"bt_red", 220, 75},          {"bt_orange", 134, 100},
      {"bt_facebook", 160, 50},      {"popup", 420, 320},          {"popup_title", 400, 60},
      {"popup_box", 160, 50},        {"round_8", 70, 44},          {"round_13", 160, 110},
      {"round_17", 48, 44},          {"round_17_line", 400, 240},  {"cell", 78, 48},
      {"cell_left_top", 78, 48},     {"cell_right_top", 78, 48},   {"cell_left_bottom", 78, 73},
      {"cell_right_bottom", 78, 73}, {"card_w", 400, 425},         {"number_bg", 28, 22},
      {"bg_card", 120, 40},          {"bg_item", 320, 60},         {"bg_label_m", 145, 35},
      {"bg_linetext", 500, 60},      {"bg_number", 120, 50},       {"bg_profile", 200, 32},
      {"shop_box", 110, 100},        {"shop_box_light", 154, 100}, {"reward_bg", 130, 140},
      {"reward1_bg", 90, 70},        {"tap_on", 150, 50},          {"tap_off", 194, 65},
      {"gage_bg", 180, 40},          {"gage_fill_blue", 28, 28},   {"gage1_frame", 172, 17},
      {"gage1_bar", 12, 13},         {"gage_bar", 28, 30},         {"flag", 220, 30},
      {"flag_bg", 90, 30},           {"frame_theme", 305, 340},    {"ball_bg", 550, 110}};
  for (const auto& [name, w, h] : uses) {
    // Checked before the lookups below, because operator[] on a non-const json object inserts a
    // null for a missing key.
    ASSERT_TRUE(Has("sprites", name)) << name;
    const auto& b = manifest_["sprites"][name]["border"];
    // Borders are stored as left, bottom, right, top. Opposite borders together must fit the drawn
    // size, or the fixed corners would overlap: bt_gray, used at 70 by 30, allows at most 70 for
    // left plus right and 30 for bottom plus top.
    const double l = b[0], bottom = b[1], r = b[2], t = b[3];
    EXPECT_GT(l + bottom + r + t, 0) << name << " is drawn sliced but has no borders";
    EXPECT_LE(l + r, w) << name << " borders wider than its use at " << w;
    EXPECT_LE(bottom + t, h) << name << " borders taller than its use at " << h;
  }
  // This pass covers all sprites, including those not in the table, and compares borders with the
  // picture's own size. Unsliced sprites with zero borders pass.
  for (const auto& [name, s] : manifest_["sprites"].items()) {
    const auto& b = s["border"];
    EXPECT_LE(double(b[0]) + double(b[2]), double(s["size"][0])) << name;
    EXPECT_LE(double(b[1]) + double(b[3]), double(s["size"][1])) << name;
  }
}

TEST_F(GeneratedAssets, PicturesDecodeAtTheirStatedSize) {
  for (const char* section : {"sprites", "images"}) {
    for (const auto& [name, e] : manifest_[section].items()) {
      const std::string file = out_ + "/" + e["file"].get<std::string>();
      cairo_surface_t* img = cairo_image_surface_create_from_png(file.c_str());
      // Cairo returns an error surface rather than null for an unreadable file, so the status must
      // be tested before the size or pixels are used.
      ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS) << file;
      const double ppu = e["ppu"];
      // The manifest gives sizes in design units and ppu as pixels per unit: a width of 49 at 2
      // should decode to 98 pixels. One pixel of difference is allowed for rounding.
      EXPECT_NEAR(cairo_image_surface_get_width(img), double(e["size"][0]) * ppu, 1) << name;
      EXPECT_NEAR(cairo_image_surface_get_height(img), double(e["size"][1]) * ppu, 1) << name;
      // Not an empty picture: some pixel is visible.
      cairo_surface_flush(img);
      const unsigned char* data = cairo_image_surface_get_data(img);
      const int stride = cairo_image_surface_get_stride(img), h = cairo_image_surface_get_height(img);
      bool visible = false;
      // Looks at every fourth byte, the alpha of a 32-bit pixel on little-endian machines, and
      // stops at the first one above zero.
      for (int y = 0; y < h && !visible; ++y)
        for (int x = 3; x < stride && !visible; x += 4) visible = data[y * stride + x] > 0;
      EXPECT_TRUE(visible) << name << " is fully transparent";
      cairo_surface_destroy(img);
    }
  }
  // A sequence is a list of image names. It needs at least two frames, and each frame must have
  // its own entry in "images".
  for (const auto& [seq, frames] : manifest_["sequences"].items()) {
    EXPECT_GE(frames.size(), 2u) << seq;
    for (const auto& f : frames) EXPECT_TRUE(Has("images", f)) << seq << " frame " << f;
  }
}

TEST_F(GeneratedAssets, FontsAndServerPicturesExist) {
  // Font files are looked up by the path exactly as stored, while the server pictures below are
  // relative to the output folder.
  for (const auto& [path, f] : manifest_["fonts"].items())
    EXPECT_TRUE(fs::exists(f["file"].get<std::string>())) << path;
  // Each material names its font by key, so a renamed font must be changed in both sections.
  for (const auto& [name, m] : manifest_["materials"].items()) EXPECT_TRUE(Has("fonts", m["font"])) << name;
  ASSERT_TRUE(manifest_.contains("server_pictures"));
  for (const auto& f : manifest_["server_pictures"])
    EXPECT_TRUE(fs::exists(out_ + "/" + f.get<std::string>())) << f;
}

}  // namespace
}  // namespace assets
