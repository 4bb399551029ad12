#pragma once
// A synthetic scene shaped like the busiest round screen: eight cards of 30 cells, the 75-cell
// board, the opponents list, a top bar and about 400 labels, with 50 running tweens, a few
// routines and per-frame hooks. Sprites are generated in memory, so it needs no asset build.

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

// Builds the scene into `scene` (which must outlive nothing it built) and returns its counts.
RoundSceneStats BuildRoundScene(engine::Scene& scene);

}  // namespace bench
