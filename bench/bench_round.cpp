// The real round screen (bench/real_round.h), headless on the virtual clock:
//   BM_WholeRound   a whole four-card round from the start request's answer to its last ball, with
//                   the auto-daub player claiming; wall time per round (goal < 1 s)
// After the run, on an eight-card round kept at its busiest for a minute of play: glyphs rendered in
// frames where no label changed (text, colour, size or material; goal 0), and per ball call the
// labels re-rendered against the labels that changed (goal: only those).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/round_data.h"
#include "game/round/statics.h"
#include "real_round.h"

namespace {

using namespace engine;
using bench::RealRound;

struct Shared {
  Scene scene;
  DrawContext ctx;
  RealRound round{scene};
};

Shared& World() {
  static Shared shared;
  return shared;
}

void BM_WholeRound(benchmark::State& state) {
  Shared& w = World();
  w.round.SetAutoDaub(true, true);
  int balls = 0, rounds = 0;
  for (auto _ : state) {
    if (!w.round.StartRound(4) || !w.round.RunUntilOver(1200)) {
      state.SkipWithError("the round did not start or did not end");
      break;
    }
    state.PauseTiming();
    balls += static_cast<int>(game::Statics::RoundData->numbersCalled.size());
    ++rounds;
    w.round.RunUntilRoom(30);  // the round-over sign, then the room
    state.ResumeTiming();
  }
  if (rounds > 0) state.counters["balls_per_round"] = static_cast<double>(balls) / rounds;
}
BENCHMARK(BM_WholeRound)->Unit(benchmark::kMillisecond)->Iterations(3);

void Texts(Node& node, std::vector<Text*>& out) {
  if (!node.IsAlive()) return;
  if (auto* t = node.GetComponent<Text>()) out.push_back(t);
  for (size_t i = 0; i < node.ChildCount(); ++i) Texts(node.GetChild(i), out);
}

// What a label is baked from (text, colour without its opacity, size, material), and its bakes.
struct Seen {
  std::string text;
  float r = 0, g = 0, b = 0;
  int size = 0;
  std::string material;
  int bakes = 0;
  bool SameLook(const Seen& o) const {
    return text == o.text && r == o.r && g == o.g && b == o.b && size == o.size && material == o.material;
  }
};

void PrintLabelFigures() {
  Shared& w = World();
  w.round.SetAutoDaub(true, false);
  w.round.KeepPlaying();
  if (!game::Game::isPlaying && !w.round.StartRound(8)) {
    std::printf("the eight-card round did not start\n");
    return;
  }
  auto frame = [&] {
    w.round.Step(1.0f / 60);
    w.ctx.Clear();
    w.scene.Draw(w.ctx);  // labels bake when drawn
  };
  for (int i = 0; i < 60 * 30; ++i) frame();  // to its busiest first

  std::map<Text*, Seen> seen;
  auto snapshot = [&] {
    std::vector<Text*> texts;
    for (size_t r = 0; r < w.scene.RootCount(); ++r) Texts(w.scene.GetRoot(r), texts);
    std::map<Text*, Seen> now;
    for (Text* t : texts) {
      Color c = t->GetColor();
      now[t] = {t->GetString(), c.r, c.g, c.b, t->GetFontSize(), t->GetMaterial(), t->BakeCount()};
    }
    return now;
  };
  seen = snapshot();
  int quiet_frames = 0, ball_frames = 0;
  uint64_t quiet_glyphs = 0, quiet_max = 0;
  int baked_sum = 0, changed_sum = 0, baked_unchanged_sum = 0;
  for (int i = 0; i < 60 * 60; ++i) {
    size_t calls = game::Statics::RoundData->numbersCalled.size();
    uint64_t glyphs = Text::GlyphRenders();
    frame();
    uint64_t rendered = Text::GlyphRenders() - glyphs;
    auto now = snapshot();
    int changed = 0, baked = 0, baked_unchanged = 0;
    for (auto& [t, s] : now) {
      auto before = seen.find(t);
      bool is_new = before == seen.end();
      bool text_changed = is_new || !before->second.SameLook(s);
      bool was_baked = is_new ? s.bakes > 0 : s.bakes > before->second.bakes;
      changed += text_changed;
      baked += was_baked;
      baked_unchanged += was_baked && !text_changed;
    }
    if (changed == 0) {
      ++quiet_frames;
      quiet_glyphs += rendered;
      quiet_max = std::max(quiet_max, rendered);
    }
    if (game::Statics::RoundData->numbersCalled.size() > calls) {
      ++ball_frames;
      baked_sum += baked;
      changed_sum += changed;
      baked_unchanged_sum += baked_unchanged;
    }
    seen = std::move(now);
  }
  std::printf("\nfigures of the real eight-card round (one minute of play after 30 s):\n");
  std::printf("  %-58s %8d\n", "frames where no label changed (text, colour, size)", quiet_frames);
  std::printf("  %-58s %8.3f  goal 0  %s\n", "glyphs rendered per such frame (mean)",
              quiet_frames ? static_cast<double>(quiet_glyphs) / quiet_frames : 0.0,
              quiet_max == 0 ? "ok" : "MISSED");
  std::printf("  %-58s %8llu\n", "glyphs rendered in the worst such frame",
              static_cast<unsigned long long>(quiet_max));
  if (ball_frames > 0) {
    std::printf("  %-58s %8d\n", "ball calls", ball_frames);
    std::printf("  %-58s %8.1f\n", "labels that changed, per ball call (mean)",
                static_cast<double>(changed_sum) / ball_frames);
    std::printf("  %-58s %8.1f\n", "labels re-rendered, per ball call (mean)",
                static_cast<double>(baked_sum) / ball_frames);
    std::printf("  %-58s %8.1f  goal 0  %s\n", "labels re-rendered that had not changed, per call",
                static_cast<double>(baked_unchanged_sum) / ball_frames,
                baked_unchanged_sum == 0 ? "ok" : "MISSED");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  PrintLabelFigures();
  benchmark::Shutdown();
  return 0;
}
