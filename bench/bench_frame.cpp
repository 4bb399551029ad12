// Frame cost of the busiest round screen, headless:
//   BM_FrameCpu         update + fixed steps + routines + tweens + building the draw list
//   BM_SoftwareRender   rendering that draw list on the 1136 x 640 software surface
//   BM_RawSdlCopies     the same textures copied by a flat SDL_RenderCopy loop (the floor)
// After the run it prints the median ratio render / raw copies, and glyphs rendered per frame.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/software_renderer.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "round_scene.h"

namespace {

using namespace engine;

constexpr float DT = 1.0f / 60;

struct Fixture {
  Scene scene;
  bench::RoundSceneStats stats;
  DrawContext ctx;
  std::unique_ptr<SoftwareRenderer> renderer = SoftwareRenderer::Create(1136, 640);

  Fixture() {
    stats = bench::BuildRoundScene(scene);
    for (int i = 0; i < 3; ++i) Frame();  // first bakes and uploads happen here
  }
  void Frame() {
    scene.BeginFrame(DT);
    scene.ReleaseDestroyed();
    scene.RunFixedSteps();
    scene.RunUpdates();
    scene.RunRoutines();
    scene.RunTweens();
    scene.RunDestroyQueue();
    ctx.Clear();
    scene.Draw(ctx);
  }
  void Render() {
    renderer->BeginFrame(Color::Black());
    renderer->Draw(ctx);
    renderer->EndFrame();
  }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_FrameCpu(benchmark::State& state) {
  Fixture& f = Shared();
  uint64_t glyphs_before = Text::GlyphRenders();
  for (auto _ : state) f.Frame();
  state.counters["nodes"] = static_cast<double>(f.stats.nodes);
  state.counters["labels"] = static_cast<double>(f.stats.labels);
  state.counters["tweens"] = static_cast<double>(f.scene.Tweens().Count());
  state.counters["draw_cmds"] = static_cast<double>(f.ctx.Commands().size());
  state.counters["glyphs_per_frame"] =
      static_cast<double>(Text::GlyphRenders() - glyphs_before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameCpu)->Unit(benchmark::kMillisecond);

void BM_SoftwareRender(benchmark::State& state) {
  Fixture& f = Shared();
  f.Frame();
  for (auto _ : state) f.Render();
  state.counters["culled"] = f.renderer->LastFrameStats().culled;
  state.counters["draw_cmds"] = f.renderer->LastFrameStats().commands;
}
BENCHMARK(BM_SoftwareRender)->Unit(benchmark::kMillisecond);

// The floor: every quad of the frame as a precomputed SDL_RenderCopy on a software renderer
// of the same size, with no transform, tint, clip or culling work of ours.
void BM_RawSdlCopies(benchmark::State& state) {
  Fixture& f = Shared();
  f.Frame();
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1136, 640, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  std::unordered_map<const Texture*, SDL_Texture*> uploaded;
  struct Copy {
    SDL_Texture* tex;
    SDL_Rect src, dst;
  };
  std::vector<Copy> copies;
  const auto& verts = f.ctx.Vertices();
  for (const auto& cmd : f.ctx.Commands()) {
    if (!cmd.texture || cmd.shape != DrawShape::Quad) continue;
    auto& t = uploaded[cmd.texture];
    if (!t) {
      t = SDL_CreateTextureFromSurface(r, cmd.texture->Surface());
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    Vec2 p0 = f.renderer->DesignToPixel(verts[cmd.first + 3].pos),
         p1 = f.renderer->DesignToPixel(verts[cmd.first + 1].pos);
    int tw = cmd.texture->Width(), th = cmd.texture->Height();
    SDL_Rect src{static_cast<int>(verts[cmd.first + 3].uv.x * tw),
                 static_cast<int>(verts[cmd.first + 3].uv.y * th), 0, 0};
    src.w = static_cast<int>(verts[cmd.first + 1].uv.x * tw) - src.x;
    src.h = static_cast<int>(verts[cmd.first + 1].uv.y * th) - src.y;
    SDL_Rect dst{static_cast<int>(std::min(p0.x, p1.x)), static_cast<int>(std::min(p0.y, p1.y)),
                 static_cast<int>(std::fabs(p1.x - p0.x)), static_cast<int>(std::fabs(p1.y - p0.y))};
    copies.push_back({t, src, dst});
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const auto& c : copies) SDL_RenderCopy(r, c.tex, &c.src, &c.dst);
    SDL_RenderFlush(r);
  }
  state.counters["copies"] = static_cast<double>(copies.size());
  for (auto& [k, t] : uploaded) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_RawSdlCopies)->Unit(benchmark::kMillisecond);

// An unchanged frame bakes nothing: counted over a fixed number of frames.
void BM_UnchangedFrameGlyphs(benchmark::State& state) {
  Fixture& f = Shared();
  uint64_t glyphs = 0;
  for (auto _ : state) {
    uint64_t before = Text::GlyphRenders();
    f.Frame();
    glyphs += Text::GlyphRenders() - before;
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_UnchangedFrameGlyphs)->Iterations(100)->Unit(benchmark::kMillisecond);

// Keeps the medians (or the single runs when not repeating) to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      std::string name = run.run_name.function_name;
      if (run.aggregate_name == "median" || (run.aggregate_name.empty() && !_medians.count(name)))
        _times[name].push_back(run.GetAdjustedRealTime());
      if (run.aggregate_name == "median") _medians[name] = true;
      if (run.aggregate_name == "median" && _times[name].size() > 1)
        _times[name] = {run.GetAdjustedRealTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) const {
    auto it = _times.find(name);
    if (it == _times.end() || it->second.empty()) return 0;
    auto v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> _times;
  std::map<std::string, bool> _medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double cpu = reporter.Median("BM_FrameCpu"), sw = reporter.Median("BM_SoftwareRender"),
         raw = reporter.Median("BM_RawSdlCopies");
  const auto& stats = Shared().stats;
  std::printf("\nscene: %zu nodes, %zu labels, %zu images, %zu tweens, %zu routines\n", stats.nodes,
              stats.labels, stats.images, stats.tweens, stats.routines);
  if (cpu > 0) std::printf("frame cpu (update..draw list) median: %.3f ms (target <= 0.5 ms)\n", cpu);
  if (sw > 0 && raw > 0)
    std::printf("software render median: %.3f ms, raw SDL copies median: %.3f ms, ratio %.2f (target <= 2)\n",
                sw, raw, sw / raw);
  if (const char* shot = std::getenv("CORVELLA_BENCH_SHOT")) {
    Shared().Frame();
    Shared().Render();
    std::printf("screenshot %s: %s\n", shot, Shared().renderer->Screenshot(shot) ? "written" : "failed");
  }
  benchmark::Shutdown();
  return 0;
}
