/*
 * Drives the game client in virtual time and measures each round from both sides. PlayAccount
 * starts a session and enters one room; for each round it reads the server's account, taps a card
 * button, lets the auto-daub player run, answers the result popups and compares the server's
 * changes with the client's figures. One session and one auto-daub player last for all the
 * account's rounds, so several figures of a round are differences between two readings. Failures
 * go into the report and end the account, except an unreadable database, which only drops the
 * server checks.
 */
#include "simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>

#include "auto_daub.h"
#include "engine/scene.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "game/round/user_round_data.h"
#include "game_session.h"

namespace sim {

namespace {

// A path that finds no node counts as inactive, so callers can poll for it.
bool Active(engine::Driver& driver, const std::string& path) {
  engine::Node* node = driver.Find(path);
  return node && node->IsActiveInHierarchy();
}

// The puzzle tiers completed over every normal room.
int32_t Tiers(const game::Game& game) {
  // PlayAccount uses only the difference between two of these sums, before and after a round.
  // Without theme data the sum is 0.
  int32_t sum = 0;
  if (game._themeData)
    for (const auto& theme : *game._themeData)
      if (theme.type == 0) sum += theme.tier;
  return sum;
}

// The popups showing, by the name of their holder, for a report of where a run got stuck.
std::string OpenPopups(engine::Scene& scene) {
  std::string names;
  scene.VisitDrawOrder([&](engine::Node& node) {
    if (node.GetName() == "Popup" && node.IsActiveInHierarchy() && node.GetParent())
      names += (names.empty() ? "" : ", ") + node.GetParent()->GetName();
  });
  return names.empty() ? "none" : names;
}

// The harness reports its own faults as test failures; outside a test they land here.
bool HarnessFailed() {
  // Nothing here resets this result, so after one recorded fault later calls return true as well.
  return testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

}  // namespace

int Simulator::PlayAccount(int account, int rounds, const std::function<void()>& on_round) {
  const std::string who = "account " + std::to_string(account);
  int played = 0;
  // played is captured by reference, so a failure in round 4 still returns the 3 rounds recorded
  // before it.
  auto Fail = [&](const std::string& why) {
    _report.AddFailure(why);
    return played;
  };
  e2e_test::GameSessionOptions session_options;
  // Seed 7 and account 3 give 7003. Account numbers below 1000 keep runs with neighbouring base
  // seeds from sharing a value. The player model gets the same seed below.
  session_options.seed = _options.seed * 1000 + static_cast<uint64_t>(account);
  session_options.server_url = _url;
  session_options.server_database = _database;
  e2e_test::GameSession session("sim", session_options);
  if (HarnessFailed()) return Fail(who + ": the client did not start");
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  auto stopped = [this] { return _stop != 0; };

  if (auto login = session.LoginAsGuest(); !login) return Fail(who + ": " + login.message);
  const auto themes = e2e_test::TileOrder(e2e_test::Catalogue());
  // themes.size() stands for "not found", and the loop stops at the first match. With
  // _options.theme 0 that is the first normal room in tile order. OpenTile gets this index too, so
  // it must come from the ordered list.
  size_t tile = themes.size();
  for (size_t i = 0; i < themes.size() && tile == themes.size(); ++i)
    if (themes[i]["type"] == 0 && (_options.theme == 0 || themes[i]["theme_id"] == _options.theme)) tile = i;
  if (tile == themes.size())
    return Fail(who + ": no normal room with theme id " + std::to_string(_options.theme));
  const auto& theme = themes[tile];
  if (auto open = e2e_test::OpenTile(session, tile); !open) return Fail(who + ": " + open.message);
  if (auto room = session.WaitFor("ThemeView", 5); !room) return Fail(who + ": " + room.message);
  session.Advance(1);

  e2e_test::PlayerModel model;
  model.reaction = _options.reaction;
  model.miss_rate = _options.miss_rate;
  model.use_powerups = _options.use_powerups;
  model.seed = session_options.seed;
  e2e_test::AutoDaub daub(game, driver, model);
  const std::string card_button =
      "ThemeView/Base/Card Table/Card Button[" + std::to_string(_options.cards - 1) + "]";
  const std::string shortage = "ThemeView/PowerupShortage/Popup/Continue Button";
  bool warned_database = false;

  for (int round = 1; round <= rounds && !stopped(); ++round) {
    const std::string where = who + " round " + std::to_string(round);
    if (!game._userData) return Fail(where + ": logged out");
    // Read before the stake is charged, as some checks after the round compare changes and not
    // only totals.
    const auto before = session.ServerAccount();
    if (!before && !warned_database) {
      _report.AddFailure(who + ": the server's database cannot be read; its totals are not checked");
      warned_database = true;
    }
    RoundRow row;
    row.account = account;
    row.round = round;
    row.theme = theme["theme_id"].get<int32_t>();
    row.theme_name = theme["theme_name"].get<std::string>();
    row.cards = _options.cards;
    row.level = game._userData->level;
    const int64_t stake = _options.cards * theme["cost"].get<int64_t>();
    // Running out of chips is an expected end, so it makes a note and not a failure. Four cards at
    // a cost of 50 need 200; a balance of exactly 200 still plays.
    if (game._userData->chip < stake) {
      _report.AddNote(who + " ran out of chips after " + std::to_string(played) + " rounds (" +
                      std::to_string(game._userData->chip) + " left, " + std::to_string(stake) + " a round)");
      return played;
    }

    const int32_t tiers = Tiers(game);
    if (auto tap = driver.Tap(card_button); !tap) return Fail(where + ": " + tap.message);
    session.RunUntil([&] { return game::Game::isPlaying || Active(driver, shortage) || stopped(); }, 30);
    if (Active(driver, shortage)) {
      // Fewer than four power-ups held: the room warns, the player plays on without buying.
      session.Advance(0.5f);
      if (auto tap = driver.Tap(shortage); !tap) return Fail(where + ": " + tap.message);
      session.RunUntil([&] { return game::Game::isPlaying || stopped(); }, 30);
    }
    // Tested before isPlaying, since a stop also ends the waits above and would otherwise be
    // reported as a round that did not start.
    if (stopped()) break;
    if (!game::Game::isPlaying)
      return Fail(where + ": the round did not start (" + driver.Describe("ThemeView").dump().substr(0, 300) +
                  ")");

    const double virtual_start = session.GetScene().Time().time;
    const auto real_start = std::chrono::steady_clock::now();
    // daub counts across the whole account, so these readings are subtracted after the round: 120
    // presses now and 165 later make 45 daubs. Presses on the bingo button are left out.
    const int presses = daub.taps + daub.offscreen - daub.bingo_presses, missed = daub.missed;
    session.SetAutoDaub(&daub);
    // The round, then its results as a player answers them: OPEN CHEST when the keys cover the
    // chests (else SKIP), CONTINUE (which settles), ADD on the puzzle, COLLECT on a level-up, and
    // closing what follows, until the room shows again.
    const std::string results = "GameView/Results/Popup/Buttons/";
    // Scene time of the last successful tap. With a reaction of 0.6, a tap at 100.0 holds back the
    // next one until 100.6.
    double pressed = -1;
    const bool back = session.RunUntil(
        [&] {
          if (stopped()) return true;
          if (game::Game::isPlaying) return false;
          session.SetAutoDaub(nullptr);
          const double now = session.GetScene().Time().time;
          if (now - pressed < _options.reaction) return false;
          const auto& earned = game::Statics::UserRoundData;
          // The test uses the keys the account holds, not those won this round. Three chests with
          // two keys held choose Skip, and so does a round without chests.
          const bool keys = earned && game._userData && earned->earned_chest > 0 &&
                            game._userData->key >= earned->earned_chest;
          // The topmost popups first: the results stay under what follows them.
          for (const std::string& path :
               {std::string("GameView/CompletePuzzle/Popup/Continue Button"),
                std::string("GameView/LevelUp/Popup/Collect Button"),
                std::string("GameView/NewTheme/Popup/Close"), std::string("GameView/UnlockCard/Popup/Close"),
                std::string("GameView/Puzzle/Popup/Add Button"),
                std::string("GameView/Puzzle/Popup/Continue Button"),
                std::string("GameView/Puzzle/Popup/Close"),
                results + (keys ? "Open Chest Button" : "Skip Button"), results + "Continue Button"})
            if (e2e_test::ButtonReady(driver, path)) {
              // A call taps one button at most. A failed tap leaves pressed as it was, so the next
              // call may try again at once.
              if (auto tap = driver.Tap(path); tap) pressed = now;
              return false;
            }
          return Active(driver, "ThemeView") && !Active(driver, "GameView");
        },
        900);
    // Covers a stop or the time limit during play, when the predicate has not detached daub. daub
    // is declared after session and so destroyed first; session must not keep its address.
    session.SetAutoDaub(nullptr);
    if (stopped()) break;  // a round cut short is not counted
    if (!back)
      return Fail(where + ": the round and its results never came back to the room (popups: " +
                  OpenPopups(session.GetScene()) + ")");
    row.virtual_seconds = session.GetScene().Time().time - virtual_start;

    if (const game::UserRoundData* earned = game::Statics::UserRoundData.get()) {
      row.staked = earned->used_chip;
      row.chips_won = earned->earned_chip;
      row.coins_won = earned->earned_coin;
      row.exp_won = earned->earned_exp;
      row.keys = earned->earned_key;
      row.pieces = earned->earned_piece;
      row.chests = earned->earned_chest;
      row.chests_opened = earned->opened_chest;
      row.powerups_used = std::accumulate(earned->used_powerups.begin(), earned->used_powerups.end(), 0);
      row.bingos = static_cast<int>(earned->bingo_rank.size());
    }
    if (game::Statics::RoundData) row.bingos_posted = game::Statics::RoundData->CountBingosCalled;
    row.daubs = daub.taps + daub.offscreen - daub.bingo_presses - presses;
    row.missed = daub.missed - missed;
    row.settled = game::Statics::UserRoundData && game::Statics::UserRoundData->claimed;
    row.tiers = Tiers(game) - tiers;

    session.Advance(1);  // counters settle, late answers land
    // Real time includes the extra step above, while virtual_seconds was read before it.
    row.real_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
    row.level_after = game._userData->level;
    row.exp_after = game._userData->exp;
    row.chip_after = game._userData->chip;
    // chip_after holds the client's figure up to here and keeps it when either server reading is
    // missing.
    if (auto after = session.ServerAccount(); after && before) {
      row.chip_after = after->chip;
      auto check = [&](const char* what, int64_t server, int64_t client) {
        if (server != client)
          _report.AddMismatch({account, round,
                               std::string(what) + ": server " + std::to_string(server) + ", client " +
                                   std::to_string(client)});
      };
      check("chips", after->chip, game._userData->chip);
      check("coins", after->coin, game._userData->coin);
      check("level", after->level, game._userData->level);
      check("exp", after->exp, game._userData->exp);
      check("keys", after->key, game._userData->key);
      // The server charged the round what the client staked and paid what the results counted,
      // where it adds nothing of its own (double payout or exp, level-up and puzzle rewards).
      const game::UserRoundData& earned = *game::Statics::UserRoundData;
      const bool plain = !row.settled || (row.level_after == row.level && row.tiers == 0 &&
                                          earned.used_powerups[7] == 0 && earned.used_powerups[8] == 0);
      if (plain) {
        // With 200 staked and 350 won, a settled round must give before - after = 200 - 350 =
        // -150. An unsettled one must give 200, as the stake was charged and nothing paid.
        check("chips charged and paid", before->chip - after->chip,
              row.staked - (row.settled ? row.chips_won : 0));
        check("coins paid", after->coin - before->coin, row.settled ? row.coins_won : 0);
        check("exp paid", after->exp - before->exp, row.settled ? row.exp_won : 0);
      }
      // Applies to rounds with bonuses as well, so it stands outside the plain test.
      check("rounds settled", after->play_count - before->play_count, row.settled ? 1 : 0);
    }
    // Checked before Add, so a round with a harness fault leaves no row, though mismatches found
    // above stay in the report.
    if (HarnessFailed()) return Fail(where + ": the harness reported a fault (see above)");
    _report.Add(row);
    ++played;
    on_round();
  }
  return played;
}

}  // namespace sim
