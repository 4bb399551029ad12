// RoundData: the table state of one round, shared by the player's cards, the ball calls and the
// opponents through Statics::RoundData. SetPlayers creates it once per round; the ball calls append
// the numbers, and only a bingo posted on the winners board moves the two counts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace game {

class RoundData {
 public:
  explicit RoundData(int32_t totalBingosCount) : CountBingosLeft(totalBingosCount) {}

  bool IsNumberCalled(int32_t number) const {
    return std::find(numbersCalled.begin(), numbersCalled.end(), number) != numbersCalled.end();
  }
  void AddNumbersCalled(int32_t number) { numbersCalled.push_back(number); }

  // Bingos still on the table; lowered by each posting and may go below 0 (postings go on until
  // the round stops between two balls).
  int32_t CountBingosLeft = 0;
  // Bingos posted on the winners board so far.
  int32_t CountBingosCalled = 0;
  // The numbers called so far, in call order.
  std::vector<int32_t> numbersCalled;
};

}  // namespace game
