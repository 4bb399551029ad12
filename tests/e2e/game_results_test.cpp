// After the round, end to end: the results popup with payouts by rank and chests opened with keys,
// the settlement and the balances the server keeps, the level-up chain with its card unlock, a lost
// settlement answer retried, and a special room's credit. The real client in process on the virtual
// clock against corvella-server on loopback, with the auto-daub player; expectations come from the
// server's catalogue and database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "auto_daub.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/ui/number.h"
#include "game/ui/value_format.h"
#include "game_session.h"
#include "platform/testing/temp_folder.h"

namespace {

using e2e_test::GameSession;

// Node paths that are looked up by string, so a renamed node shows up here as a failed find or a
// timeout, not as a build error. BUTTONS is built from RESULTS and has to stay below it, because
// globals in one file are initialised in the order they are defined.
const std::string RESULTS = "GameView/Results/Popup";
const std::string BUTTONS = RESULTS + "/Buttons/";

// Screenshots go with the others in the build folder.
std::string Shot(const std::string& name) {
  // Creating a folder that already exists is no error, so each screenshot can ask for it without
  // checking which test came first.
  std::filesystem::create_directories(std::string(CORVELLA_BINARY_DIR) + "/screens");
  return std::string(CORVELLA_BINARY_DIR) + "/screens/" + name;
}

bool Ready(engine::Driver& driver, const std::string& path) {
  return e2e_test::ButtonReady(driver, path);
}

// The timeout counts seconds of the session's clock. A button that never becomes ready gives a
// failure naming its path, which is told apart from a tap that the driver itself refused.
engine::DriverResult TapWhenReady(GameSession& session, const std::string& path, float timeout = 15) {
  if (!session.RunUntil([&] { return Ready(session.Drive(), path); }, timeout))
    return engine::DriverResult::Fail("never ready: " + path);
  return session.Drive().Tap(path);
}

// Searches the node and everything below it for a label whose whole string equals `text`, markup
// included: "2" does not match a label reading "12", and "LEVEL UP<i>!</i>" needs its tags. A
// missing node gives false. Whether a node is active is not looked at, so a hidden label counts
// too.
bool HasText(engine::Driver& driver, const std::string& path, const std::string& text) {
  engine::Node* node = driver.Find(path);
  if (!node) return false;
  std::vector<engine::Node*> stack{node};
  while (!stack.empty()) {
    // The last child pushed is visited first. The order makes no difference, since one match
    // anywhere settles the answer.
    engine::Node* n = stack.back();
    stack.pop_back();
    if (auto* label = n->GetComponent<engine::Text>(); label && label->GetString() == text) return true;
    for (size_t i = 0; i < n->ChildCount(); ++i) stack.push_back(&n->GetChild(i));
  }
  return false;
}

// A catalogue of the server's own with `change` applied, in a folder of the test's.
std::vector<std::string> CatalogueArgs(platform::testing::TempFolder& folder,
                                       const std::function<void(nlohmann::json&)>& change) {
  // The change is made on a local copy, so a test that calls Catalogue() again gets the unmodified
  // values.
  nlohmann::json catalogue = e2e_test::Catalogue();
  change(catalogue);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // its path is handed to the server. Callers declare the folder ahead of the session, which makes
  // it outlive the session that uses it.
  std::ofstream(folder / "catalogue.json") << catalogue.dump();
  return {"--catalogue-path", (folder / "catalogue.json").string()};
}

// The round started by the tap already made, played until the results popup shows. The earnings
// are noted as they stood before the popup added the bingo payouts.
struct Played {
  bool results = false;
  // Both stay 0 if the results show before any round data was seen.
  int64_t coin_before = 0, chip_before = 0;
};
// Expects the room's play button to have been tapped already. The limit is in seconds of the
// session's clock, and running out of it is reported through `results`, not as a test failure
// here.
Played PlayToResults(GameSession& session, float limit = 600) {
  e2e_test::AutoDaub daub(session.GetGame(), session.Drive());
  session.SetAutoDaub(&daub);
  Played played;
  played.results = session.RunUntil(
      [&] {
        // Has to come before the earnings are noted. On the step where the popup appears, this
        // returns first and the last values from play survive: with 40 coins noted and a payout of
        // 25, coin_before stays 40 while earned_coin becomes 65.
        if (session.Drive().Find("GameView/Results")) return true;
        if (auto round = game::Statics::UserRoundData)
          played.coin_before = round->earned_coin, played.chip_before = round->earned_chip;
        return false;
      },
      limit);
  // The session holds a pointer to the local `daub`, so it must be cleared before this function
  // returns.
  session.SetAutoDaub(nullptr);
  return played;
}

// Whichever of SKIP and CONTINUE the results offer.
std::string GoOn(engine::Driver& driver) {
  // The choice is made from what exists at the moment of the call, while TapWhenReady does the
  // waiting afterwards. Call it only once the results are up, since with no Skip Button found it
  // falls back to CONTINUE.
  return BUTTONS + (driver.Find(BUTTONS + "Skip Button") ? "Skip Button" : "Continue Button");
}

// Declared ahead because PlayUntilChest calls it before its definition. The default timeout may be
// given only once, so it lives here.
bool FollowToRoom(GameSession& session, float timeout = 30);

// Rounds of the room's `card_button` until one earns a chest (at most `rounds`; the others are skipped
// and settled), its results popup showing.
bool PlayUntilChest(GameSession& session, const std::string& card_button, int rounds, Played* played) {
  // Each pass overwrites `*played`, so on success the caller's noted earnings belong to the round
  // that earned the chest. False covers a failed tap, results that never show, a way back that
  // fails, and running out of rounds.
  for (int k = 0; k < rounds; ++k) {
    if (!session.Drive().Tap("ThemeView/Base/Card Table/" + card_button)) return false;
    *played = PlayToResults(session);
    if (!played->results) return false;
    if (game::Statics::UserRoundData->earned_chest > 0) return true;
    // A round without a chest still has to be settled and left, because the next pass taps a card
    // button in the room.
    if (!TapWhenReady(session, GoOn(session.Drive())) || !FollowToRoom(session)) return false;
    session.Advance(1);
  }
  return false;
}

// Through whatever follow-up popups come (puzzle, level-up, new theme, more cards) to the room.
bool FollowToRoom(GameSession& session, float timeout) {
  engine::Driver& driver = session.Drive();
  return session.RunUntil(
      [&] {
        // Polled on each step, so the popups may come in any order or not at all. A popup whose
        // content matters must be checked and closed by the test before this is called, as it
        // would be dismissed here as soon as its button is ready.
        for (const char* path : {"GameView/Puzzle/Popup/Close", "GameView/LevelUp/Popup/Collect Button",
                                 "GameView/NewTheme/Popup/Close", "GameView/UnlockCard/Popup/Close"})
          if (Ready(driver, path)) driver.Tap(path);
        // ThemeView merely existing is not enough: the round flag must be down, the room active
        // and the round screen inactive, or a following tap could land while the round screen
        // still covers the room.
        return !game::Game::isPlaying && driver.Find("ThemeView") &&
               driver.Find("ThemeView")->IsActiveInHierarchy() &&
               !driver.Find("GameView")->IsActiveInHierarchy();
      },
      timeout);
}

// Logged in as a new guest and standing in room `tile` of the lobby.
engine::DriverResult EnterRoom(GameSession& session, size_t tile) {
  // Stops at the first step that fails and hands back that step's result.
  if (auto r = session.LoginAsGuest(); !r) return r;
  if (auto r = e2e_test::OpenTile(session, tile); !r) return r;
  if (auto r = session.WaitFor("ThemeView", 5); !r) return r;
  session.Advance(1);
  return engine::DriverResult::Ok();
}

// The level-up reward the catalogue pays for reaching levels after `from` up to `to`.
std::pair<int64_t, int64_t> LevelReward(const nlohmann::json& catalogue, int64_t from, int64_t to) {
  // The lower bound is exclusive and the upper inclusive: from 1 to 3 adds the rewards of levels 2
  // and 3, and an unchanged level gives zero for both. The pair is chips first, then coins.
  int64_t chip = 0, coin = 0;
  for (const auto& level : catalogue["levels"])
    if (level["level"] > from && level["level"] <= to)
      chip += level["reward_chip"].get<int64_t>(), coin += level["reward_coin"].get<int64_t>();
  return {chip, coin};
}

// The pair is coins first, then chips, the reverse of LevelReward, so take care when unpacking.
// The formula is the game's own, fed with the catalogue's rates; the tests check that its result
// is added to the earnings.
std::pair<int64_t, int64_t> Payout(const std::vector<int32_t>& ranks, const nlohmann::json& theme) {
  return game::Game::BingoPayout(ranks, theme["payout_coin"], theme["payout_chip"]);
}

TEST(GameResults, PayoutsByRankChestsOpenedWithKeysAndTheServersBalancesAfterTheSettlement) {
  e2e_test::GameSessionOptions options;
  options.seed = 3;
  // Set in the tests here that take screenshots; the others keep the default display.
  options.display = engine::DisplayMode::Headless;
  GameSession session("results-chests", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const nlohmann::json catalogue = e2e_test::Catalogue();
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  ASSERT_TRUE(EnterRoom(session, tile));
  Played played;
  ASSERT_TRUE(PlayUntilChest(session, "Card Button[2]", 6, &played))
      << "no chest in six rounds of three cards";
  auto round = game::Statics::UserRoundData;
  const auto [coins, chips] = Payout(round->bingo_rank, theme);
  // The popup has already added the payouts by now, hence the comparison with the amounts noted
  // during play.
  EXPECT_EQ(round->earned_coin, played.coin_before + coins) << "payouts by rank";
  EXPECT_EQ(round->earned_chip, played.chip_before + chips);
  EXPECT_EQ(driver.Find(RESULTS + "/Bingo") != nullptr, !round->bingo_rank.empty());
  const int64_t keys = game._userData->key;
  // A precondition for the chest steps: without keys the same button leads to the keys shop, as
  // the next test shows.
  ASSERT_GE(keys, round->earned_chest);

  // OPEN CHEST: the keys go at once, the chests open one by one, then CONTINUE.
  ASSERT_TRUE(TapWhenReady(session, BUTTONS + "Open Chest Button"));
  session.Advance(0.2f);
  // The whole cost is gone before the chests have finished opening: 10 keys and 3 chests read 7
  // here.
  EXPECT_EQ(game._userData->key, keys - round->earned_chest);
  ASSERT_TRUE(session.RunUntil([&] { return round->opened_chest >= 1; }, 3));
  // Timing starts at the first opened chest, yet the expected span is two seconds for every chest,
  // not for every gap. With 3 chests CONTINUE is due 6 s later, so the last chest gets its two
  // seconds as well.
  const double first = session.GetScene().Time().time;
  ASSERT_TRUE(session.RunUntil([&] { return Ready(driver, BUTTONS + "Continue Button"); },
                               3.0f * static_cast<float>(round->earned_chest) + 3));
  EXPECT_EQ(round->opened_chest, round->earned_chest);
  EXPECT_NEAR(session.GetScene().Time().time - first, 2.0 * round->earned_chest, 0.3) << "2 s a chest";
  EXPECT_EQ(driver.Find(BUTTONS + "Skip Button"), nullptr);
  session.Advance(0.5f);
  auto shot = driver.Screenshot(Shot("corvella-results-chests.png"));
  EXPECT_TRUE(shot) << shot.message;

  // CONTINUE settles; the room's balances are the server's.
  const auto before = session.ServerAccount();
  // The account was read just before this tap because the tap starts the settlement.
  ASSERT_TRUE(driver.Tap(BUTTONS + "Continue Button"));
  ASSERT_TRUE(FollowToRoom(session));
  session.Advance(0.5f);
  const auto after = session.ServerAccount();
  EXPECT_TRUE(round->claimed);
  EXPECT_EQ(after->play_count, before->play_count + 1);
  // The settlement may also raise the level, and that reward lands in the same balances. It is
  // zero when the level did not change.
  const auto [level_chip, level_coin] = LevelReward(catalogue, before->level, after->level);
  EXPECT_EQ(after->chip, before->chip + round->earned_chip + level_chip);
  EXPECT_EQ(after->coin, before->coin + round->earned_coin + level_coin);
  // The client took the keys off when the chests opened, but the server does so at settlement:
  // `before`, read after the opening, still includes them. From 10 keys, 3 opened chests and 1
  // earned key leave 8.
  EXPECT_EQ(after->key, before->key - round->opened_chest + round->earned_key);
  EXPECT_EQ(driver.ReadText("ThemeView/TopBar/Chips/Count").value_or(""), game::FormatThousands(after->chip));
  EXPECT_EQ(game._userData->key, after->key);
  // Entries can be null and are skipped; those that exist must agree with the server.
  for (auto& label : game.texts_key) {
    if (!label) continue;
    EXPECT_EQ(label->GetString(), std::to_string(after->key));
  }
}

TEST(GameResults, TooFewKeysOpenTheKeysShopAndSkipSpendsNoKey) {
  platform::testing::TempFolder folder("e2e-results-keys-catalogue");
  e2e_test::GameSessionOptions options;
  options.seed = 3;
  // No keys, and no key cells to win one with.
  options.server_args = CatalogueArgs(folder, [](nlohmann::json& c) {
    c["new_account"]["key"] = 0;
    for (auto& theme : c["themes"]) theme["addon_key"] = 0;
  });
  GameSession session("results-keys", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  ASSERT_TRUE(EnterRoom(session, tile));
  Played played;
  ASSERT_TRUE(PlayUntilChest(session, "Card Button[2]", 6, &played))
      << "no chest in six rounds of three cards";
  auto round = game::Statics::UserRoundData;
  // Confirms that play itself brought in no key, since the shop is expected only when the keys
  // fall short.
  ASSERT_EQ(game._userData->key, 0);

  // The shop opens on its keys tab over the results; closed, the results are as they were.
  ASSERT_TRUE(TapWhenReady(session, BUTTONS + "Open Chest Button"));
  ASSERT_TRUE(session.WaitFor("GameView/Shop/Popup", 2));
  EXPECT_TRUE(HasText(driver, "GameView/Shop", "BUY KEYS"));
  EXPECT_EQ(round->opened_chest, 0);
  EXPECT_EQ(game._userData->key, 0);
  ASSERT_TRUE(TapWhenReady(session, "GameView/Shop/Popup/Close", 3));
  session.Advance(0.5f);
  EXPECT_FALSE(driver.Find("GameView/Shop"));
  // The offer must survive the visit to the shop, with the chests still unopened.
  EXPECT_TRUE(Ready(driver, BUTTONS + "Open Chest Button"));

  const auto before = session.ServerAccount();
  ASSERT_TRUE(TapWhenReady(session, BUTTONS + "Skip Button"));
  ASSERT_TRUE(FollowToRoom(session));
  const auto after = session.ServerAccount();
  // Skipping the chests still settles the round, so it counts as played.
  EXPECT_EQ(after->play_count, before->play_count + 1);
  EXPECT_EQ(round->opened_chest, 0);
  EXPECT_EQ(after->key, before->key + round->earned_key) << "no key spent";
}

TEST(GameResults, LevelTwoAnnouncesItsRewardAndFiveCardsWhichUnlockAndPlay) {
  // Level 1 ends at 10 experience here, so that one round reaches level 2.
  platform::testing::TempFolder folder("e2e-results-level-catalogue");
  e2e_test::GameSessionOptions options;
  options.seed = 4;
  options.display = engine::DisplayMode::Headless;
  options.server_args = CatalogueArgs(folder, [](nlohmann::json& c) {
    // Both bounds move together so that level 2 begins exactly where level 1 ends.
    c["levels"][0]["exp_max"] = 10;
    c["levels"][1]["exp_min"] = 10;
  });
  GameSession session("results-level", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  // This is the unmodified catalogue. Only experience bounds differ on the server, so the rewards
  // read from it still apply.
  const nlohmann::json catalogue = e2e_test::Catalogue();
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  ASSERT_TRUE(EnterRoom(session, tile));
  ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Card Button[1]"));
  ASSERT_TRUE(PlayToResults(session).results);
  ASSERT_TRUE(TapWhenReady(session, GoOn(driver)));

  // LEVEL UP with the catalogue's reward for level 2.
  ASSERT_TRUE(session.WaitFor("GameView/LevelUp/Popup", 5))
      << "level " << session.ServerAccount()->level << " exp " << game::Statics::UserRoundData->earned_exp
      << " claimed " << game::Statics::UserRoundData->claimed << " rewards " << game._rewardData.size();
  // The texts below are those of level 2 alone, so a round that jumped further would make them
  // wrong.
  ASSERT_EQ(session.ServerAccount()->level, 2);
  // Levels are listed from 1, so index 1 is level 2.
  const auto& level2 = catalogue["levels"][1];
  EXPECT_TRUE(HasText(driver, "GameView/LevelUp", "LEVEL UP<i>!</i>"));
  EXPECT_TRUE(HasText(driver, "GameView/LevelUp", "2"));
  EXPECT_TRUE(HasText(driver, "GameView/LevelUp", std::to_string(level2["reward_chip"].get<int>())));
  EXPECT_TRUE(HasText(driver, "GameView/LevelUp", std::to_string(level2["reward_coin"].get<int>())));
  ASSERT_TRUE(session.RunUntil([&] { return Ready(driver, "GameView/LevelUp/Popup/Collect Button"); }, 5));
  auto shot = driver.Screenshot(Shot("corvella-level-up.png"));
  EXPECT_TRUE(shot) << shot.message;

  // MORE CARDS: the room's fifth count, opened at level 2.
  ASSERT_TRUE(driver.Tap("GameView/LevelUp/Popup/Collect Button"));
  // Closed by hand, not through FollowToRoom, which would dismiss the popup before its text and
  // card could be checked.
  ASSERT_TRUE(session.WaitFor("GameView/UnlockCard/Popup", 3));
  EXPECT_TRUE(HasText(driver, "GameView/UnlockCard", "MORE CARDS<i>!</i>"));
  engine::Node* card = driver.Find("GameView/UnlockCard/Popup/Card");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->GetComponent<engine::Image>()->GetSprite()->name, "card_5");
  session.Advance(1);
  shot = driver.Screenshot(Shot("corvella-more-cards.png"));
  EXPECT_TRUE(shot) << shot.message;
  ASSERT_TRUE(driver.Tap("GameView/UnlockCard/Popup/Close"));
  ASSERT_TRUE(FollowToRoom(session));

  // Tap to unlock: the reward popup on the rebuilt room; then five cards the server accepts.
  const std::string table = "ThemeView/Base/Card Table";
  ASSERT_TRUE(TapWhenReady(session, table + "/Unlock Button", 5));
  ASSERT_TRUE(session.WaitFor("ThemeView/Unlock Card/Popup", 5));
  EXPECT_TRUE(HasText(driver, "ThemeView/Unlock Card", "Now, you can play 5 Cards."));
  EXPECT_TRUE(HasText(driver, "ThemeView/Unlock Card", "+1"));  // the catalogue's key for 5 cards
  // Read before Collect is tapped: the client must end on this same key count.
  const auto unlocked = session.ServerAccount();
  ASSERT_TRUE(TapWhenReady(session, "ThemeView/Unlock Card/Popup/Collect Button", 3));
  session.Advance(0.5f);
  EXPECT_EQ(game._userData->key, unlocked->key);
  EXPECT_EQ(driver.Find(table + "/Unlock Button"), nullptr);
  // Card buttons are indexed from 0, so index 4 plays five cards.
  ASSERT_TRUE(TapWhenReady(session, table + "/Card Button[4]", 3));
  ASSERT_TRUE(session.WaitFor("ThemeView/CountDown", 10)) << "the server refused five cards";
  EXPECT_EQ(game._card, 5);
  ASSERT_TRUE(PlayToResults(session).results);
  ASSERT_TRUE(TapWhenReady(session, GoOn(driver)));
  ASSERT_TRUE(FollowToRoom(session));
  // The account is new, so the two-card round and this one make exactly 2.
  EXPECT_EQ(session.ServerAccount()->play_count, 2) << "the five-card round settled";
}

TEST(GameResults, ALostSettlementAnswerIsRetriedAndCreditedOnce) {
  e2e_test::GameSessionOptions options;
  options.seed = 5;
  GameSession session("results-lost", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const nlohmann::json catalogue = e2e_test::Catalogue();
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  ASSERT_TRUE(EnterRoom(session, tile));
  ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Card Button[0]"));
  ASSERT_TRUE(PlayToResults(session).results);
  auto round = game::Statics::UserRoundData;

  const auto before = session.ServerAccount();
  // Must be armed before the tap that sends the request. The answer is what gets lost, so the
  // server has done its part while the client cannot know it.
  session.LoseNextAnswer("/play/endRound");
  ASSERT_TRUE(TapWhenReady(session, GoOn(driver)));
  ASSERT_TRUE(session.WaitFor("GameView/Confirm/Popup", 5)) << "no way on after the lost answer";
  EXPECT_TRUE(HasText(driver, "GameView/Confirm", "Connection Error"));
  session.Advance(0.5f);  // the popup grows in
  // The client marks the round claimed only after an answer arrives, which leaves it free to send
  // the settlement again.
  EXPECT_FALSE(round->claimed);
  EXPECT_EQ(session.ServerAccount()->play_count, before->play_count + 1) << "the server had settled it";

  ASSERT_TRUE(TapWhenReady(session, "GameView/Confirm/Popup/OK Button", 3));  // RETRY
  ASSERT_TRUE(FollowToRoom(session));
  const auto after = session.ServerAccount();
  EXPECT_TRUE(round->claimed);
  // Measured from before the first attempt: a count of 0 becomes 1 with the lost answer and must
  // still be 1 after the retry. The balances below would likewise show a second credit.
  EXPECT_EQ(after->play_count, before->play_count + 1) << "credited once";
  const auto [level_chip, level_coin] = LevelReward(catalogue, before->level, after->level);
  EXPECT_EQ(after->chip, before->chip + round->earned_chip + level_chip);
  EXPECT_EQ(after->coin, before->coin + round->earned_coin + level_coin);
  EXPECT_EQ(game._userData->chip, after->chip);
  EXPECT_EQ(game._userData->play_count, after->play_count);
  EXPECT_EQ(driver.ReadText("ThemeView/TopBar/Chips/Count").value_or(""), game::FormatThousands(after->chip));
}

TEST(GameResults, ASpecialRoomShowsWhatTheServerCredited) {
  e2e_test::GameSessionOptions options;
  options.seed = 6;
  GameSession session("results-special", options);
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const nlohmann::json catalogue = e2e_test::Catalogue();
  // Tile 0 is the special room, where a bet and a play button take the place of the card buttons.
  ASSERT_TRUE(EnterRoom(session, 0));
  const std::string table = "ThemeView/Base/Card Table";
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(driver.Tap(table + "/Bet/Next Button"));  // bet 3
  session.Advance(0.5f);
  ASSERT_TRUE(driver.Tap(table + "/Play Button"));
  ASSERT_TRUE(session.WaitFor("ThemeView/CountDown", 10));
  ASSERT_TRUE(PlayToResults(session).results);
  auto round = game::Statics::UserRoundData;
  // used_chip is the stake over all cards: 12 chips on 4 cards is a bet of 3.
  const int64_t bet = round->used_chip / game._card;
  ASSERT_EQ(bet, 3);

  const auto before = session.ServerAccount();
  ASSERT_TRUE(TapWhenReady(session, GoOn(driver)));
  // Waits only for the claim, not for the room, because the popup's chip count is still to be
  // read.
  ASSERT_TRUE(session.RunUntil([&] { return round->claimed; }, 10));
  const auto after = session.ServerAccount();
  const auto rates = catalogue["special_room"]["bet_rates"].get<std::vector<int64_t>>();
  const size_t bingos = round->bingo_rank.size();
  // Rates are indexed by the number of bingos less one, and counts beyond the table use its last
  // entry: with 5 rates, 7 bingos take index 4. Zero bingos are handled apart, since the unsigned
  // subtraction would wrap around.
  const int64_t stake_payout = bingos > 0 ? bet * rates[std::min<size_t>(bingos, rates.size()) - 1] : 0;
  const int64_t min_bet = catalogue["special_room"]["min_bet"];
  // The minimum bet for each card is already out of the balance in `before`, so settlement takes
  // only the rest. A bet of 3 on 4 cards with a minimum of 1 leaves 12 - 4 = 8 due.
  const int64_t stake_due = round->used_chip - min_bet * game._card;
  const auto [level_chip, level_coin] = LevelReward(catalogue, before->level, after->level);
  EXPECT_EQ(after->chip, before->chip - stake_due + round->earned_chip + stake_payout + level_chip);
  // The popup ends on the credited winnings, not the smaller count.
  EXPECT_EQ(game.result_chip->Target(), round->earned_chip + stake_payout);
  ASSERT_TRUE(FollowToRoom(session));
  EXPECT_EQ(driver.ReadText("ThemeView/TopBar/Chips/Count").value_or(""), game::FormatThousands(after->chip));
  (void)level_coin;
}

}  // namespace
