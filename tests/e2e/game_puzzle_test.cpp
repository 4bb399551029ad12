// The puzzle end to end: pieces come out of chests, the puzzle popup follows the results, ADD places
// them, a full first tier pays its reward and shows the next tier's empty board, and a fresh login
// finds the same board. The real client in process on the virtual clock against corvella-server on
// loopback, with the auto-daub player.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "auto_daub.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game_session.h"
#include "platform/testing/temp_folder.h"

namespace {

using e2e_test::GameSession;

const std::string BUTTONS = "GameView/Results/Popup/Buttons/";
const std::string PUZZLE = "GameView/Puzzle/Popup";

bool Ready(engine::Driver& driver, const std::string& path) {
  return e2e_test::ButtonReady(driver, path);
}

bool TapWhenReady(GameSession& session, const std::string& path, float timeout = 20) {
  return session.RunUntil([&] { return Ready(session.Drive(), path); }, timeout) && session.Drive().Tap(path);
}

std::string Shot(const std::string& name) {
  std::filesystem::create_directories(std::string(CORVELLA_BINARY_DIR) + "/screens");
  return std::string(CORVELLA_BINARY_DIR) + "/screens/" + name;
}

bool HasText(engine::Node* node, const std::string& text) {
  if (!node) return false;
  if (auto* label = node->GetComponent<engine::Text>(); label && label->GetString() == text) return true;
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (HasText(&node->GetChild(i), text)) return true;
  return false;
}

TEST(PuzzleEndToEnd, ChestPiecesArePlacedAfterTheResultsAndCompleteTheFirstTier) {
  // Every chest that holds pieces holds a whole first board's worth; keys for every chest.
  platform::testing::TempFolder folder("e2e-puzzle-catalogue");
  nlohmann::json catalogue = e2e_test::Catalogue();
  catalogue["round_config"]["chest_piece"] = 9;
  catalogue["new_account"]["key"] = 200;
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  for (auto& t : catalogue["themes"])
    if (t["theme_id"] == theme["theme_id"]) t["addon_chest"] = 4;
  std::ofstream(folder / "catalogue.json") << catalogue.dump();
  e2e_test::GameSessionOptions options;
  options.seed = 11;
  options.display = engine::DisplayMode::Headless;
  options.server_args = {"--catalogue-path", (folder / "catalogue.json").string()};
  GameSession session("puzzle", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  ASSERT_TRUE(session.LoginAsGuest());
  ASSERT_TRUE(e2e_test::OpenTile(session, tile));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  const int32_t index = game._theme;
  ASSERT_EQ((*game._themeData)[static_cast<size_t>(index)].tier, 1);
  ASSERT_EQ((*game._themeData)[static_cast<size_t>(index)].puzzle.size(), 9u);

  // Rounds of four cards until the chests hold pieces.
  bool pieces = false;
  for (int round = 0; round < 6 && !pieces; ++round) {
    ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Card Button[3]"));
    e2e_test::AutoDaub daub(game, driver);
    session.SetAutoDaub(&daub);
    ASSERT_TRUE(session.RunUntil([&] { return driver.Find("GameView/Results") != nullptr; }, 600));
    session.SetAutoDaub(nullptr);
    auto earned = game::Statics::UserRoundData;
    if (earned->earned_chest > 0) {
      ASSERT_TRUE(TapWhenReady(session, BUTTONS + "Open Chest Button"));
      ASSERT_TRUE(session.RunUntil([&] { return Ready(driver, BUTTONS + "Continue Button"); },
                                   3.0f * static_cast<float>(earned->earned_chest) + 5));
    }
    pieces = earned->earned_piece > 0;
    ASSERT_TRUE(TapWhenReady(
        session, BUTTONS + (driver.Find(BUTTONS + "Skip Button") ? "Skip Button" : "Continue Button")));
    if (!pieces) {
      // Level-up popups and the like, then the room.
      ASSERT_TRUE(session.RunUntil(
          [&] {
            for (const char* path : {"GameView/LevelUp/Popup/Collect Button", "GameView/NewTheme/Popup/Close",
                                     "GameView/UnlockCard/Popup/Close"})
              if (Ready(driver, path)) driver.Tap(path);
            return driver.Find("ThemeView") && driver.Find("ThemeView")->IsActiveInHierarchy() &&
                   !driver.Find("GameView")->IsActiveInHierarchy();
          },
          30));
      session.Advance(1);
    }
  }
  ASSERT_TRUE(pieces) << "no chest with pieces in six rounds";

  // The settlement stores the pieces; the puzzle popup opens over the round screen.
  ASSERT_TRUE(TapWhenReady(session, PUZZLE + "/Add Button", 30)) << driver.Describe("GameView").dump();
  // Answers replace the catalogue: look the theme up again after each.
  auto now = [&]() -> const protocol::ThemeData& { return (*game._themeData)[static_cast<size_t>(index)]; };
  EXPECT_EQ(now().tier, 1);
  session.Advance(0.5f);
  // ADD placed every cell: the server completes the tier and pays.
  ASSERT_TRUE(
      session.RunUntil([&] { return Ready(driver, "GameView/CompletePuzzle/Popup/Continue Button"); }, 10))
      << driver.Describe("GameView").dump();
  engine::Node* complete = driver.Find("GameView/CompletePuzzle");
  EXPECT_TRUE(HasText(complete, "COMPLETE <color=#ffffaa>TIER 1</color><i>!</i>"));
  EXPECT_TRUE(HasText(complete, "+" + std::to_string(catalogue["puzzles"][0]["reward_quantity"].get<int>())));
  EXPECT_TRUE(driver.Screenshot(Shot("corvella-puzzle-complete.png")));
  ASSERT_TRUE(driver.Tap("GameView/CompletePuzzle/Popup/Continue Button"));
  session.Advance(1);
  EXPECT_EQ(now().tier, 2);
  EXPECT_EQ(now().puzzle.size(), 16u);
  EXPECT_EQ(std::count(now().puzzle.begin(), now().puzzle.end(), 1), 0);
  EXPECT_EQ(game.pieces.size(), 16u);
  EXPECT_TRUE(HasText(driver.Find(PUZZLE), "/16"));
  EXPECT_TRUE(HasText(driver.Find(PUZZLE), "Earned Reward:"));
  EXPECT_TRUE(driver.Screenshot(Shot("corvella-puzzle.png")));
  const int32_t piece = now().piece;
  const std::string collected = now().collected_piece.value_or("");

  // A fresh login finds the same board.
  game.Restart(false);
  ASSERT_TRUE(session.LoginAsGuest());
  EXPECT_EQ(now().tier, 2);
  EXPECT_EQ(now().piece, piece);
  EXPECT_EQ(now().collected_piece.value_or(""), collected);
  EXPECT_EQ(now().puzzle.size(), 16u);
}

}  // namespace
