// The power-up gauge and the power-ups in a live round, on the virtual clock with a seeded random
// generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/card.h"
#include "game/round/round_flow_fixture.h"
#include "game/round/statics.h"

namespace game {
namespace {

using testing::RoundFlowFixture;
using P = Game::POWERUP;

// Drives the power-up gauge through a live round and checks the offer, the use, the cool-down and
// the reset for the next round. Live starts the round and then replaces the player's holdings, so
// each test decides what can be drawn. Some tests go the whole way, from taps through the gauge to
// a click on the offer; others call OnPowerup or OfferPowerup directly to look at the effect
// alone. Time moves only through Run and Step, and a removed button is looked for only after a
// Step.
class PowerupTest : public RoundFlowFixture {
 protected:
  // A live round of `cards` cards, the player holding `powerups`.
  void Live(int32_t cards, std::vector<int32_t> powerups) {
    InRoom(1, 100);
    StartRound(cards);
    ASSERT_TRUE(RunUntilPlaying());
    game->_userData->powerups = std::move(powerups);
  }
  // The player taps cell (x, y) of the first card, its number called for the test.
  void Tap(int32_t x, int32_t y) {
    Card& card = *game->_cards[0];
    Statics::RoundData->AddNumbersCalled(card.Number(x, y));
    card.OnCellTap(x, y);
  }
  // Three taps in distinct rows and columns, off the centre: no pattern completes.
  void TapThree(int32_t y) {
    // TapThree(0) daubs (0, 0), (1, 1) and (3, 2); TapThree(3) daubs (0, 3), (1, 4) and (3, 0).
    // The two sets share no cell, so a test can fill the gauge twice on one card.
    Tap(0, y);
    Tap(1, (y + 1) % 5);
    Tap(3, (y + 2) % 5);
  }
  engine::Node* Offer() const { return game->powerupGage->Find("Powerup"); }
  std::string OfferSprite() const {
    engine::Node* offer = Offer();
    if (!offer) return "";
    auto& sprite = offer->GetComponent<engine::Image>()->GetSprite();
    return sprite ? sprite->name : "";
  }
  void Click(engine::Node* node) {
    ASSERT_NE(node, nullptr);
    node->GetComponent<engine::Button>()->Click();
  }
  static std::vector<int32_t> Holding(P kind, int32_t count) {
    std::vector<int32_t> held(10, 0);
    held[static_cast<int>(kind)] = count;
    return held;
  }
  // Counts the centre too, so a fresh card gives 1.
  static int32_t Marked(const Card& card) { return 25 - static_cast<int32_t>(card.UndaubedCells().size()); }
};

TEST_F(PowerupTest, ThreeTapsOfferAfterHalfASecondAndUseCoolsDownForSevenSeconds) {
  Live(1, Holding(P::COIN_CELL, 2));
  Tap(0, 0);
  Tap(1, 1);
  EXPECT_EQ(game->_powerup_gage, 2);
  EXPECT_EQ(game->_powerup_status, 0);
  Tap(3, 2);
  EXPECT_EQ(game->_powerup_gage, 3);
  EXPECT_EQ(game->_powerup_status, 1);
  // 0.4 s and then 0.6 s after the third tap lie on either side of the half-second delay.
  Run(0.4f);
  EXPECT_EQ(Offer(), nullptr);
  Run(0.2f);
  EXPECT_EQ(OfferSprite(), "powerup_coin_cell");
  EXPECT_FALSE(game->powerupGage->Find("Powerup BG/Powerup Off")->IsActiveSelf());
  Tap(3, 0);  // a fourth tap during the offer
  EXPECT_EQ(game->_powerup_gage, 3);

  Click(Offer());
  Step();
  EXPECT_EQ(Offer(), nullptr);
  EXPECT_EQ(game->_userData->powerups[1], 1);
  EXPECT_EQ(Statics::UserRoundData->used_powerups[1], 1);
  EXPECT_TRUE(game->powerupGage->Find("Powerup BG/Powerup Off")->IsActiveSelf());
  // The status stays 1 from the third tap to the end of the cool-down, so this tap adds no step.
  // Cell (3, 3) is left open, which keeps the diagonal from completing.
  Tap(4, 4);  // during the cool-down
  EXPECT_EQ(game->_powerup_gage, 3);
  // Just under and then just over 7 s after the click.
  Run(6.8f);
  EXPECT_EQ(game->_powerup_status, 1);
  Run(0.3f);
  EXPECT_EQ(game->_powerup_status, 0);
  EXPECT_EQ(game->_powerup_gage, 0);
  EXPECT_FLOAT_EQ(game->powerupGage->Find("Powerup BG")->GetComponent<engine::Image>()->GetFillAmount(), 0);
  // The gauge counts from zero again; the taps made while it was blocked were not saved up.
  Tap(4, 3);
  EXPECT_EQ(game->_powerup_gage, 1);
}

TEST_F(PowerupTest, FreeDaubsAndAddonsGoToEveryOpenCard) {
  struct Case {
    P kind;
    int32_t daubed_before;  // cells of the second card daubed first (24: every cell but the centre)
    int32_t marked_after;   // daubed cells of the second card afterwards (the centre counts)
  };
  const Case cases[] = {
      {P::SINGLE_DAUB, 0, 2},
      {P::TRIPLE_DAUB, 0, 4},
      {P::TRIPLE_DAUB, 22, 25},  // two cells left: both daubed
      {P::CHIP_CELL, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Live(2, Holding(c.kind, 1));
    Card& second = *game->_cards[1];
    // Cells are numbered x * 5 + y. The list is taken once, before the marking, so its indices
    // stay valid while cells are daubed.
    std::vector<int32_t> open = second.UndaubedCells();
    for (int32_t i = 0; i < c.daubed_before; ++i) second.GetCell(open[i] / 5, open[i] % 5)->Mark(true, false);
    const int32_t first_before = Marked(*game->_cards[0]);
    // Called directly with an empty button, which OnPowerup accepts, so neither the gauge nor an
    // offer is needed.
    game->OnPowerup(c.kind, {});
    EXPECT_EQ(Marked(second), c.marked_after);
    if (c.kind == P::CHIP_CELL) {
      int32_t chips = 0;
      for (const Card* card : {game->_cards[0].Get(), &second})
        for (int x = 0; x < 5; ++x)
          for (int y = 0; y < 5; ++y) chips += card->GetCell(x, y)->HasAddon(Cell::Addon::Chip);
      EXPECT_GE(chips, 2);  // the room's own addons may hold chips too
      EXPECT_EQ(Marked(*game->_cards[0]), first_before);
    } else {
      EXPECT_GT(Marked(*game->_cards[0]), first_before);
    }
    EXPECT_EQ(game->_userData->powerups[static_cast<int>(c.kind)], 0);
    // Each case needs a new game. The last SetUp leaves a live fixture for the TearDown that the
    // test framework runs itself.
    TearDown();
    SetUp();
  }
}

TEST_F(PowerupTest, AnAddonStacksWhenEveryOpenCellHoldsOneAndAFullCardGetsNothing) {
  Live(2, Holding(P::EXP_CELL, 1));
  Card& stacked = *game->_cards[0];
  // Daubs everything except cell 0, so the power-up has just one cell to choose on this card.
  for (int32_t p : stacked.UndaubedCells())
    if (p != 0) stacked.GetCell(p / 5, p % 5)->Mark(true, false);
  stacked.GetCell(0, 0)->Add(Cell::Addon::Coin, 1);  // the one open cell already holds an addon
  Card& full = *game->_cards[1];
  // Puts the card at its bingo limit, which OnPowerup must skip although cells are still open.
  full.BingoCalled = full.MAX_BINGO;
  const std::vector<int32_t> full_open = full.UndaubedCells();
  // The room may have dealt exp addons already, so the test compares counts before and after
  // instead of expecting none.
  int32_t full_exp = 0;
  for (int32_t p : full_open) full_exp += full.GetCell(p / 5, p % 5)->HasAddon(Cell::Addon::Exp);

  game->OnPowerup(P::EXP_CELL, {});
  const auto& addons = stacked.GetCell(0, 0)->Addons();
  EXPECT_NE(std::find(addons.begin(), addons.end(), Cell::Addon::Exp), addons.end());
  EXPECT_NE(std::find(addons.begin(), addons.end(), Cell::Addon::Coin), addons.end());
  int32_t after = 0;
  for (int32_t p : full_open) after += full.GetCell(p / 5, p % 5)->HasAddon(Cell::Addon::Exp);
  EXPECT_EQ(after, full_exp);
}

TEST_F(PowerupTest, InstantBingoThenAFreeDaubOfItClaims) {
  Live(1, Holding(P::INSTANT_BINGO, 1));
  Card& card = *game->_cards[0];
  game->OnPowerup(P::INSTANT_BINGO, {});
  int32_t at = -1;
  for (int32_t p : card.UndaubedCells())
    if (card.GetCell(p / 5, p % 5)->HasAddon(Cell::Addon::InstantBingo)) at = p;
  // Stops here if no cell got the addon, as -1 is no cell index.
  ASSERT_GE(at, 0);
  // Placing the addon claims nothing; the claim comes from CheckCard once the cell is daubed.
  EXPECT_EQ(card.BingoCalled, 0);
  card.DaubFree(at / 5, at % 5);
  EXPECT_EQ(card.CheckCard(), 1);
  EXPECT_EQ(Statics::UserRoundData->bingo_rank.size(), 1u);
}

TEST_F(PowerupTest, OffersFollowTheHoldings) {
  // Holdings act as weights: 2 single daubs and 6 instant bingos make the latter 6 / 8 = 0.75 of
  // the offers. Nothing is clicked, so the holdings stay the same for all draws.
  Live(1, {0, 0, 0, 0, 2, 0, 0, 0, 0, 6});
  int instant = 0;
  const int draws = 800;
  for (int i = 0; i < draws; ++i) {
    game->OfferPowerup();
    Step();  // the old button goes at the end of the frame
    instant += OfferSprite() == "powerup_instant_bingo";
  }
  EXPECT_NEAR(static_cast<double>(instant) / draws, 0.75, 0.05);
}

TEST_F(PowerupTest, NothingHeldOffersTheShopAndOnlyThatOfferIsRedrawnAfterAPurchase) {
  // With every weight at zero SelectRandom returns -1, which leads to the shop button.
  Live(1, std::vector<int32_t>(10, 0));
  TapThree(0);
  Run(0.6f);
  ASSERT_EQ(OfferSprite(), "bt_shop");
  Click(Offer());
  EXPECT_EQ(ShopTitle(), "BUY POWERUPS");

  game->_userData->powerups = Holding(P::DOUBLE_EXP, 1);  // bought in the shop
  game->PowerupsBought();
  Step();
  EXPECT_EQ(OfferSprite(), "powerup_double_exp");
  game->_userData->powerups[8] = 5;  // bought more
  // The first redraw cleared the shop-offer flag, so this second purchase changes nothing.
  game->PowerupsBought();            // an offered power-up stays as it is
  Step();
  EXPECT_EQ(OfferSprite(), "powerup_double_exp");

  Click(Offer());
  Step();
  EXPECT_NE(game->boost_board->Find("Powerup Double Exp"), nullptr);
  EXPECT_EQ(Statics::UserRoundData->used_powerups[7], 1);
  game->PowerupsBought();  // during the cool-down: nothing handed out
  Step();
  EXPECT_EQ(Offer(), nullptr);
  Run(7.1f);
  EXPECT_EQ(game->_powerup_status, 0);
  // The double exp was spent by the click, while the five double payouts bought later remain.
  EXPECT_EQ(game->_userData->powerups, Holding(P::DOUBLE_PAYOUT, 5));
}

TEST_F(PowerupTest, ATapAfterTheRoundStoppedDoesNothingAndTheNextRoundStartsClean) {
  Live(1, Holding(P::DOUBLE_PAYOUT, 2));
  TapThree(0);
  Run(0.6f);
  Click(Offer());
  ASSERT_NE(game->boost_board->Find("Powerup Double Payout"), nullptr);
  Run(7.1f);
  TapThree(3);
  Run(0.6f);
  ASSERT_EQ(OfferSprite(), "powerup_double_payout");
  // Play stops while the button is still on screen. OnPowerup must return before it removes the
  // button or spends the holding.
  Game::isPlaying = false;
  Click(Offer());
  // Gives a removal time to take effect; without it the next check would pass even if the button
  // had been destroyed.
  Step();
  EXPECT_NE(Offer(), nullptr);
  EXPECT_EQ(game->_userData->powerups[8], 1);

  game->StopRound(true, "");
  Run(1);
  StartRound(1);
  EXPECT_EQ(Offer(), nullptr);
  // The double payout badge from the first use must not carry over into the new round.
  EXPECT_EQ(game->boost_board->ChildCount(), 0u);
  EXPECT_EQ(game->_powerup_gage, 0);
  EXPECT_EQ(game->_powerup_status, 0);
}

}  // namespace
}  // namespace game
