/*
 * Checks Card and its cells inside a started Game: dealing, pattern search, claims in both room
 * kinds, addon earnings and the stamp animation. Deal puts a card on a node of its own; Tap calls
 * the cell's number and clicks its button, so a test runs the handler that Card::Init installed.
 * Results are read from the card, from the shared Statics and from node and sprite names. SetUp
 * fills those Statics before a card is dealt, because Card::Init reads the room's type and theme
 * name from them.
 */
#include "game/round/card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game_test_fixture.h"
#include "game/round/bingo_code.h"
#include "game/round/statics.h"
#include "game/ui/labeled_button.h"

namespace game {
namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;
constexpr int32_t NORMAL_ROOM = 0, SPECIAL_ROOM = 1;

// Gives each test a running round with one normal and one special room, at the indexes of the
// constants above. The configured amounts, such as 10 coins and 2 experience points, are what a
// daub adds to the totals.
class CardTest : public testing::UnansweredStartFixture {
 protected:
  void SetUp() override {
    UnansweredStartFixture::SetUp();
    auto themes = std::make_shared<std::vector<protocol::ThemeData>>(2);
    (*themes)[NORMAL_ROOM].theme_name = "meadow";
    (*themes)[NORMAL_ROOM].type = 0;
    (*themes)[SPECIAL_ROOM].theme_name = "carnival";
    (*themes)[SPECIAL_ROOM].type = 1;
    Statics::ThemeData = themes;
    protocol::RoundConfigData config;
    config.chip_cell = 1;
    config.coin_cell = 10;
    config.exp_cell = 2;
    config.key_cell = 1;
    config.chest_cell = 1;
    config.piece_cell = 1;
    Statics::RoundConfigData = config;
    Statics::UserRoundData = std::make_shared<UserRoundData>();
    Statics::RoundData = std::make_shared<RoundData>(10);
    Game::isPlaying = true;
    // Registered under the names the code looks up, so that SpriteName can tell stamps and button
    // states apart.
    for (const char* name : {"bt_green", "bg_profile", "stamp_normal", "stamp_bingo_normal"}) {
      auto sprite = std::make_shared<engine::Sprite>();
      sprite->name = name;
      sprite->size = {60, 60};
      engine::Resources::Instance().AddSprite(name, sprite);
    }
  }
  void TearDown() override {
    engine::Resources::Instance().Clear();
    Statics::UserRoundData.reset();
    Statics::RoundData.reset();
    UnansweredStartFixture::TearDown();
  }

  // Deals a 5 x 5 card for room `theme`. The numbers are random, so tests address cells by
  // position and read the numbers back.
  Card& Deal(int32_t theme, int32_t cardNumber = 1) {
    // A root of its own: the fixture starts the game without building the round screen.
    engine::Node& node = _engine->GetScene().CreateNode("Card", nullptr);
    Card& card = node.AddComponent<Card>();
    EXPECT_TRUE(card.Init(*_game, theme, cardNumber, 5, 5));
    return card;
  }
  // The player taps a cell whose number has been called.
  static void Tap(Card& card, int32_t x, int32_t y) {
    if (!Statics::RoundData->IsNumberCalled(card.Number(x, y)))
      Statics::RoundData->AddNumbersCalled(card.Number(x, y));
    card.GetCell(x, y)->GetNode().GetComponent<engine::Button>()->Click();
  }
  static void TapAll(Card& card, const Cells& cells) {
    for (auto [x, y] : cells) Tap(card, x, y);
  }
  // Only for a normal room: a special card has no button, and BingoButton() is null there.
  static engine::Button& BingoButton(Card& card) { return *card.BingoButton()->Button(); }
  std::vector<int32_t>& Rank() { return Statics::UserRoundData->bingo_rank; }
  // Yields an empty name when the image or its sprite is missing, so a comparison fails instead of
  // crashing.
  static std::string SpriteName(const engine::Image* image) {
    return image && image->GetSprite() ? image->GetSprite()->name : "";
  }
};

// Expecting 25 different numbers works because draws within a column are distinct and the column
// ranges do not overlap.
TEST_F(CardTest, DealsDistinctNumbersByColumnRangeAndLaysOutTheRoomKind) {
  Card& normal = Deal(NORMAL_ROOM, 1);
  Card& special = Deal(SPECIAL_ROOM, 2);
  for (Card* card : {&normal, &special}) {
    std::set<int32_t> seen;
    for (int32_t x = 0; x < 5; ++x)
      for (int32_t y = 0; y < 5; ++y) {
        int32_t n = card->Number(x, y);
        EXPECT_GE(n, 15 * x + 1);
        EXPECT_LE(n, 15 * x + 15);
        seen.insert(n);
        ASSERT_NE(card->GetNode().Find("Cell_" + std::to_string(x) + "_" + std::to_string(y)), nullptr);
        EXPECT_EQ(card->GetCell(x, y)->isMarked, card == &normal && x == 2 && y == 2);
      }
    EXPECT_EQ(seen.size(), 25u);
  }
  EXPECT_EQ(normal.MAX_BINGO, 1);
  EXPECT_EQ(special.MAX_BINGO, 4);
  EXPECT_EQ(normal.GetCell(0, 0)->Theme(), "normal");
  EXPECT_EQ(special.GetCell(0, 0)->Theme(), "carnival");
  ASSERT_NE(normal.BingoButton(), nullptr);
  EXPECT_FALSE(BingoButton(normal).IsInteractable());
  EXPECT_EQ(special.BingoButton(), nullptr);
  EXPECT_EQ(special.GetNode().Find("Bingo"), nullptr);
  // An odd card number puts the plate on the left, an even one on the right.
  EXPECT_EQ(normal.GetNode().Find("Card #")->GetLocalPosition().x, -165);
  EXPECT_EQ(special.GetNode().Find("Card #")->GetLocalPosition().x, 165);
}

// Uses a special card and free daubs so that nothing is claimed while a pattern builds up.
// Expected codes are in CheckBingo's scan order, not in daub order: row 2 (12) comes before column
// 2 (22).
TEST_F(CardTest, FindsEveryPatternOnceInScanOrder) {
  struct Case {
    const char* name;
    Cells daubed;
    std::vector<int32_t> codes;
  };
  const std::vector<Case> cases = {
      {"bottom row", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {10}},
      {"top row", {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}, {14}},
      {"column B", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, {20}},
      {"column O", {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}, {24}},
      {"diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {30}},
      {"anti-diagonal", {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}, {40}},
      {"four corners", {{0, 0}, {0, 4}, {4, 0}, {4, 4}}, {50}},
      {"four of a row", {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {}},
      {"row and column through one cell",
       {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {2, 0}, {2, 1}, {2, 3}, {2, 4}, {2, 2}},
       {12, 22}},
      {"both diagonals and the corners",
       {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {0, 4}, {1, 3}, {3, 1}, {4, 0}, {2, 2}},
       {30, 40, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Card& card = Deal(SPECIAL_ROOM);  // no free centre
    for (auto [x, y] : c.daubed) card.DaubFree(x, y);
    EXPECT_EQ(card.CheckBingo(), static_cast<int32_t>(c.codes.size()));
    EXPECT_EQ(card.Bingos(), c.codes);
    card.DaubFree(1, 2);  // more daubs never record a found code again
    card.CheckBingo();
    // A case without codes counts -1, which is no bingo code, and expects none.
    EXPECT_EQ(std::count(card.Bingos().begin(), card.Bingos().end(), c.codes.empty() ? -1 : c.codes[0]),
              c.codes.empty() ? 0 : 1);
  }
}

// The free centre counts as daubed, so column 2 needs only four taps. Finding the code lights the
// button; BingoCalled moves on the click.
TEST_F(CardTest, NormalRoomClaimsOnlyThroughTheButtonAndOnce) {
  Card& card = Deal(NORMAL_ROOM);
  TapAll(card, {{2, 0}, {2, 1}, {2, 3}});
  EXPECT_TRUE(card.Bingos().empty());
  Tap(card, 2, 4);  // four calls complete the centre column
  EXPECT_EQ(card.Bingos(), std::vector<int32_t>{22});
  EXPECT_EQ(card.BingoCalled, 0);
  EXPECT_TRUE(BingoButton(card).IsInteractable());
  EXPECT_EQ(SpriteName(card.BingoButton()->Image()), "bt_green");

  // CallBingo copies this count into bingo_rank, so the claim records 3; the player then enters
  // the queue as 0, ahead of 7 and 9.
  Statics::RoundData->CountBingosCalled = 3;
  _game->_playersQueueCalledBingo = {7, 9};
  BingoButton(card).Click();
  EXPECT_EQ(card.BingoCalled, 1);
  EXPECT_TRUE(card.IsFullBingo());
  EXPECT_EQ(Rank(), std::vector<int32_t>{3});
  EXPECT_EQ(_game->_playersQueueCalledBingo, (std::vector<int32_t>{0, 7, 9}));
  EXPECT_FALSE(BingoButton(card).IsInteractable());
  EXPECT_EQ(SpriteName(card.BingoButton()->Image()), "bg_profile");
  for (int32_t y : {0, 1, 2, 3, 4}) EXPECT_TRUE(card.GetCell(2, y)->isBingo);

  EXPECT_FALSE(card.CallBingo());  // a full card claims nothing more
  // With the centre these four would complete the diagonal, but OnCellTap returns early on a full
  // card.
  TapAll(card, {{0, 0}, {1, 1}, {3, 3}, {4, 4}});
  EXPECT_FALSE(card.GetCell(0, 0)->isMarked);
  EXPECT_EQ(Rank(), std::vector<int32_t>{3});
}

// Tapping the shared cell last completes both lines in one tap. Row 2 is scanned first and
// claimed; (0, 2) lies only on the row and (2, 0) only on the column, so isBingo shows which line
// was claimed.
TEST_F(CardTest, SpecialRoomClaimsAtOnceAndLeavesASecondPatternPending) {
  Card& card = Deal(SPECIAL_ROOM);
  TapAll(card, {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {2, 0}, {2, 1}, {2, 3}, {2, 4}});
  EXPECT_EQ(card.BingoCalled, 0);
  Tap(card, 2, 2);  // completes row 2 and column 2 together
  EXPECT_EQ(card.Bingos(), (std::vector<int32_t>{12, 22}));
  EXPECT_EQ(card.BingoCalled, 1);
  EXPECT_EQ(Rank().size(), 1u);
  EXPECT_TRUE(card.GetCell(0, 2)->isBingo);
  EXPECT_FALSE(card.GetCell(2, 0)->isBingo);

  EXPECT_TRUE(card.CallBingo());  // the column is claimed by the next claim
  EXPECT_EQ(card.BingoCalled, 2);
  EXPECT_TRUE(card.GetCell(2, 0)->isBingo);
  EXPECT_FALSE(card.CallBingo());
}

// In the special room the CallBingo after the search takes code 113, and the instant branch of
// OnCellTap must not claim again. In the normal room the instant branch makes the claim, without
// the button.
TEST_F(CardTest, AnInstantBingoCellIsClaimedOnceInBothRoomKinds) {
  for (int32_t room : {NORMAL_ROOM, SPECIAL_ROOM}) {
    SCOPED_TRACE(room);
    // Both cards write to the same round data, so the first card's rank has to go before the
    // second is counted.
    Rank().clear();
    Card& card = Deal(room);
    card.GetCell(1, 3)->Add(Cell::Addon::InstantBingo, 0);
    Tap(card, 1, 3);
    EXPECT_EQ(card.Bingos(), std::vector<int32_t>{BingoCode::Instant(1, 3)});
    EXPECT_EQ(card.BingoCalled, 1);
    EXPECT_EQ(Rank().size(), 1u);
    EXPECT_TRUE(card.GetCell(1, 3)->isBingo);
  }
}

// The search in between makes code 10 older than 144. CheckCard claims because an instant code is
// present, yet it takes the oldest pending code, so cell (4, 4) is not turned.
TEST_F(CardTest, AFreeDaubRecordsAnInstantBingoAndTheCheckClaimsTheOldestPendingCode) {
  Card& card = Deal(SPECIAL_ROOM);
  card.GetCell(4, 4)->Add(Cell::Addon::InstantBingo, 0);
  for (int32_t x = 0; x < 5; ++x) card.DaubFree(x, 0);
  card.CheckBingo();  // the bottom row is found, not claimed
  card.DaubFree(4, 4);
  EXPECT_EQ(card.Bingos(), (std::vector<int32_t>{10, BingoCode::Instant(4, 4)}));
  EXPECT_EQ(card.BingoCalled, 0);
  EXPECT_EQ(card.CheckCard(), 1);
  EXPECT_TRUE(card.GetCell(0, 0)->isBingo);
  EXPECT_FALSE(card.GetCell(4, 4)->isBingo);
}

TEST_F(CardTest, AnUncalledNumberOnlyTicksAndNothingCountsOutsideARound) {
  Card& card = Deal(SPECIAL_ROOM);
  // Clicks the button directly, as Tap would call the number first.
  card.GetCell(0, 0)->GetNode().GetComponent<engine::Button>()->Click();
  EXPECT_FALSE(card.GetCell(0, 0)->isMarked);
  EXPECT_EQ(Statics::UserRoundData->earned_exp, 0);

  Game::isPlaying = false;
  // Tap does call the number here, so isPlaying alone keeps the cell unmarked.
  Tap(card, 0, 0);
  card.DaubFree(1, 1);
  EXPECT_FALSE(card.GetCell(0, 0)->isMarked);
  EXPECT_FALSE(card.GetCell(1, 1)->isMarked);
}

// Label texts come from the reward passed to Add, totals from RoundConfigData; the test uses equal
// amounts for both.
TEST_F(CardTest, DaubsEarnTheirAddonsOncePerKindAndShowWhatTheyEarn) {
  Card& card = Deal(NORMAL_ROOM);
  Cell& coin = *card.GetCell(0, 0);
  coin.Add(Cell::Addon::Coin, 10);
  coin.Add(Cell::Addon::Coin, 10);
  Cell& exp = *card.GetCell(1, 0);
  exp.Add(Cell::Addon::Exp, 2);
  Cell& chest = *card.GetCell(3, 0);
  chest.Add(Cell::Addon::Chest, 1);
  chest.Add(Cell::Addon::Key, 1);
  EXPECT_EQ(coin.GetNode().Find("Collection")->GetComponent<engine::Image>()->GetAlpha(), 0.3f);

  Tap(card, 0, 0);
  auto coinTexts = Texts(coin.GetNode());
  EXPECT_EQ(std::count(coinTexts.begin(), coinTexts.end(), "+10 Coins"), 1);
  EXPECT_EQ(std::count(coinTexts.begin(), coinTexts.end(), "+1 XP"), 1);
  Tap(card, 1, 0);
  auto expTexts = Texts(exp.GetNode());
  // An Exp addon of 2 and the tap's own point share one label.
  EXPECT_EQ(std::count(expTexts.begin(), expTexts.end(), "+3 XP"), 1);
  EXPECT_EQ(std::count(expTexts.begin(), expTexts.end(), "+1 XP"), 0);
  card.DaubFree(3, 0);
  auto chestTexts = Texts(chest.GetNode());
  EXPECT_EQ(std::count(chestTexts.begin(), chestTexts.end(), "+1 XP"), 0);  // a free daub earns no XP

  const UserRoundData& round = *Statics::UserRoundData;
  EXPECT_EQ(round.earned_coin, 10);
  // The coin cell gives 1 and the Exp cell 2 + 1; the free daub on the chest cell adds none.
  EXPECT_EQ(round.earned_exp, 1 + (2 + 1));
  EXPECT_EQ(round.earned_chest, 1);
  EXPECT_EQ(round.earned_key, 1);
  EXPECT_EQ(round.earned_chip, 0);

  StepFrames(150);  // the icons and labels are gone after their 2 s
  EXPECT_EQ(coin.GetNode().Find("Collection"), nullptr);
  // The icon nodes go away, but the cell keeps its list of addons.
  EXPECT_TRUE(coin.HasAddon(Cell::Addon::Coin));

  Statics::RoundConfigData.reset();  // no configuration: the addons earn nothing
  card.GetCell(4, 1)->Add(Cell::Addon::Chip, 1);
  Tap(card, 4, 1);
  EXPECT_EQ(round.earned_chip, 0);
  // The point for the tap itself does not depend on the configuration.
  EXPECT_EQ(round.earned_exp, 4 + 1);
}

// The delays are 0.1 for the first cell of the row and 0.3 for the fifth, so after 0.12 seconds
// only the first has turned.
TEST_F(CardTest, ClaimedCellsTurnIntoBingoStampsOneAfterAnother) {
  Card& card = Deal(NORMAL_ROOM);
  TapAll(card, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}});
  BingoButton(card).Click();
  Step(0.12f);
  EXPECT_EQ(SpriteName(card.GetCell(0, 1)->StampImage()), "stamp_bingo_normal");
  EXPECT_EQ(SpriteName(card.GetCell(4, 1)->StampImage()), "stamp_normal");
  StepFrames(20);
  EXPECT_EQ(SpriteName(card.GetCell(4, 1)->StampImage()), "stamp_bingo_normal");
  EXPECT_NE(card.GetNode().Find("White Screen"), nullptr);  // the full card keeps its celebration
  StepFrames(150);
  EXPECT_NE(card.GetNode().Find("White Screen"), nullptr);
}

// Offers 40 addons for 24 places, the 25 cells less the centre. A cell leaves the draw once used,
// so none gets a second addon.
TEST_F(CardTest, AddonPlacementStopsWhenNoCellIsLeft) {
  Card& card = Deal(NORMAL_ROOM);
  std::vector<Cell::Addon> hostile(40, Cell::Addon::Coin);
  EXPECT_EQ(card.PlaceAddons(hostile, [](Cell::Addon) { return 10; }), 24);
  for (int32_t x = 0; x < 5; ++x)
    for (int32_t y = 0; y < 5; ++y)
      EXPECT_EQ(card.GetCell(x, y)->Addons().size(), x == 2 && y == 2 ? 0u : 1u);
  EXPECT_EQ(card.GetCell(0, 0)->Rewards(), std::vector<int32_t>{10});
}

}  // namespace
}  // namespace game
