// The puzzle popup: the board, ADD and its answers, tier completion, and the collection gallery;
// on the virtual clock with the scripted transport and a scripted random generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/gage.h"

namespace game {
namespace {

// The tier table that Lobby splices into the login answer. It starts with a comma because it
// follows the user packet inside the same JSON object. The tests count on its sizes: a side of 3
// makes 9 cells for tier 1 and a side of 4 makes 16 for tier 2.
constexpr const char* PUZZLES = R"(,"puzzle_packet":[
  {"tier":1,"size":3,"reward_type":"dailychip","reward_quantity":2},
  {"tier":2,"size":4,"reward_type":"coin","reward_quantity":500},
  {"tier":3,"size":5,"reward_type":"chip","reward_quantity":50}])";

class PuzzleTest : public testing::GameFixture {
 protected:
  // The lobby of a guest; theme 1 ("meadow", id 2) holds `piece` pieces on a board of `side` with
  // `collected` placed; theme 0 is special.
  Game& Lobby(int32_t piece, const std::string& collected, int32_t side = 3, int32_t tier = 1,
              const std::string& extra = "") {
    // The special theme comes first, so "meadow" sits at index 1 of _themeData while its server id
    // is 2. Calls on the game take the index; the scripted answers carry the id.
    const std::string themes = R"(,"theme_packet":[
      {"theme_id":1,"theme_name":"carnival","type":1,"open_level":1},
      {"theme_id":2,"theme_name":"meadow","type":0,"open_level":1,"tier":)" +
                               std::to_string(tier) + R"(,"puzzle_size":)" + std::to_string(side) +
                               R"(,"collected_piece":")" + collected + R"(","piece":)" +
                               std::to_string(piece) + "}]";
    Game& game = LogInAsGuest(R"({"result":1,"user_packet":{"user_id":5,"level":3,"chip":100,"coin":50})" +
                              std::string(PUZZLES) + themes + extra + "}");
    game._theme = 1;
    return game;
  }
  // Resets the close counter before the popup opens, then runs thirty frames, so assertions look
  // at a popup that has had time to appear.
  void Open(Game& game) {
    closed = 0;
    game.ShowPuzzle(game.mainView, 1, [this] { ++closed; });
    StepFrames(30);
  }
  // FindAll can still return nodes that are being destroyed, for instance from a popup that is
  // closing. Taking the first one that is not keeps a test from reading or clicking an outgoing
  // node.
  engine::Node* Find(const std::string& name) const {
    auto all = FindAll(name);
    for (auto* node : all)
      if (!node->IsDestroying()) return node;
    return nullptr;
  }
  // The popup `name` (the lobby's tiles have "Puzzle" nodes of their own).
  engine::Node* PopupNamed(const std::string& name) const {
    for (auto* node : FindAll(name))
      if (!node->IsDestroying() && node->Find("Popup")) return node;
    return nullptr;
  }
  bool Shown(const std::string& name) const {
    engine::Node* node = Find(name);
    return node && node->IsActiveInHierarchy();
  }
  // Calls the button's handler directly, so no pointer position is involved. The fatal assertion
  // leaves this helper alone: after a missing node the test itself carries on with its next line.
  void Click(const std::string& name) {
    engine::Node* node = Find(name);
    ASSERT_NE(node, nullptr) << name;
    node->GetComponent<engine::Button>()->Click();
  }
  // Writes the board as one digit a cell in index order, so a 3x3 board with its third cell filled
  // reads "001000000".
  static std::string Board(const Game& game) {
    std::string out;
    for (int32_t v : (*game._themeData)[1].puzzle) out += v ? '1' : '0';
    return out;
  }
  // The answer of an accepted placement: the theme's new progress.
  static std::string Placed(int32_t tier, int32_t piece, const std::string& collected, int32_t size,
                            const std::string& extra = "") {
    // `extra` is pasted in after the puzzle packet, so a value that is not empty must begin with
    // its own comma.
    return R"({"result":1,"user_puzzle_packet":[{"theme_id":2,"tier":)" + std::to_string(tier) +
           R"(,"piece":)" + std::to_string(piece) + R"(,"collected_piece":")" + collected + R"(","size":)" +
           std::to_string(size) + "}]" + extra + "}";
  }
  int closed = 0;
};

TEST_F(PuzzleTest, EdgeCodesOfAThreeByThreeBoard) {
  std::vector<std::string> codes;
  for (int32_t i = 0; i < 9; ++i) codes.push_back(Game::PieceCode(i, 3));
  // The digits stand for the last column's side, the last row's side, the first column's side and
  // the first row's side. A 1 marks an outer edge: cell 0 is "0011", cell 8 is "1100", and the
  // centre has none. Inner sides are 0 on even cells and 2 on odd ones, so two neighbours always
  // meet as a 0 and a 2.
  EXPECT_EQ(codes, (std::vector<std::string>{"0011", "2221", "1001", "2212", "0000", "1222", "0110", "2122",
                                             "1100"}));
}

TEST_F(PuzzleTest, PopupShowsTheBoardTheCountsAndTheRewards) {
  // Entries are cell numbers counted from 1. The empty ones and 99, which lies outside nine cells,
  // are ignored, so just 3 counts and fills index 2.
  Game& game = Lobby(2, "||3|99");
  Open(game);
  ASSERT_NE(PopupNamed("Puzzle"), nullptr);
  EXPECT_EQ(Board(game), "001000000");
  ASSERT_EQ(game.pieces.size(), 9u);
  EXPECT_EQ(game.pieces[2]->GetColor().a, 0);  // filled: the picture shows
  EXPECT_EQ(game.pieces[0]->GetColor().a, 1);
  auto texts = Texts(*PopupNamed("Puzzle"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "/9"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Next Reward:"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Earned Reward:"), texts.end());
  // With "Next Reward:" alone the content is 110 high; the second tier's board, which shows
  // "Earned Reward:", is expected at 220.
  EXPECT_FLOAT_EQ(Find("PuzzleReward")->GetChild(0).GetSize().y, 110);
  EXPECT_TRUE(Shown("Add Button"));
  EXPECT_FALSE(Shown("Continue Button"));
}

TEST_F(PuzzleTest, AddPlacesTheHeldPiecesSendsThemAndShowsContinueAfterTheAnswer) {
  Game& game = Lobby(2, "|3");
  Open(game);
  // Draws are indexes from 0. Index 2 is taken both times it comes up, so two pieces use four
  // draws and land on indexes 0 and 8, which are cells 1 and 9.
  testing::ScriptedRandom draws({2, 0, 2, 8});  // cell 3 is taken: drawn again
  platform::ScopedRandom scoped(draws);
  // The answer is queued before the click and delayed by 0.5, so the checks right after the click
  // see the state while the request is still under way.
  AnswerNext("/puzzle/addNewPieces", Placed(1, 0, "|3|1|9", 3), 0.5);
  Click("Add Button");
  EXPECT_EQ(Board(game), "101000001");
  EXPECT_EQ((*game._themeData)[1].piece, 0);
  EXPECT_FALSE(Shown("Add Button"));
  ASSERT_FALSE(_transport.SentRequests().empty());
  // The last field holds the newly placed cells in the order drawn; the "|3" collected earlier is
  // not sent again.
  EXPECT_EQ(InfoFields(_transport.SentRequests().back().url),
            (std::vector<std::string>{"5", "2", "1", "|1|9"}));
  EXPECT_FALSE(Shown("Continue Button"));  // not before the answer
  ASSERT_NE(game.gages_puzzle[1], nullptr);
  EXPECT_NEAR(game.gages_puzzle[1]->FillRate(), 3.0f / 9, 1e-4);
  StepFrames(60);
  EXPECT_TRUE(Shown("Continue Button"));
  Click("Continue Button");
  EXPECT_EQ(closed, 1);
}

TEST_F(PuzzleTest, MorePiecesThanCellsPlacesWhatFitsAndKeepsAdd) {
  // Seven of nine cells are taken, so two of the five pieces fit and 5 - 2 = 3 stay in hand.
  Game& game = Lobby(5, "|1|2|3|4|5|6|7");
  Open(game);
  AnswerNext("/puzzle/addNewPieces", Placed(1, 3, "|1|2|3|4|5|6|7|8|9", 3));
  Click("Add Button");
  EXPECT_EQ(Board(game), "111111111");
  EXPECT_EQ((*game._themeData)[1].piece, 3);
  EXPECT_TRUE(Shown("Add Button"));
  StepFrames(30);
  // No cell can take the three left: CONTINUE lets the player go.
  EXPECT_TRUE(Shown("Continue Button"));
}

TEST_F(PuzzleTest, ARefusalOrALostAnswerPutsTheBoardBack) {
  // Three ways for a placement to fail: a refusal with a message, a negative result and no answer
  // at all. All must end in the same restored state.
  struct Case {
    const char* what;
    platform::HttpResponse answer;
  };
  const Case cases[] = {
      {"refused", platform::HttpResponse::Ok(R"({"result":0,"message":"Tier mismatch."})")},
      {"negative", platform::HttpResponse::Ok(R"({"result":-3})")},
      {"lost", platform::HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Game& game = Lobby(1, "|3");
    Open(game);
    _transport.Expect(std::string(testing::TEST_SERVER) + "/puzzle/addNewPieces", c.answer);
    Click("Add Button");
    // The piece is spent at the click. Checking that here proves the later value of 1 was put back
    // and had not merely stayed untouched.
    EXPECT_EQ((*game._themeData)[1].piece, 0);
    StepFrames(30);
    EXPECT_EQ(Board(game), "001000000");
    EXPECT_EQ((*game._themeData)[1].piece, 1);
    EXPECT_EQ((*game._themeData)[1].collected_piece.value_or(""), "|3");
    EXPECT_TRUE(Shown("Add Button"));
    EXPECT_FALSE(Shown("Continue Button"));
    EXPECT_EQ(game.pieces[2]->GetColor().a, 0);
    EXPECT_EQ(game.pieces[0]->GetColor().a, 1);
    EXPECT_NEAR(game.gages_puzzle[1]->FillRate(), 1.0f / 9, 1e-4);
    // Gives the next case a fresh game and transport. `game` must not be used after this point.
    // The closing SetUp is matched by the TearDown the framework runs at the end of the test.
    TearDown();
    SetUp();
  }
}

TEST_F(PuzzleTest, CompletingATierPaysAndShowsTheNextTiersEmptyBoard) {
  // Eight of nine cells are filled and one piece is held, so a single ADD completes the tier.
  Game& game = Lobby(1, "|1|2|3|4|5|6|7|8");
  Open(game);
  AnswerNext(
      "/puzzle/addNewPieces",
      Placed(
          2, 0, "", 4,
          R"(,"user_packet":{"user_id":5,"level":3,"chip":100,"coin":50},)"
          R"("reward_packet":{"reason":"completepuzzle","dailychip":2},)"
          R"("puzzle_reward_packet":[{"theme_id":2,"tier":1,"size":3,"reward_type":"dailychip","reward_quantity":2}])"));
  Click("Add Button");
  StepFrames(30);
  EXPECT_FALSE(Shown("CompletePuzzle"));  // a second after the answer
  StepFrames(60);
  ASSERT_TRUE(Shown("CompletePuzzle"));
  auto texts = Texts(*Find("CompletePuzzle"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "COMPLETE <color=#ffffaa>TIER 1</color><i>!</i>"),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "+2"), texts.end());
  // The popup has to take its reward record out of the list, or a later step could show it again.
  EXPECT_TRUE(game._rewardData.empty());
  // Searched for under the completion popup, because the puzzle popup behind it has a "Continue
  // Button" of its own.
  engine::Node* next = Find("CompletePuzzle")->Find("Popup/Continue Button");
  ASSERT_NE(next, nullptr);
  next->GetComponent<engine::Button>()->Click();
  StepFrames(30);
  // The next tier has a side of 4, hence sixteen empty cells and a gauge back at zero.
  EXPECT_EQ(Board(game), "0000000000000000");
  EXPECT_EQ(game.pieces.size(), 16u);
  auto board = Texts(*PopupNamed("Puzzle"));
  EXPECT_NE(std::find(board.begin(), board.end(), "/16"), board.end());
  EXPECT_NE(std::find(board.begin(), board.end(), "Earned Reward:"), board.end());
  EXPECT_FLOAT_EQ(Find("PuzzleReward")->GetChild(0).GetSize().y, 220);
  EXPECT_TRUE(Shown("Continue Button"));
  EXPECT_NEAR(game.gages_puzzle[1]->FillRate(), 0, 1e-4);
}

TEST_F(PuzzleTest, NoBoardShowsNoAddAndDoesNotKeepThePlayer) {
  Game& game = Lobby(4, "", 0, 9);  // a tier without a board in the tier table
  ASSERT_TRUE((*game._themeData)[1].puzzle.empty());
  Open(game);
  EXPECT_TRUE(game.pieces.empty());
  EXPECT_EQ(Find("Add Button"), nullptr);
  EXPECT_TRUE(Shown("Continue Button"));
  // Four pieces are held here, yet without cells nothing can be placed.
  EXPECT_FALSE(game.CanPlacePieces(1));
}

TEST_F(PuzzleTest, TheSpecialGalleryShowsTwentyPictures) {
  Game& game = Lobby(0, "");
  // Index 0 is the special theme "carnival"; its name is expected in capitals as the title.
  game._theme = 0;
  game.ShowCollection(game.mainView, nullptr);
  StepFrames(30);
  ASSERT_TRUE(Shown("Collections"));
  EXPECT_EQ(FindAll("Collection").size(), 20u);
  auto texts = Texts(*Find("Collections"));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "CARNIVAL"), texts.end());
}

}  // namespace
}  // namespace game
