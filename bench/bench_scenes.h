#pragma once
// The scenes the frame benchmarks run, headless, with a virtual 60 Hz clock:
//   a round screen (bench/round_scene.h) played like a round: counters counting up every frame,
//   a ball call every 6 s, the timer once a second; optionally copied side by side (scaled scenes);
//   400 labels that all change every frame; chains of nodes of a given depth.

#include <cstddef>
#include <memory>

#include "engine/render/draw_context.h"
#include "engine/scene.h"
#include "round_scene.h"

namespace bench {

constexpr float DT = 1.0f / 60;

// A scene and its draw list, stepped the way Engine::RunFrame steps it.
struct SceneRun {
  engine::Scene scene;
  engine::DrawContext ctx;
  double first_frame_ms = 0;  // building plus the first frame

  void Frame();  // update .. draw list
};

struct RoundRun : SceneRun {
  RoundSceneStats stats;  // of one copy
  size_t copies = 1;
};

// `copies` round screens in one scene; `play` drives their labels like a round.
std::unique_ptr<RoundRun> MakeRoundRun(size_t copies, bool play);
// 400 labels whose text changes every frame, at `textScale` bitmap pixels per unit.
std::unique_ptr<SceneRun> MakeChangingLabels(float textScale);
// About 1024 image nodes in chains `depth` long, each chain's root turning a little every frame.
std::unique_ptr<SceneRun> MakeDeepTree(int depth, size_t* nodes);

}  // namespace bench
