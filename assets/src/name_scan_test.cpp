/*
 * Runs one block of game-like source through ScanSource and compares the sprite names and the path
 * names it returns as two separate lists.
 */
#include "name_scan.h"

#include <gtest/gtest.h>

namespace assets {
namespace {

TEST(AssetNameScan, FindsSpriteArgumentsPathsAndPrefixes) {
  const std::string source = R"(
    auto a = CreateSpriteImage("Star", "icon_star_0", {0, 0}, 1);
    auto b = CreateSpriteButton("OK Button", "bt_green", {240, 70}, [] { Close(); }, 1);
    auto c = GetSprite("ball_" + std::to_string(n));
    auto d = CreateSpriteImage("Ball", GetSprite(name), {100, 100}, 1);
    auto e = CreateImage("Theme BG", "Images/Themes/background_" + theme.theme_name, {0, 0}, 0);
    PlaySound("Sounds/item", 1.0f, 0);
    Load(std::string("Sounds/") + name);
    CreateLabel("Fonts/Asap-Bold", "OK", 30, white, {200, 50}, 4, 1);
    MyGetSprite("not_this");
  )";
  std::vector<std::pair<std::string, bool>> sprites, paths;
  for (const auto& use : ScanSource(source)) {
    (use.kind == NameKind::SPRITE ? sprites : paths).push_back({use.name, use.prefix});
  }
  // The order counts here: "ball_" is expected first although the source mentions it third, so a
  // scanner that returns sprites in another order fails.
  EXPECT_EQ(sprites, (std::vector<std::pair<std::string, bool>>{
                         {"ball_", true}, {"icon_star_0", false}, {"bt_green", false}}));
  // "Sounds/" must count as a prefix even though a closing parenthesis stands between the literal
  // and the '+'. GetSprite(name) and MyGetSprite are expected to add nothing to either list.
  EXPECT_EQ(paths, (std::vector<std::pair<std::string, bool>>{{"Images/Themes/background_", true},
                                                              {"Sounds/item", false},
                                                              {"Sounds/", true},
                                                              {"Fonts/Asap-Bold", false}}));
}

}  // namespace
}  // namespace assets
