#pragma once
// A synthetic scene shaped like the busiest round screen: eight cards of 30 cells, the 75-cell
// board, the opponents list, a top bar and about 400 labels, with 50 running tweens, a few
// routines and per-frame hooks. Sprites are generated in memory, so it needs no asset build.

#include <cstddef>

#include "engine/scene.h"

namespace bench {

struct RoundSceneStats {
  size_t nodes = 0;
  size_t labels = 0;
  size_t images = 0;
  size_t tweens = 0;
  size_t routines = 0;
};

// Builds the scene into `scene` (which must outlive nothing it built) and returns its counts.
RoundSceneStats BuildRoundScene(engine::Scene& scene);

}  // namespace bench
