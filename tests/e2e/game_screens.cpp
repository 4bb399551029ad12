// Screenshots that a script cannot reach yet: an eight-card round (the card-unlock popup comes with
// the round results) on a tall screen, four cards a page, with the winners board filling; the shop's
// four tabs with the sandbox store's prices, and the store's purchase sheet. Not a test:
//   build/release/tests/e2e/e2e_screens [FOLDER [WIDTH]]   writes FOLDER/corvella-eight-cards.png,
//   FOLDER/corvella-shop-1.png to -4.png and FOLDER/corvella-store-sheet.png
// (default build/, 1136 pixels wide; the height is three quarters of the width).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "auto_daub.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/shop/iap_manager.h"
#include "game_session.h"

namespace {

std::string g_folder = "build";
int g_width = 1136;

TEST(Screens, EightCardsInPlay) {
  platform::testing::TempFolder folder("e2e-screens-catalogue");
  nlohmann::json catalogue = e2e_test::Catalogue();
  catalogue["new_account"]["level"] = 11;
  catalogue["new_account"]["chip"] = 1000;
  std::ofstream(folder / "catalogue.json") << catalogue.dump();
  e2e_test::GameSessionOptions options;
  options.width = g_width;
  options.height = g_width * 3 / 4;  // a tall screen: four cards a page
  options.seed = 6;
  options.display = engine::DisplayMode::Headless;
  options.server_args = {"--catalogue-path", (folder / "catalogue.json").string()};
  e2e_test::GameSession session("screens", options);
  ASSERT_TRUE(session.LoginAsGuest());
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  ASSERT_TRUE(session.UnlockCardCounts(theme["theme_id"].get<int32_t>()));
  ASSERT_TRUE(e2e_test::OpenTile(session, tile));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  ASSERT_TRUE(session.Drive().Tap("ThemeView/Base/Card Table/Card Button[7]"));
  e2e_test::AutoDaub daub(session.GetGame(), session.Drive());
  session.SetAutoDaub(&daub);
  // Play on until the winners board holds a few rows, then a moment more for the animations.
  ASSERT_TRUE(session.RunUntil(
      [] {
        return game::Game::isPlaying && game::Statics::RoundData &&
               game::Statics::RoundData->CountBingosCalled >= 4;
      },
      300));
  session.Advance(1.2f);
  auto shot = session.Drive().Screenshot(g_folder + "/corvella-eight-cards.png");
  ASSERT_TRUE(shot) << shot.message;
  std::printf("wrote %s/corvella-eight-cards.png\n", g_folder.c_str());
  session.SetAutoDaub(nullptr);
}

TEST(Screens, ShopTabsAndStoreSheet) {
  e2e_test::GameSessionOptions options;
  options.width = g_width;
  options.height = g_width * 640 / 1136;
  options.display = engine::DisplayMode::Headless;
  options.store = true;
  e2e_test::GameSession session("screens-shop", options);
  ASSERT_TRUE(session.LoginAsGuest());
  game::Game& game = session.GetGame();
  ASSERT_TRUE(session.RunUntil([&] { return game._iapManager && game._iapManager->IsInitialized(); }, 10));
  for (int tab = 1; tab <= 4; ++tab) {
    game.ShowShop(game.mainView, tab);
    session.Advance(0.8f);
    std::string file = g_folder + "/corvella-shop-" + std::to_string(tab) + ".png";
    auto shot = session.Drive().Screenshot(file);
    ASSERT_TRUE(shot) << shot.message;
    std::printf("wrote %s\n", file.c_str());
  }
  game.ShowShop(game.mainView, 1);
  session.Advance(0.8f);
  auto product = game._iapManager->LoadProduct(game::Game::PREFIX + "chip3");
  ASSERT_TRUE(product);
  game.ShowStoreSheet(*product, [](bool) {});
  session.Advance(0.8f);
  std::string file = g_folder + "/corvella-store-sheet.png";
  auto shot = session.Drive().Screenshot(file);
  ASSERT_TRUE(shot) << shot.message;
  std::printf("wrote %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_folder = argv[1];
  if (argc > 2) g_width = std::max(320, std::atoi(argv[2]));
  return RUN_ALL_TESTS();
}
