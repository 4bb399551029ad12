#pragma once
// The round screen at its busiest for the frame benchmarks: the game's own screen (bench/real_round.h)
// on eight cards with the number board, the winners board, the power-up gauge, the ball stand and
// its tweens, played by the game (a ball every 6 s, opponents claiming, cells daubed). The first
// scene of the process gets it; further copies are a synthetic screen of the same shape (eight
// cards of 30 cells, the 75-cell board, the opponents list, about 400 labels, 50 tweens), with
// sprites generated in memory.

#include <cstddef>
#include <vector>

#include "engine/ref.h"
#include "engine/render/text.h"
#include "engine/scene.h"

namespace bench {

struct RoundSceneStats {
  size_t nodes = 0;
  size_t labels = 0;
  size_t images = 0;
  size_t tweens = 0;
  size_t routines = 0;
  // Labels a round changes while it plays; the bench drives them as a round does. The builder
  // hands them over and never changes them itself.
  std::vector<engine::Ref<engine::Text>> counters;   // count up every frame (score, coins, daubs)
  engine::Ref<engine::Text> timer;                   // the round timer, once a second
  std::vector<engine::Ref<engine::Text>> ball_call;  // the called ball, then the last called balls
};

// Builds the scene into `scene` (which must outlive nothing it built) and returns its counts. The
// real screen hands over no labels to drive: the game changes its own.
RoundSceneStats BuildRoundScene(engine::Scene& scene);

}  // namespace bench
