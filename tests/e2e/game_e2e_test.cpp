// The game played end to end: the real client in process (virtual clock, curl transport, seeded
// generator) against corvella-server on loopback, through the driver, with the auto-daub helper in
// the rounds. Expectations come from the server's catalogue file and its database, not from the
// client's own copy.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "auto_daub.h"
#include "engine/audio/audio_source.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "game/round/card.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game/ui/labeled_image.h"
#include "game/ui/paging.h"
#include "game/ui/paging_vertical.h"
#include "game/ui/value_format.h"
#include "game_session.h"
#include "platform/testing/temp_folder.h"
#include "protocol/requests.h"

namespace {

using e2e_test::Catalogue;
using e2e_test::FirstNormalRoom;
using e2e_test::GameSession;
using e2e_test::OpenTile;
using e2e_test::TileOrder;
using e2e_test::TILES;

std::string SpriteName(const engine::Node& node) {
  auto* image = node.GetComponent<engine::Image>();
  return image && image->GetSprite() ? image->GetSprite()->name : "";
}

std::string Text(engine::Driver& driver, const std::string& path) {
  std::string error;
  return driver.ReadText(path, &error).value_or("(" + error + ")");
}

TEST(GameEndToEnd, ANewGuestSeesTheLobby) {
  GameSession session("lobby");
  ASSERT_TRUE(session.LoginAsGuest()) << "no lobby";
  engine::Driver& driver = session.Drive();
  auto account = session.ServerAccount();
  ASSERT_TRUE(account);
  const nlohmann::json catalogue = Catalogue();

  // The top bar shows the server's account.
  session.Advance(1);  // counters settle
  EXPECT_EQ(Text(driver, "MainView/TopBar/Chips/Count"), game::FormatThousands(account->chip));
  EXPECT_EQ(Text(driver, "MainView/TopBar/Coins/Count"), game::FormatThousands(account->coin));
  int powerups = 0;
  for (int count : catalogue["new_account"]["powerups"]) powerups += count;
  EXPECT_EQ(Text(driver, "MainView/TopBar/Powerups/Count"), game::FormatThousands(powerups));
  EXPECT_EQ(Text(driver, "MainView/TopBar/Profile/Level/Level Text"), std::to_string(account->level));

  // One tile per theme in catalogue order, specials first, then the "coming soon" tile.
  engine::Node* content = driver.Find(TILES);
  ASSERT_NE(content, nullptr);
  const auto themes = TileOrder(catalogue);
  ASSERT_EQ(content->ChildCount(), themes.size() + 1);
  for (size_t i = 0; i < themes.size(); ++i) {
    const auto& theme = themes[i];
    const std::string name = theme["theme_name"];
    SCOPED_TRACE(name);
    engine::Node& tile = content->GetChild(i);
    EXPECT_EQ(SpriteName(tile), "Images/Themes/main_" + name);
    const bool open = theme["type"] == 1 || account->level >= theme["open_level"].get<int>();
    const std::string path = TILES + "/Theme Button[" + std::to_string(i) + "]";
    EXPECT_EQ(tile.GetComponent<engine::Button>()->IsInteractable(), open);
    if (open) {
      EXPECT_FALSE(driver.Find(path + "/Lock"));
      // Normal rooms carry their puzzle gauge: pieces collected over the board's cells.
      EXPECT_EQ(driver.Find(path + "/Puzzle") != nullptr, theme["type"] == 0);
    } else {
      EXPECT_EQ(Text(driver, path + "/Lock/Unlock Info"),
                "LEVEL " + std::to_string(theme["open_level"].get<int>()));
      EXPECT_FALSE(driver.Find(path + "/Puzzle"));
    }
  }
  EXPECT_EQ(Text(driver, TILES + "/Theme Button[" + std::to_string(themes.size()) + "]/Coming Soon"),
            "COMMING\nSOON<i>!</i>");
  auto gauge = driver.Describe(TILES + "/Theme Button[2]/Puzzle/Gage BG/Gage");
  EXPECT_EQ(gauge["found"], true) << gauge.dump();

  // A new guest's first bonus is due: its popup covers the lobby until it is collected.
  ASSERT_TRUE(session.WaitFor("MainView/Daily Bonus/Popup/Collect Button", 5));
  session.Advance(0.5f);  // scaled in
  ASSERT_TRUE(driver.Tap("MainView/Daily Bonus/Popup/Collect Button"));
  ASSERT_TRUE(session.RunUntil([&] { return !driver.Find("MainView/Daily Bonus"); }, 5));

  // The arrows page through the tiles, and back.
  game::Paging& paging = *session.GetGame().themePaging;
  const int first = paging.CurrentPage();
  const float x0 = content->GetLocalPosition().x;
  ASSERT_TRUE(driver.Tap("MainView/Main Base/Next Button"));
  session.Advance(1);
  EXPECT_EQ(paging.CurrentPage(), first + 1);
  EXPECT_LT(content->GetLocalPosition().x, x0);
  ASSERT_TRUE(driver.Tap("MainView/Main Base/Prev Button"));
  session.Advance(1);
  EXPECT_EQ(paging.CurrentPage(), first);
}

TEST(GameEndToEnd, ANormalRoomOffersFourCardCountsAndLocksTheRest) {
  GameSession session("normal-room");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  const nlohmann::json catalogue = Catalogue();
  const auto themes = TileOrder(catalogue);
  size_t meadow = 0;
  while (meadow < themes.size() && themes[meadow]["type"] != 0) ++meadow;
  ASSERT_LT(meadow, themes.size());
  const auto& theme = themes[meadow];
  auto tap = OpenTile(session, meadow);
  ASSERT_TRUE(tap) << tap.message;
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);

  engine::Node* table = driver.Find("ThemeView/Base/Card Table");
  ASSERT_NE(table, nullptr) << driver.Describe("ThemeView/Base").dump();
  std::vector<engine::Node*> playable, locked;
  for (size_t i = 0; i < table->ChildCount(); ++i) {
    engine::Node& child = table->GetChild(i);
    if (child.GetName() == "Card Button") playable.push_back(&child);
    if (child.GetName() == "Icon Cards") locked.push_back(&child);
  }
  ASSERT_EQ(playable.size(), 4u);
  ASSERT_EQ(locked.size(), 4u);
  const int cost = theme["cost"];
  for (size_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(SpriteName(*playable[n - 1]), "card_" + std::to_string(n));
    EXPECT_TRUE(driver.Reachable(*playable[n - 1]));
    auto* label = playable[n - 1]->GetChild(playable[n - 1]->ChildCount() - 1).GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetString(), std::to_string(n * cost));
  }
  // Locked counts name their unlock level from the catalogue's list.
  std::vector<std::string> levels;
  std::string list = theme["unlock_level"];
  for (size_t start = 0, comma; start <= list.size(); start = comma + 1) {
    comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    levels.push_back(list.substr(start, comma - start));
  }
  ASSERT_EQ(levels.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(SpriteName(*locked[k]), "card_" + std::to_string(k + 5));
    EXPECT_EQ(Text(driver, "ThemeView/Base/Card Table/Icon Cards[" + std::to_string(k) + "]/Unlock Info"),
              "Unlock at\nLv. <size=32>" + levels[k] + "</size>");
  }
}

// The stamp positions on the patterns popup's miniature card.
std::vector<std::pair<float, float>> Stamps(engine::Driver& driver) {
  std::vector<std::pair<float, float>> at;
  if (engine::Node* card = driver.Find("ThemeView/Patterns/Popup/Pattern"))
    for (size_t i = 0; i < card->ChildCount(); ++i)
      at.emplace_back(card->GetChild(i).GetLocalPosition().x, card->GetChild(i).GetLocalPosition().y);
  return at;
}

TEST(GameEndToEnd, ANormalRoomShowsTheRulesAndThePatternsWithItsPayouts) {
  GameSession session("rules");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  const auto themes = TileOrder(Catalogue());
  size_t normal = 0;
  while (themes[normal]["type"] != 0) ++normal;
  const auto& theme = themes[normal];
  ASSERT_TRUE(OpenTile(session, normal));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);

  ASSERT_TRUE(driver.Tap("ThemeView/Base/Theme Info"));
  ASSERT_TRUE(session.WaitFor("ThemeView/Rules/Popup", 2));
  session.Advance(0.5f);
  EXPECT_EQ(Text(driver, "ThemeView/Rules/Popup/Title Plate/Title"), "RULES");
  EXPECT_EQ(Text(driver, "ThemeView/Rules/Popup/Inner Box[0]"),
            "Daub a winning pattern to call BINGO<i>!</i>");
  ASSERT_TRUE(driver.Tap("ThemeView/Rules/Popup/Close"));
  session.Advance(1);
  EXPECT_FALSE(driver.Find("ThemeView/Rules"));

  const size_t routines = session.GetScene().Routines().Count();
  ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Pattern Button"));
  ASSERT_TRUE(session.WaitFor("ThemeView/Patterns/Popup", 2));
  session.Advance(0.5f);
  EXPECT_EQ(Text(driver, "ThemeView/Patterns/Popup/Inner Box"), "BINGO PAYOUTS");
  engine::Node* box = driver.Find("ThemeView/Patterns/Popup/Inner Box");
  ASSERT_NE(box, nullptr);
  std::vector<std::string> texts;
  for (size_t i = 0; i < box->ChildCount(); ++i)
    if (auto* text = box->GetChild(i).GetComponent<engine::Text>()) texts.push_back(text->GetString());
  const int64_t chip = theme["payout_chip"], coin = theme["payout_coin"];
  EXPECT_NE(std::find(texts.begin(), texts.end(), game::FormatThousands(chip)), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      game::FormatThousands(coin) + " - " + game::FormatThousands(4 * coin)),
            texts.end());

  // The animation cycles through the patterns: a row of five first, then others, one a second.
  std::vector<std::vector<std::pair<float, float>>> seen{Stamps(driver)};
  for (int k = 0; k < 3; ++k) {
    session.Advance(1);
    seen.push_back(Stamps(driver));
  }
  EXPECT_EQ(seen[0].size(), 5u);
  for (size_t k = 1; k < seen.size(); ++k) EXPECT_NE(seen[k], seen[k - 1]) << "no change after " << k << " s";
  EXPECT_GT(session.GetScene().Routines().Count(), routines);

  ASSERT_TRUE(driver.Tap("ThemeView/Patterns/Popup/Close"));
  session.Advance(3);
  EXPECT_FALSE(driver.Find("ThemeView/Patterns"));
  EXPECT_EQ(session.GetScene().Routines().Count(), routines) << "the pattern routine outlived its popup";
  EXPECT_TRUE(driver.Find("ThemeView/Base/Card Table")) << "the room stays";
}

// A server whose new accounts start with three power-ups: the room warns before a round.
TEST(GameEndToEnd, FewerThanFourPowerupsShowTheShortagePopup) {
  platform::testing::TempFolder folder("e2e-shortage-catalogue");
  nlohmann::json catalogue = Catalogue();
  catalogue["new_account"]["powerups"] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  std::ofstream(folder / "catalogue.json") << catalogue.dump();
  e2e_test::GameSessionOptions options;
  options.server_args = {"--catalogue-path", (folder / "catalogue.json").string()};
  GameSession session("shortage", options);
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  const auto themes = TileOrder(catalogue);
  size_t normal = 0;
  while (themes[normal]["type"] != 0) ++normal;
  ASSERT_TRUE(OpenTile(session, normal));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  EXPECT_EQ(Text(driver, "ThemeView/TopBar/Powerups/Count"), "3");

  auto card = driver.Tap("ThemeView/Base/Card Table/Card Button[0]");
  ASSERT_TRUE(card) << card.message;
  auto popup = session.WaitFor("ThemeView/PowerupShortage/Popup", 2);
  ASSERT_TRUE(popup) << popup.message;
  session.Advance(0.5f);  // grown in
  EXPECT_EQ(Text(driver, "ThemeView/PowerupShortage/Popup/Title Plate/Title"), "POWER-UP SHORTAGE<i>!</i>");
  EXPECT_TRUE(driver.Describe("ThemeView/PowerupShortage/Popup/Buy Button")["tappable"]);
  ASSERT_TRUE(driver.Tap("ThemeView/PowerupShortage/Popup/Continue Button"));
  session.Advance(1);
  EXPECT_FALSE(driver.Find("ThemeView/PowerupShortage"));
}

bool Active(engine::Driver& driver, const std::string& path) {
  engine::Node* node = driver.Find(path);
  return node && node->IsActiveInHierarchy();
}

// What a round looked like, frame by frame, from the first countdown figure to the room again.
struct RoundRecord {
  std::vector<std::string> countdown;  // distinct timer texts, in order
  std::vector<std::string> signs;      // distinct texts of the start sign, in order
  std::string over_sign;               // the round-over sign
  std::vector<double> ball_times;      // virtual time of each ball call
  std::vector<int32_t> balls;          // the numbers, in call order
  int unlit_board_numbers = 0;         // called numbers whose board entry did not light
  int silent_calls = 0;                // calls whose spoken clip was not put on the caller
  size_t winners_rows = 0;             // rows on the winners board at the end of play
  bool player_row = false;             // one of them is the player's ("YOU")
  size_t opponent_claims = 0;          // bingos posted by opponents
  bool back_in_room = false;
  std::string results_pressed;  // the results popup's button that led on
  int daub_taps = 0, daub_offscreen = 0;
  std::string daub_error;
};

// Plays from the PLAY tap (already done) through the results to the room, with the auto-daub
// helper on.
RoundRecord PlayRound(GameSession& session, float limit = 600) {
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  RoundRecord record;
  auto note = [](std::vector<std::string>& list, std::optional<std::string> text) {
    if (text && !text->empty() && (list.empty() || list.back() != *text)) list.push_back(*text);
  };
  e2e_test::AutoDaub daub(game, driver);
  session.SetAutoDaub(&daub);
  bool started = false;
  size_t seen_balls = 0;
  record.back_in_room = session.RunUntil(
      [&] {
        note(record.countdown, driver.ReadText("ThemeView/CountDown/Black Banner/Timer"));
        note(record.signs, driver.ReadText("GameView/StartSign/Signal"));
        if (auto over = driver.ReadText("GameView/RoundOver/Signal")) record.over_sign = *over;
        if (game::Game::isPlaying) started = true;
        const auto& called =
            game::Statics::RoundData ? game::Statics::RoundData->numbersCalled : std::vector<int32_t>{};
        for (; started && seen_balls < called.size(); ++seen_balls) {
          const int32_t n = called[seen_balls];
          record.balls.push_back(n);
          record.ball_times.push_back(session.GetScene().Time().time);
          auto& entry = game.numbers_board[n - 1];
          if (!entry || entry->Label()->GetColor() != engine::Color::White()) ++record.unlit_board_numbers;
          if (!game.callingSource || !game.callingSource->GetClip() ||
              game.callingSource->GetClip() != game.callingSound[n])
            ++record.silent_calls;
        }
        if (started && game.playerPanel) {
          record.winners_rows = game.playerPanel->ChildCount();
          record.player_row = false;
          for (size_t i = 0; i < game.playerPanel->ChildCount(); ++i)
            if (game.playerPanel->GetChild(i).Find("YOU")) record.player_row = true;
        }
        // The results: SKIP (no key spent) or CONTINUE once grown in; the settlement leads back.
        for (const char* button : {"Skip Button", "Continue Button"}) {
          const std::string path = std::string("GameView/Results/Popup/Buttons/") + button;
          engine::Node* node = driver.Find(path);
          auto* press = node ? node->GetComponent<engine::Button>() : nullptr;
          if (press && press->IsInteractable() && node->GetScale().x > 0.99f && driver.Tap(path)) {
            record.results_pressed = button;
            break;
          }
        }
        return started && !game::Game::isPlaying && Active(driver, "ThemeView") &&
               !Active(driver, "GameView");
      },
      limit);
  session.SetAutoDaub(nullptr);
  record.daub_taps = daub.taps;
  record.daub_offscreen = daub.offscreen;
  record.daub_error = daub.last_error;
  if (game::Statics::RoundData) {
    const auto posted = static_cast<size_t>(game::Statics::RoundData->CountBingosCalled);
    const size_t mine = game::Statics::UserRoundData ? game::Statics::UserRoundData->bingo_rank.size() : 0;
    record.opponent_claims = posted > mine ? posted - mine : 0;
  }
  return record;
}

TEST(GameEndToEnd, AFourCardRoundIsPaidCalledDaubedAndEndsBackInTheRoom) {
  // The table's bingos usually run out within some twenty balls; with this seed the auto-daub player
  // completes a line before they do, so the winners board shows the player's row as well.
  e2e_test::GameSessionOptions options;
  options.seed = 2;
  GameSession session("four-cards", options);
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  auto [tile, theme] = FirstNormalRoom();
  ASSERT_TRUE(OpenTile(session, tile));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  const auto before = session.ServerAccount();
  ASSERT_TRUE(before);
  const int64_t stake = 4 * theme["cost"].get<int64_t>();

  auto tap = driver.Tap("ThemeView/Base/Card Table/Card Button[3]");
  ASSERT_TRUE(tap) << tap.message;
  ASSERT_TRUE(session.WaitFor("ThemeView/CountDown", 10)) << "no countdown";
  EXPECT_EQ(session.ServerAccount()->chip, before->chip - stake) << "the server charges four cards";

  RoundRecord round = PlayRound(session);
  ASSERT_TRUE(round.back_in_room) << "the round never came back to the room";

  // The countdown counts whole seconds down to 00:01, from a start between 5 and 11.
  ASSERT_GE(round.countdown.size(), 5u);
  ASSERT_LE(round.countdown.size(), 11u);
  for (size_t k = 0; k < round.countdown.size(); ++k) {
    const size_t left = round.countdown.size() - k;
    EXPECT_EQ(round.countdown[k], std::string("00:") + (left < 10 ? "0" : "") + std::to_string(left));
  }
  ASSERT_EQ(round.signs.size(), 2u);
  EXPECT_NE(round.signs[0].find("READY<i>!</i>"), std::string::npos) << round.signs[0];
  EXPECT_NE(round.signs[1].find("START<i>!</i>"), std::string::npos) << round.signs[1];

  // A ball at once, then one every 6 s, each spoken and lit on the number board.
  ASSERT_GE(round.balls.size(), 5u);
  // (A ball is seen at the end of the frame's daub pass, whose taps take frames of their own.)
  for (size_t k = 1; k < round.ball_times.size(); ++k)
    EXPECT_NEAR(round.ball_times[k] - round.ball_times[0], 6.0 * static_cast<double>(k), 0.25)
        << "ball " << k;
  EXPECT_EQ(round.unlit_board_numbers, 0);
  EXPECT_EQ(round.silent_calls, 0);
  std::vector<int32_t> distinct = round.balls;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "a number was called twice";

  // The opponents claim too; the winners board holds their rows and the player's.
  EXPECT_GT(round.opponent_claims, 0u);
  ASSERT_TRUE(game::Statics::UserRoundData);
  EXPECT_FALSE(game::Statics::UserRoundData->bingo_rank.empty())
      << "the auto-daub player never claimed: " << round.daub_taps << " taps, " << round.daub_offscreen
      << " pressed off screen, " << round.balls.size() << " balls; " << round.daub_error;
  EXPECT_TRUE(round.player_row);
  EXPECT_GE(round.winners_rows, game::Statics::UserRoundData->bingo_rank.size() + 1);
  const bool cleared = game::Statics::UserRoundData->bingo_rank.size() >= 4;
  EXPECT_NE(round.over_sign.find(cleared ? "ROUND CLEARED<i>!</i>" : "ROUND OVER<i>!</i>"), std::string::npos)
      << round.over_sign;

  // Back in the room, settled, with the server's balance.
  EXPECT_FALSE(round.results_pressed.empty());
  session.Advance(1);
  const auto after = session.ServerAccount();
  EXPECT_TRUE(game::Statics::UserRoundData->claimed);
  EXPECT_GE(after->chip, before->chip - stake + game::Statics::UserRoundData->earned_chip);
  EXPECT_EQ(Text(driver, "ThemeView/TopBar/Chips/Count"), game::FormatThousands(after->chip));
  EXPECT_TRUE(game.currentView == game.themeView);
}

// The server's open round of the account: (theme id, cards), or (0, 0) when none is open.
std::pair<int64_t, int64_t> OpenRound(GameSession& session) {
  std::pair<int64_t, int64_t> round{0, 0};
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((session.Dir() / "server.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT theme_id, cards FROM rounds WHERE user_id = ?", -1, &statement,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int64(statement, 1, session.GetGame()._userData->user_id);
      if (sqlite3_step(statement) == SQLITE_ROW)
        round = {sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1)};
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return round;
}

TEST(GameEndToEnd, ASecondRoundLeftThroughTheExitConfirmationIsNotSettled) {
  GameSession session("exit");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  auto [tile, theme] = FirstNormalRoom();
  const int64_t cost = theme["cost"];
  ASSERT_TRUE(OpenTile(session, tile));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  const auto start = session.ServerAccount();
  ASSERT_TRUE(start);

  // A first round, played to its end.
  ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Card Button[0]"));
  ASSERT_TRUE(PlayRound(session).back_in_room);
  session.Advance(1);
  const auto settled = session.ServerAccount();  // the first round is settled
  EXPECT_GE(settled->chip, start->chip - cost);
  EXPECT_EQ(OpenRound(session), std::make_pair(int64_t{0}, int64_t{0}));

  // The second: two cards, left once the balls run.
  ASSERT_TRUE(driver.Tap("ThemeView/Base/Card Table/Card Button[1]"));
  ASSERT_TRUE(session.RunUntil([] { return game::Game::isPlaying; }, 30))
      << "the second round never went live";
  session.Advance(13);  // three balls
  const size_t balls = game::Statics::RoundData->numbersCalled.size();
  EXPECT_GE(balls, 3u);
  ASSERT_TRUE(driver.Tap("GameView/Theme Base/Pause Button"));
  ASSERT_TRUE(session.WaitFor("GameView/Confirm/Popup", 2));
  session.Advance(0.5f);
  EXPECT_EQ(Text(driver, "GameView/Confirm/Popup/Title"), "EXIT NOW?");
  // NO keeps playing; the balls go on.
  ASSERT_TRUE(driver.Tap("GameView/Confirm/Popup/Cancel Button"));
  session.Advance(6.5f);
  EXPECT_TRUE(game::Game::isPlaying);
  EXPECT_GT(game::Statics::RoundData->numbersCalled.size(), balls);
  ASSERT_TRUE(driver.Tap("GameView/Theme Base/Pause Button"));
  ASSERT_TRUE(session.WaitFor("GameView/Confirm/Popup", 2));
  session.Advance(0.5f);
  ASSERT_TRUE(driver.Tap("GameView/Confirm/Popup/OK Button"));
  session.Advance(1);

  EXPECT_FALSE(game::Game::isPlaying);
  EXPECT_TRUE(Active(driver, "ThemeView"));
  EXPECT_FALSE(Active(driver, "GameView"));
  const size_t after_exit = game::Statics::RoundData->numbersCalled.size();
  session.Advance(12);
  EXPECT_EQ(game::Statics::RoundData->numbersCalled.size(), after_exit) << "balls went on behind the room";

  // The server still holds the second round open, charged and unsettled; the room shows its balance.
  const auto now = session.ServerAccount();
  EXPECT_EQ(now->chip, settled->chip - 2 * cost);
  EXPECT_EQ(OpenRound(session), std::make_pair(theme["theme_id"].get<int64_t>(), int64_t{2}));
  EXPECT_EQ(Text(driver, "ThemeView/TopBar/Chips/Count"), game::FormatThousands(now->chip));
  EXPECT_TRUE(game.currentView == game.themeView);
}

TEST(GameEndToEnd, ASpecialRoomChargesCardsTimesTheChosenBet) {
  GameSession session("special");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  const nlohmann::json catalogue = Catalogue();
  const auto themes = TileOrder(catalogue);
  ASSERT_EQ(themes[0]["type"], 1);
  ASSERT_TRUE(OpenTile(session, 0));
  ASSERT_TRUE(session.WaitFor("ThemeView", 5));
  session.Advance(1);
  const std::string table = "ThemeView/Base/Card Table";
  const auto rates = catalogue["special_room"]["bet_rates"].get<std::vector<int>>();
  ASSERT_EQ(rates.size(), 4u);
  auto expect_choice = [&](int bet, int cards) {
    SCOPED_TRACE("bet " + std::to_string(bet) + ", cards " + std::to_string(cards));
    EXPECT_EQ(Text(driver, table + "/Bet/Value"), std::to_string(bet));
    EXPECT_EQ(Text(driver, table + "/Cards/Value"), std::to_string(cards));
    EXPECT_EQ(SpriteName(*driver.Find(table + "/Cards")), "card_" + std::to_string(cards));
    EXPECT_EQ(Text(driver, table + "/Play Button/Cost"), std::to_string(bet * cards));
    for (size_t k = 0; k < rates.size(); ++k)
      EXPECT_EQ(Text(driver, table + "/Box/Reward[" + std::to_string(k) + "]/Value"),
                std::to_string(rates[k] * bet));
  };
  expect_choice(1, 2);
  // The steppers stop at their ends.
  ASSERT_TRUE(driver.Tap(table + "/Bet/Prev Button"));
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(driver.Tap(table + "/Bet/Next Button"));
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(driver.Tap(table + "/Cards/Next Button"));
  ASSERT_TRUE(driver.Tap(table + "/Cards/Prev Button"));
  session.Advance(0.5f);
  const int max_cards = catalogue["special_room"]["max_cards"];
  expect_choice(3, max_cards - 1);

  // The server takes the smallest stake per card now and the rest of the bet at the settlement; the
  // top bar shows the whole stake committed, cards x bet.
  const auto before = session.ServerAccount();
  ASSERT_TRUE(driver.Tap(table + "/Play Button"));
  ASSERT_TRUE(session.WaitFor("ThemeView/CountDown", 10));
  const auto charged = session.ServerAccount();
  const int64_t min_bet = catalogue["special_room"]["min_bet"];
  EXPECT_EQ(charged->chip, before->chip - min_bet * (max_cards - 1));
  EXPECT_EQ(OpenRound(session).second, max_cards - 1);
  session.Advance(0.5f);
  EXPECT_EQ(Text(driver, "ThemeView/TopBar/Chips/Count"),
            game::FormatThousands(before->chip - 3 * (max_cards - 1)));

  // The back key during the countdown leaves for the lobby: the round is given up, nothing goes
  // live behind it.
  ASSERT_TRUE(driver.PressKey(engine::Key::Escape));
  session.Advance(20);
  EXPECT_TRUE(Active(driver, "MainView"));
  EXPECT_FALSE(Active(driver, "GameView"));
  EXPECT_FALSE(game::Game::isPlaying);
  EXPECT_EQ(Text(driver, "MainView/TopBar/Chips/Count"),
            game::FormatThousands(session.ServerAccount()->chip));
}

// The cards whose centre a tap would reach (the page in view), by their 1-based number.
std::vector<int32_t> CardsInView(GameSession& session) {
  std::vector<int32_t> out;
  for (const auto& card : session.GetGame()._cards)
    if (card && session.Drive().Reachable(card->GetCell(2, 2)->GetNode())) out.push_back(card->CardNumber());
  return out;
}

// A server whose new accounts start at level 11 with chips to spare: every card count is open.
TEST(GameEndToEnd, EightCardsPageFourAtATimeOnATallScreenAndTwoOnAWideOne) {
  platform::testing::TempFolder folder("e2e-eight-cards-catalogue");
  nlohmann::json catalogue = Catalogue();
  catalogue["new_account"]["level"] = 11;
  catalogue["new_account"]["chip"] = 1000;
  std::ofstream(folder / "catalogue.json") << catalogue.dump();
  struct Screen {
    const char* name;
    int width, height;
    int per_page;
  };
  const Screen screens[] = {{"tall", 2048, 1536, 4}, {"wide", 2340, 1080, 2}};
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    e2e_test::GameSessionOptions options;
    options.width = screen.width;
    options.height = screen.height;
    options.server_args = {"--catalogue-path", (folder / "catalogue.json").string()};
    GameSession session(std::string("eight-") + screen.name, options);
    ASSERT_TRUE(session.LoginAsGuest());
    engine::Driver& driver = session.Drive();
    game::Game& game = session.GetGame();
    auto [tile, theme] = FirstNormalRoom();
    auto unlocked = session.UnlockCardCounts(theme["theme_id"].get<int32_t>());
    ASSERT_TRUE(unlocked) << unlocked.message;
    auto open = OpenTile(session, tile);
    ASSERT_TRUE(open) << open.message;
    ASSERT_TRUE(session.WaitFor("ThemeView", 5));
    session.Advance(1);
    const auto before = session.ServerAccount();
    auto tap = driver.Tap("ThemeView/Base/Card Table/Card Button[7]");
    ASSERT_TRUE(tap) << tap.message << driver.Describe("ThemeView/Base/Card Table").dump();

    e2e_test::AutoDaub daub(game, driver);
    session.SetAutoDaub(&daub);
    ASSERT_TRUE(session.RunUntil([] { return game::Game::isPlaying; }, 30));
    EXPECT_EQ(session.ServerAccount()->chip, before->chip - 8 * theme["cost"].get<int64_t>());
    ASSERT_EQ(game._cards.size(), 8u);
    auto* pager = game.card_panel->GetComponent<game::PagingVertical>();
    ASSERT_NE(pager, nullptr);
    const int pages = 8 / screen.per_page;
    EXPECT_EQ(pager->Pages(), pages);

    // Page by page with the slide button while the balls go on; each page shows its own cards.
    for (int page = 0; page < pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      std::vector<int32_t> expected;
      for (int k = 1; k <= screen.per_page; ++k) expected.push_back(page * screen.per_page + k);
      EXPECT_EQ(CardsInView(session), expected);
      const size_t balls = game::Statics::RoundData->numbersCalled.size();
      if (page + 1 < pages) {
        auto slide = driver.Tap("GameView/Theme Base/Slide Button");
        ASSERT_TRUE(slide) << slide.message;
      }
      session.Advance(6.5f);
      ASSERT_TRUE(game::Game::isPlaying) << "the round ended before the last page";
      EXPECT_GT(game::Statics::RoundData->numbersCalled.size(), balls) << "no ball while paging";
    }
    EXPECT_GT(daub.taps, 0) << "no cell in view was tapped";
    session.SetAutoDaub(nullptr);
  }
}

}  // namespace
