// A logged-in game standing in a room, ready to start a round, on the virtual clock with the
// scripted transport and the generated art and sounds: for the round's tests and screenshots.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/core/game_test_fixture.h"

namespace game::testing {

class RoundFlowFixture : public GameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Boots (the server check stays unanswered), installs a small catalogue (0 a special room, 1 a
  // normal room at 2 chips a card) and an account of `chips`, opens the lobby and enters room
  // `theme`.
  Game& InRoom(int32_t theme = 1, int64_t chips = 100);
  // The start answer: the account with `chips`, and a round configuration unless `config` is false.
  static std::string StartAnswer(int64_t chips, bool config = true);
  // Presses for `cards` cards, answers the start with StartAnswer(chips − cost) and runs until the
  // countdown shows.
  void StartRound(int32_t cards);
  // Runs frames until the round is live (balls are called), at most `seconds` of virtual time.
  bool RunUntilPlaying(float seconds = 20);
  // Frames of 1/60 s for `seconds` of virtual time.
  void Run(float seconds);

  // Texts of the balls on the stand, oldest first (their numbers).
  std::vector<std::string> BallNumbers() const;
  // Requests sent to `path`.
  size_t Sent(const std::string& path) const;
  int64_t ChipCounter() const;  // what the top bar's chip counter shows
  bool Shows(const std::string& name) const { return !FindAll(name).empty(); }

  Game* game = nullptr;
};

}  // namespace game::testing
