/*
 * Tests the simulated opponents at two levels: Player alone, with scripted draws and its bingo ids
 * collected in a vector, and the opponents as Game seats them, queues their bingos and posts them
 * on the winners board. In the second group ids wait in Game::_playersQueueCalledBingo,
 * AddPlayerBoard turns the front one into a row, and Statics::RoundData carries the two counts
 * that the checks read. SetPlayers has to come first in each of those tests, because it creates
 * that record.
 */
#include "game/round/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/game_test_fixture.h"
#include "game/round/statics.h"
#include "platform/paths.h"

namespace game {
namespace {

TEST(PlayerRulesTest, TableBingosAreThreeTenthsOfTheCardsRoundedUpInSinglePrecision) {
  // 13 cards give 3.9 and 188 give 56.4, plain round-ups. For 50, 100 and 180 the exact products
  // are 15, 30 and 54, yet one more is expected because 0.3 in single precision lies slightly
  // above 0.3; at 150 the product rounds back to exactly 45.
  const std::pair<int32_t, int32_t> cases[] = {{13, 4}, {50, 16}, {100, 31}, {150, 45}, {180, 55}, {188, 57}};
  for (auto [cards, bingos] : cases) EXPECT_EQ(Player::TableBingos(cards), bingos) << cards;
}

TEST(PlayerRulesTest, OrdinalStrings) {
  // The numbers 11 to 13 take "th" in spite of their last digit, also after a hundred (112, 113),
  // while 101 returns to "st". Zero and negative numbers stay without a suffix.
  const std::pair<int32_t, const char*> cases[] = {
      {-2, "-2"},   {0, "0"},     {1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},    {11, "11th"},
      {12, "12th"}, {13, "13th"}, {22, "22nd"}, {101, "101st"}, {112, "112th"}, {113, "113th"}};
  for (auto [num, text] : cases) EXPECT_EQ(Game::ToOrdinalString(num), text);
}

// With no scripted draws every pick is the low end: column k holds 15k + 1 .. 15k + 5 bottom up.
struct OpponentTest : ::testing::Test {
  // Declared before `scoped`, which is built on it. The tests assign a new script to this same
  // object, so the draws change without installing a generator again.
  testing::ScriptedRandom random{{}};
  platform::ScopedRandom scoped{random};
  std::vector<int32_t> calls;
  Player Make(int32_t cards, std::vector<Game::POWERUP> powerups = {}) {
    // Index 7 makes each bingo arrive as id 8. The free position 12 is 2 * 5 + 2, column 2 and row
    // 2, the centre of the 5 by 5 card.
    return Player(7, 5, 5, cards, {12}, powerups, [this](int32_t id) { calls.push_back(id); });
  }
};

TEST_F(OpponentTest, ARowThatLosesItsDrawIsCalledAtTheCardsNextDaub) {
  Player player = Make(1);
  EXPECT_EQ(player.Cards()[0].status[2][2], 1);  // the centre starts daubed
  random = testing::ScriptedRandom({99});        // the first complete row hesitates
  // Row 0 holds the lowest number of each column, so the fifth call completes it and meets the
  // scripted 99.
  for (int32_t n : {1, 16, 31, 46, 61}) player.Daub(n);
  EXPECT_TRUE(calls.empty());
  player.Daub(2);  // the next daub draws again
  EXPECT_EQ(calls, std::vector<int32_t>{8});
  EXPECT_TRUE(player.Cards()[0].isBingo);
  for (int32_t n = 1; n <= 75; ++n) player.Daub(n);
  EXPECT_EQ(calls.size(), 1u);  // one bingo a card
}

TEST_F(OpponentTest, AColumnAndTheCornersCallWithoutHesitating) {
  Player column = Make(1);
  Player corners = Make(1);
  // Installed after both cards are dealt, so dealing uses up none of it. A 99 makes a line hold
  // back wherever that draw is made, so two immediate calls show that columns and corners do not
  // depend on it.
  random = testing::ScriptedRandom({99, 99, 99, 99, 99, 99, 99, 99, 99, 99});
  // 16 to 20 are the whole of column 1; 1, 5, 61 and 65 are the ends of columns 0 and 4, the four
  // corners.
  for (int32_t n : {16, 17, 18, 19, 20}) column.Daub(n);
  for (int32_t n : {1, 5, 61, 65}) corners.Daub(n);
  EXPECT_EQ(calls, (std::vector<int32_t>{8, 8}));
}

TEST_F(OpponentTest, AFullGaugeFiresOnePowerUpAndDaubsNothingWithoutOne) {
  Player player = Make(3, {Game::POWERUP::TRIPLE_DAUB});
  player.Daub(1);  // the three identical cards raise the gauge to 3
  EXPECT_EQ(player.PowerupGage(), 0);
  EXPECT_TRUE(player.Powerups().empty());
  for (const auto& card : player.Cards()) {
    int32_t daubed = 0;
    for (const auto& column : card.status) daubed += std::accumulate(column.begin(), column.end(), 0);
    EXPECT_EQ(daubed, 1 + 1 + 3);  // centre, the call, the power-up
  }
  // 16 is on all three identical cards, so the gauge climbs from 0 to 3 again.
  player.Daub(16);
  EXPECT_EQ(player.PowerupGage(), 3);  // nothing left to fire: the gauge keeps its value
}

// A game with one theme whose base payout is 1000 coins and 250 chips. The board's expected coins
// follow from it: 5000, 3000, 1500 and 1000 for the first four places and 500 for an unranked
// claim.
class PlayersTest : public testing::UnansweredStartFixture {
 protected:
  void SetUp() override {
    UnansweredStartFixture::SetUp();
    _game->_themeData = std::make_shared<std::vector<protocol::ThemeData>>(1);
    (*_game->_themeData)[0].payout_coin = 1000;
    (*_game->_themeData)[0].payout_chip = 250;
    Statics::ThemeData = _game->_themeData;
    _game->_theme = 0;
    _game->InitGameView();
    _game->gameView->SetActive(true);  // as during a round
  }
  void TearDown() override {
    // The static record outlives the fixture; dropping it keeps this test's counts out of the next
    // one.
    Statics::RoundData.reset();
    UnansweredStartFixture::TearDown();
  }
  engine::Node& Row(int32_t i) { return _game->playerPanel->GetChild(i); }
  std::vector<std::string> RowTexts(int32_t i) { return Texts(Row(i)); }
  // Compares whole texts, so "500" is not found in a row that shows "5000".
  bool Has(int32_t i, const std::string& text) {
    auto texts = RowTexts(i);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Needs the record that SetPlayers creates.
  int32_t Posted() const { return Statics::RoundData->CountBingosCalled; }
};

TEST_F(PlayersTest, SeatingIsBoundedAndRepeatsUnderOneSeed) {
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    _random.Seed(seed);
    _game->SetPlayers();
    int32_t cards = 0;
    for (const auto& player : _game->_players) {
      EXPECT_GE(player->Index(), 1);
      EXPECT_LE(player->Index(), 430);
      ASSERT_EQ(player->Powerups().size(), 10u);
      for (auto kind : player->Powerups()) EXPECT_GT(Player::POWERUP_WEIGHTS[static_cast<int>(kind)], 0);
      cards += static_cast<int32_t>(player->Cards().size());
    }
    EXPECT_GE(_game->_players.size(), 12u);
    EXPECT_LE(_game->_players.size(), 44u);
    EXPECT_LE(cards, 188);
    // The total may pass 180 only through the last opponent's cards, at most 8, which is where the
    // bound of 188 comes from. Without that opponent the table must be at 180 or below.
    EXPECT_TRUE(cards <= 180 || cards - static_cast<int32_t>(_game->_players.back()->Cards().size()) <= 180);
    EXPECT_EQ(Statics::RoundData->CountBingosLeft, Player::TableBingos(cards));
    EXPECT_EQ(_game->totalCards->GetString(), std::to_string(cards));
    EXPECT_EQ(_game->totalPlayers->GetString(), std::to_string(_game->_players.size()));
  }
  // Reseeds before each deal, so both calls start from the same generator state and must list the
  // same numbers in the same order.
  auto deal = [&] {
    _random.Seed(77);
    _game->SetPlayers();
    std::vector<int32_t> seen;
    for (const auto& player : _game->_players)
      for (const auto& card : player->Cards())
        for (const auto& column : card.number) seen.insert(seen.end(), column.begin(), column.end());
    return seen;
  };
  EXPECT_EQ(deal(), deal());
  EXPECT_EQ(_game->playerPanel->ChildCount(), 3u);  // the three empty places, rebuilt once per deal
}

TEST_F(PlayersTest, EveryOpponentCardCallsOnceOverAWholeRound) {
  _game->SetPlayers();
  size_t cards = 0;
  for (const auto& player : _game->_players) cards += player->Cards().size();
  // Calling 1 to 75 fills every card, so by the end each has called once and the queue is as long
  // as the card count.
  std::vector<int32_t> balls(75);
  std::iota(balls.begin(), balls.end(), 1);
  for (int32_t n : balls)
    for (const auto& player : _game->_players) player->Daub(n);
  EXPECT_EQ(_game->_playersQueueCalledBingo.size(), cards);
  std::set<int32_t> ids(_game->_playersQueueCalledBingo.begin(), _game->_playersQueueCalledBingo.end());
  // In this queue 0 means the player; opponents enter as their index + 1.
  EXPECT_EQ(ids.count(0), 0u);
}

TEST_F(PlayersTest, TheBoardRanksPlacesWithTheirPayoutsAndThePlayersRow) {
  _game->SetPlayers();
  // Eight bingos leave 1 after seven postings: three from the first queue and four from the
  // second.
  Statics::RoundData->CountBingosLeft = 8;
  _game->_playersQueueCalledBingo = {5, 9};
  _game->OnPlayerBingo(0);  // ahead of the waiting opponents
  EXPECT_EQ(_game->_playersQueueCalledBingo, (std::vector<int32_t>{0, 5, 9}));
  for (int k = 0; k < 3; ++k) _game->AddPlayerBoard();
  _game->_playersQueueCalledBingo = {1, 2, 3, 4};
  for (int k = 0; k < 4; ++k) _game->AddPlayerBoard();
  _game->AddPlayerBoard();  // an empty queue posts nothing
  EXPECT_EQ(Posted(), 7);
  EXPECT_EQ(Statics::RoundData->CountBingosLeft, 1);

  EXPECT_TRUE(Has(0, "1st") && Has(0, "5000") && Has(0, "250") && Has(0, "YOU"));
  EXPECT_EQ(Row(0).GetComponent<engine::Image>()->GetColor(), engine::Color(1, 0, 0, 0.5f));
  for (const char* part : {"Profile", "Order", "YOU"}) {  // the row's content sits on its row
    engine::Node* node = Row(0).Find(part);
    ASSERT_NE(node, nullptr) << part;
    EXPECT_TRUE(Row(0).ContainsWorldPoint(node->GetWorldPosition())) << part;
  }
  EXPECT_TRUE(Has(1, "2nd") && Has(1, "3000") && !Has(1, "YOU"));
  EXPECT_TRUE(Has(2, "3rd") && Has(2, "1500"));
  EXPECT_TRUE(Has(3, "4th") && Has(3, "1000"));
  EXPECT_EQ(Row(3).GetName(), "PlayerPanel3");
  EXPECT_EQ(Row(3).GetComponent<engine::Image>()->GetColor(), engine::Color(0, 0, 0, 0.2f));
  EXPECT_EQ(_game->bingoLeft->GetString(), "1");
  EXPECT_EQ(_game->bingoLeft->GetColor(), engine::Color(1, 0, 0));
  EXPECT_EQ(_game->playerPanel->GetAnchoredPosition(), (engine::Vec2{0, 60 * 6 - 350}));  // 7th place scrolls

  // The table is out: the player's claim is posted at once, unranked, at half the base payout.
  _game->_playersQueueCalledBingo = {6};
  Statics::RoundData->CountBingosLeft = 0;
  _game->OnPlayerBingo(0);
  EXPECT_EQ(Posted(), 8);
  EXPECT_EQ(_game->_playersQueueCalledBingo, std::vector<int32_t>{6});
  EXPECT_TRUE(Has(7, "-") && Has(7, "500") && Has(7, "YOU"));
  EXPECT_EQ(_game->bingoLeft->GetString(), "0");
}

TEST_F(PlayersTest, ThePlayersRowShowsTheCachedPictureOfAPlainIdOnly) {
  namespace fs = std::filesystem;
  const fs::path picture = fs::path(CORVELLA_BINARY_DIR) / "assets" / "server" / "news_coins.png";
  ASSERT_TRUE(fs::exists(picture));
  const fs::path cache = platform::CacheDirectory() / "profilepicture";
  fs::create_directories(cache);
  // copy_file without options throws when the target exists, so the test needs a cache that does
  // not hold these files yet.
  fs::copy_file(picture, cache / "1001");
  fs::copy_file(picture, platform::CacheDirectory() / "1001");  // where "../1001" would lead
  _game->SetPlayers();
  // Posts one bingo of the player under the given id and returns the picture of the newest row,
  // whose index is the posted count minus 1. The account is replaced each time, so nothing carries
  // over between ids.
  auto avatar = [&](const char* id) {
    _game->_userData.emplace();
    _game->_userData->facebook_id = id;
    _game->_playersQueueCalledBingo = {0};
    _game->AddPlayerBoard();
    return Row(Posted() - 1).Find("Profile")->GetComponent<engine::Image>()->GetSprite();
  };
  auto cached = avatar("1001");
  ASSERT_NE(cached, nullptr);
  EXPECT_NE(cached->texture, nullptr);
  EXPECT_EQ(avatar("../1001"), nullptr);  // the plain "profile" sprite (none loaded here)
  EXPECT_EQ(avatar("1002"), nullptr);     // not cached
}

TEST_F(PlayersTest, TheQueueRoutinePostsOneBingoAtATimeAndEndsWithTheRound) {
  _game->SetPlayers();
  // Set before the routine starts, because the routine ends once the round is no longer playing.
  Game::isPlaying = true;
  _game->UpdatePlayerBoard();
  Step();
  EXPECT_EQ(Posted(), 0);
  _game->_playersQueueCalledBingo = {3, 4};
  Step();
  EXPECT_EQ(Posted(), 1);
  StepFrames(29);  // 0.5 s: the next one still waits
  EXPECT_EQ(Posted(), 1);
  // 29 + 61 frames put this check 1.5 s after the first posting.
  StepFrames(61);
  EXPECT_EQ(Posted(), 2);
  engine::Node* board = _game->gameView->Find("Theme Base/PlayerBoard");
  ASSERT_NE(board, nullptr);
  EXPECT_NEAR(board->GetLocalPosition().x, _game->BoardShownPosition().x, 0.5f);  // the first bingo shows it

  Game::isPlaying = false;
  _game->_playersQueueCalledBingo = {5};
  StepFrames(120);
  EXPECT_EQ(Posted(), 2);  // the round stopped: nothing more is posted
  Game::isPlaying = true;
  StepFrames(120);
  EXPECT_EQ(Posted(), 2);  // the old round's routine has ended
}

}  // namespace
}  // namespace game
