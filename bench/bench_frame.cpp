// Frame costs of the engine, headless (scenes in bench_scenes.h):
//   BM_RoundFrame/N        update .. draw list of N round screens played like a round
//   BM_UnchangedFrame      the same screen with nothing changing (allocations and glyphs per frame)
//   BM_ChangedLabel/K      one label whose text changes, baked at K bitmap pixels per unit
//   BM_ChangingLabels/K    400 labels changing every frame
//   BM_DeepTree/D          about 1024 nodes in chains D deep
//   BM_TweenSeek/L/P       50 shakes L seconds long, stepped at P percent of their length
//   BM_SequenceSeek/S/P    50 sequences of S one-second steps, stepped at P percent of their length
//   BM_SoftwareRender      rendering the round's draw list on the 1136 x 640 software surface
//   BM_ShrinkingPicture    a picture drawn smaller each frame, rendered alone (filtered afresh)
//   BM_RowCopyFloor        a plain row copy of the same covered pixels (the memory floor)
//   BM_RawSdlCopies        the same quads as a flat SDL_RenderCopy loop
// After the run it prints every figure with its goal (medians when repeating).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc_counter.h"
#include "bench_scenes.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/software_renderer.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "engine/tween.h"
#include "engine/view.h"

namespace {

using namespace engine;
using bench::DT;

// Builds each (copies, play) scene once and keeps it for the life of the process. The library
// calls a benchmark function several times while it looks for an iteration count, and a rebuild on
// each call would be slow. The price is shared state: callers asking for the same pair go on from
// the frame where the last one stopped.
bench::RoundRun& Round(size_t copies, bool play = true) {
  static std::map<std::pair<size_t, bool>, std::unique_ptr<bench::RoundRun>> runs;
  auto& run = runs[{copies, play}];
  if (!run) run = bench::MakeRoundRun(copies, play);
  return *run;
}

// Figures measured inside benchmarks (not times), printed at the end.
std::map<std::string, double>& Figures() {
  // A later call of the same benchmark overwrites its entry, so the last run's value is printed.
  // The words in a key matter: PrintFigures picks unit and goal by looking for "allocations",
  // "glyphs" and "first frame" in it.
  static std::map<std::string, double> figures;
  return figures;
}

void BM_RoundFrame(benchmark::State& state) {
  auto& run = Round(static_cast<size_t>(state.range(0)));
  // Read after Round() returns, so the work of building the scene stays out of the per-frame
  // figures.
  uint64_t glyphs = Text::GlyphRenders(), allocs = bench::Allocations();
  for (auto _ : state) run.Frame();
  auto n = static_cast<double>(state.iterations());
  // The stats describe one copy of the screen, hence the factor; the command count below already
  // covers the whole draw list.
  state.counters["nodes"] = static_cast<double>(run.stats.nodes * run.copies);
  state.counters["labels"] = static_cast<double>(run.stats.labels * run.copies);
  state.counters["draw_cmds"] = static_cast<double>(run.ctx.Commands().size());
  state.counters["glyphs_per_frame"] = static_cast<double>(Text::GlyphRenders() - glyphs) / n;
  state.counters["allocs_per_frame"] = static_cast<double>(bench::Allocations() - allocs) / n;
  Figures()["first frame of the round scene x" + std::to_string(run.copies) + " (ms)"] = run.first_frame_ms;
}
BENCHMARK(BM_RoundFrame)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_UnchangedFrame(benchmark::State& state) {
  // play = false has its own cache entry, so the rounds advanced by the other benchmarks never
  // leak into this still scene.
  auto& run = Round(1, false);
  uint64_t glyphs = Text::GlyphRenders(), allocs = bench::Allocations();
  for (auto _ : state) run.Frame();
  auto n = static_cast<double>(state.iterations());
  // Worked out before the counters and Figures() are touched: both are maps whose new entries
  // allocate, and the process-wide count would include them.
  double per_frame = static_cast<double>(bench::Allocations() - allocs) / n;
  state.counters["allocs_per_frame"] = per_frame;
  state.counters["glyphs_per_frame"] = static_cast<double>(Text::GlyphRenders() - glyphs) / n;
  Figures()["allocations per unchanged frame"] = per_frame;
  Figures()["glyphs rendered per unchanged frame"] = static_cast<double>(Text::GlyphRenders() - glyphs) / n;
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond);

void BM_ChangedLabel(benchmark::State& state) {
  float scale = static_cast<float>(state.range(0));
  Scene scene;
  Node& n = scene.CreateNode("Counter");
  n.SetSize({120, 36});
  auto& t = n.AddComponent<Text>("12345");
  t.SetFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  t.SetFontSize(26);
  t.SetBestFit(BestFit::On);
  t.SetAlignment(4);
  // The first refresh happens before the allocation count is read and the clock starts, so
  // one-time set-up for this label is not charged to the loop.
  t.Refresh(scale);
  int value = 12345;
  uint64_t allocs = bench::Allocations();
  for (auto _ : state) {
    // Counting up gives a different text on every pass, so no refresh can reuse the last one.
    // After 87655 passes the number reaches 100000 and the label has six digits instead of five.
    // The cost of to_string is part of the measured time.
    t.SetText(std::to_string(++value));
    t.Refresh(scale);
    benchmark::DoNotOptimize(t.BakedTexture());
  }
  state.counters["allocs"] =
      static_cast<double>(bench::Allocations() - allocs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChangedLabel)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ChangingLabels(benchmark::State& state) {
  // One scene per scale, kept between calls for the same reason as in Round().
  static std::map<int64_t, std::unique_ptr<bench::SceneRun>> runs;
  auto& run = runs[state.range(0)];
  if (!run) run = bench::MakeChangingLabels(static_cast<float>(state.range(0)));
  for (auto _ : state) run->Frame();
}
BENCHMARK(BM_ChangingLabels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DeepTree(benchmark::State& state) {
  static std::map<int64_t, std::pair<std::unique_ptr<bench::SceneRun>, size_t>> runs;
  // The node count is stored next to the scene because only the call that builds the tree fills it
  // in; later calls skip MakeDeepTree and still need the number.
  auto& [run, nodes] = runs[state.range(0)];
  if (!run) run = bench::MakeDeepTree(static_cast<int>(state.range(0)), &nodes);
  for (auto _ : state) run->Frame();
  state.counters["nodes"] = static_cast<double>(nodes);
  // A rate is count / time, and kInvert turns it into time / count, the time per node and frame.
  // 1024 nodes over 1000 iterations in 0.05 s give about 49 ns.
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DeepTree)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_TweenSeek(benchmark::State& state) {
  auto length = static_cast<float>(state.range(0));
  // The second argument is a percentage: length 10 at 90 gives 9 s, length 1000 at 1 gives 10 s.
  // It stays below 100 so that the tweens are still running when they are measured.
  float at = length * static_cast<float>(state.range(1)) / 100;
  Scene scene;
  std::vector<Node*> nodes;
  for (int i = 0; i < 50; ++i) {
    Node& n = scene.CreateNode("Ball");
    scene.Tweens().ShakeRotation(n, length, 10.0f);
    nodes.push_back(&n);
  }
  // Both steps come before the timed loop, so moving to the measured point is not part of the
  // figure.
  scene.Tweens().Step(0.001f);
  scene.Tweens().Step(at);
  for (auto _ : state) scene.Tweens().Step(0);  // the same point each time: the cost of one seek
  benchmark::DoNotOptimize(nodes[0]->GetRotation());
}
BENCHMARK(BM_TweenSeek)
    ->Args({10, 1})
    ->Args({10, 90})
    ->Args({1000, 1})
    ->Args({1000, 90})
    ->Unit(benchmark::kMicrosecond);

void BM_SequenceSeek(benchmark::State& state) {
  auto steps = static_cast<int>(state.range(0));
  // Each step lasts one second, so 1000 steps at 90 percent put the sequence at 900 s, with 900
  // finished steps behind it. A seek that walked through them all would show up against the
  // 10-step case.
  float at = static_cast<float>(steps) * static_cast<float>(state.range(1)) / 100;
  Scene scene;
  float sink = 0;
  for (int i = 0; i < 50; ++i) {
    Sequence& seq = scene.Tweens().NewSequence();
    // With 1000 steps this creates 50,000 tweens, all before the timed loop. Every callback writes
    // the same `sink`, which is handed to DoNotOptimize at the end so the writes count as used.
    for (int k = 0; k < steps; ++k)
      seq.Append(scene.Tweens().Value(0, 1, 1.0f, [&sink](float v) { sink = v; }));
  }
  scene.Tweens().Step(0.001f);
  scene.Tweens().Step(at);
  for (auto _ : state) scene.Tweens().Step(0);  // the same point each time: the cost of one seek
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_SequenceSeek)
    ->Args({10, 1})
    ->Args({10, 90})
    ->Args({1000, 1})
    ->Args({1000, 90})
    ->Unit(benchmark::kMicrosecond);

// One 1136 x 640 renderer, created on first use and shared by the render benchmarks, the
// design-to-pixel conversions and the screenshot. The same size is written out in CoveredRects,
// BM_RowCopyFloor and BM_RawSdlCopies, and all of them have to change together for the ratios to
// keep their meaning.
std::unique_ptr<SoftwareRenderer>& Surface() {
  static std::unique_ptr<SoftwareRenderer> renderer = SoftwareRenderer::Create(1136, 640);
  return renderer;
}

void BM_SoftwareRender(benchmark::State& state) {
  auto& run = Round(1);
  // One frame fills the draw list, which then stays fixed: the loop times rendering alone, without
  // update or layout.
  run.Frame();
  auto& r = *Surface();
  for (auto _ : state) {
    r.BeginFrame(Color::Black());
    r.Draw(run.ctx);
    r.EndFrame();
  }
  // Every iteration draws the same list, so the stats of the last frame stand for all of them.
  state.counters["culled"] = r.LastFrameStats().culled;
  state.counters["draw_cmds"] = r.LastFrameStats().commands;
}
BENCHMARK(BM_SoftwareRender)->Unit(benchmark::kMillisecond);

// One 200 x 200 picture drawn at 130 x 130 (arg 0) or a pixel smaller each frame (arg 1): a shrunk
// size not drawn the frame before is filtered afresh (a picture shrinking under a tween).
void BM_ShrinkingPicture(benchmark::State& state) {
  auto texture = Texture::Create(200, 200);
  SDL_Surface* s = texture->Surface();
  // Neighbouring pixels differ, so filtering has real detail to work on. Near the far corner the
  // sum outgrows 24 bits (199 * 0x040404), but the overflow is only OR-ed into a top byte that is
  // already 0xFF. Rows are found through the pitch, which is in bytes and may be more than 200 *
  // 4.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
          0xFF000000u | static_cast<uint32_t>(x * 0x010203 + y * 0x030201);
  Scene scene;
  Node& view = scene.CreateNode("View");
  view.AddComponent<View>(0);
  Node& ball = scene.CreateNode("Ball", &view);
  ball.AddComponent<Image>().SetSprite(Sprite::FromTexture(texture));
  DrawContext ctx;
  auto& r = *Surface();
  int size = state.range(0) ? 199 : 130;
  for (auto _ : state) {
    ball.SetSize({static_cast<float>(size), static_cast<float>(size)});
    // Runs 199, 198 .. 60 and then starts again at 199, a cycle of 140 sizes, so no two frames in
    // a row share a size. With arg 0 the size stays 130.
    if (state.range(0)) size = size > 60 ? size - 1 : 199;
    ctx.Clear();
    scene.Draw(ctx);
    r.BeginFrame(Color::Black());
    r.Draw(ctx);
    r.EndFrame();
  }
}
BENCHMARK(BM_ShrinkingPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The pixel rect each drawn command covers on the 1136 x 640 frame (after its clip).
std::vector<SDL_Rect> CoveredRects(const DrawContext& ctx) {
  auto& r = *Surface();
  std::vector<SDL_Rect> out;
  SDL_Rect screen{0, 0, 1136, 640};
  for (const auto& cmd : ctx.Commands()) {
    // The bounds start inside out, so the first vertex sets all four. The result is the bounding
    // box, which for a rotated shape is larger than the shape itself.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (uint32_t i = 0; i < cmd.count; ++i) {
      Vec2 p = r.DesignToPixel(ctx.Vertices()[cmd.first + i].pos);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Both edges are rounded and the size is their difference, so quads that share an edge still
    // meet: edges at 10.4 and 20.6 become 10 and 21, a width of 11. Rounding the width on its own
    // would give 10.
    SDL_Rect rect{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
    rect.w = static_cast<int>(std::lround(x1)) - rect.x;
    rect.h = static_cast<int>(std::lround(y1)) - rect.y;
    // A negative clip index means the command is not clipped, and the whole screen is used
    // instead.
    SDL_Rect clip = screen;
    if (cmd.clip >= 0) {
      const Rect& c = ctx.Clips()[cmd.clip];
      // The corner at y + h becomes the top-left pixel and the one at y the bottom-right, since
      // design y grows upwards while pixel y grows downwards.
      Vec2 a = r.DesignToPixel({c.x, c.y + c.h}), b = r.DesignToPixel({c.x + c.w, c.y});
      clip = {static_cast<int>(std::lround(a.x)), static_cast<int>(std::lround(a.y)), 0, 0};
      clip.w = static_cast<int>(std::lround(b.x)) - clip.x;
      clip.h = static_cast<int>(std::lround(b.y)) - clip.y;
    }
    // SDL_IntersectRect reports false for an empty overlap, so hidden commands drop out. What
    // remains lies inside the screen, and BM_RowCopyFloor relies on that to index its buffers
    // without checks of its own.
    SDL_Rect visible;
    if (SDL_IntersectRect(&rect, &clip, &visible) && SDL_IntersectRect(&visible, &screen, &visible))
      out.push_back(visible);
  }
  return out;
}

void BM_RowCopyFloor(benchmark::State& state) {
  auto& run = Round(1);
  run.Frame();
  auto rects = CoveredRects(run.ctx);
  std::vector<uint32_t> source(1136 * 640, 0xFF204060u), frame(1136 * 640);
  uint64_t pixels = 0;
  // Overlapping rects count once each, as they are also copied once each.
  for (const auto& r : rects) pixels += static_cast<uint64_t>(r.w) * r.h;
  for (auto _ : state) {
    // Stands for the clear that a rendered frame begins with, so the floor pays for it too.
    std::fill(frame.begin(), frame.end(), 0xFF000000u);
    for (const auto& r : rects)
      for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(&frame[static_cast<size_t>(y) * 1136 + r.x], &source[static_cast<size_t>(y) * 1136 + r.x],
                    static_cast<size_t>(r.w) * 4);
    // Nothing reads the frame afterwards; these two calls keep the compiler from dropping the
    // copies as dead writes.
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.counters["rects"] = static_cast<double>(rects.size());
  state.counters["pixels"] = static_cast<double>(pixels);
}
BENCHMARK(BM_RowCopyFloor)->Unit(benchmark::kMillisecond);

// Every axis-aligned textured quad of the frame as a precomputed SDL_RenderCopy on a software
// renderer of the same size, with no transform, tint, clip or culling work of ours.
void BM_RawSdlCopies(benchmark::State& state) {
  auto& run = Round(1);
  run.Frame();
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1136, 640, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  // Several commands can share a texture, so each one is uploaded once and looked up by address.
  // An SDL texture belongs to the renderer that made it, which is why this table is local to the
  // call.
  std::unordered_map<const Texture*, SDL_Texture*> uploaded;
  struct Copy {
    SDL_Texture* tex;
    SDL_Rect src, dst;
  };
  std::vector<Copy> copies;
  const auto& verts = run.ctx.Vertices();
  for (const auto& cmd : run.ctx.Commands()) {
    if (!cmd.texture || cmd.shape != DrawShape::Quad) continue;
    auto& t = uploaded[cmd.texture];
    if (!t) {
      t = SDL_CreateTextureFromSurface(r, cmd.texture->Surface());
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    }
    // Vertices 3 and 1 are opposite corners of a quad. Their uv values give the source rect: u
    // from 0.25 to 0.75 on a texture 64 wide starts at 16 and is 32 wide.
    Vec2 p0 = Surface()->DesignToPixel(verts[cmd.first + 3].pos),
         p1 = Surface()->DesignToPixel(verts[cmd.first + 1].pos);
    int tw = cmd.texture->Width(), th = cmd.texture->Height();
    SDL_Rect src{static_cast<int>(verts[cmd.first + 3].uv.x * tw),
                 static_cast<int>(verts[cmd.first + 3].uv.y * th), 0, 0};
    src.w = static_cast<int>(verts[cmd.first + 1].uv.x * tw) - src.x;
    src.h = static_cast<int>(verts[cmd.first + 1].uv.y * th) - src.y;
    // min and fabs give a positive size whichever of the two corners is further left or higher up.
    SDL_Rect dst{static_cast<int>(std::min(p0.x, p1.x)), static_cast<int>(std::min(p0.y, p1.y)),
                 static_cast<int>(std::fabs(p1.x - p0.x)), static_cast<int>(std::fabs(p1.y - p0.y))};
    copies.push_back({t, src, dst});
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const auto& c : copies) SDL_RenderCopy(r, c.tex, &c.src, &c.dst);
    // SDL may queue render commands; the flush makes the software renderer carry them out inside
    // the timed loop.
    SDL_RenderFlush(r);
  }
  state.counters["copies"] = static_cast<double>(copies.size());
  // The order matters: textures go before the renderer that owns them, and the renderer goes
  // before the surface it draws into.
  for (auto& [k, t] : uploaded) SDL_DestroyTexture(t);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_RawSdlCopies)->Unit(benchmark::kMillisecond);

// Keeps the median time (or the single run when not repeating) of every benchmark, in ms.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // The name is built from function and arguments alone, as in "BM_TweenSeek/10/90". The full
      // name can carry suffixes for options such as repetitions, and the lookups in PrintFigures
      // would then miss it.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      double ms = run.GetAdjustedRealTime() * Scale(run.time_unit);
      // With repetitions the library also reports mean, deviation and others under the same name;
      // only the median is kept. Once it is stored, _isMedian stops a later single run from
      // replacing it.
      if (run.aggregate_name == "median") {
        _ms[name] = ms;
        _isMedian[name] = true;
      } else if (run.aggregate_name.empty() && !_isMedian[name]) {
        _ms[name] = ms;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // -1 marks a benchmark that did not run. It stays negative when callers scale it to
  // microseconds, so Line() still leaves the row out.
  double Ms(const std::string& name) const {
    auto it = _ms.find(name);
    return it == _ms.end() ? -1 : it->second;
  }

 private:
  static double Scale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1;
      default:
        // The remaining unit is seconds.
        return 1e3;
    }
  }
  std::map<std::string, double> _ms;
  std::map<std::string, bool> _isMedian;
};

void Line(const char* what, double value, const char* unit, const char* goal, bool ok) {
  if (value < 0) return;  // not run (filtered out)
  std::printf("  %-52s %10.3f %-3s goal %-22s %s\n", what, value, unit, goal, ok ? "ok" : "MISSED");
}

void PrintFigures(const FigureReporter& r) {
  std::printf("\nfigures (medians of this run):\n");
  double frame = r.Ms("BM_RoundFrame/1");
  Line("round frame x1, update .. draw list", frame, "ms", "<= 0.5 ms", frame <= 0.5);
  for (const char* n : {"4", "16"}) {
    double v = r.Ms(std::string("BM_RoundFrame/") + n);
    std::string what = std::string("round frame x") + n + " (growth, per copy)";
    // The total is divided by the number of copies: x4 at 1.2 ms is 0.3 ms a copy, which passes
    // when x1 took at least 0.2 ms.
    if (v >= 0) Line(what.c_str(), v / std::stod(n), "ms", "~ x1 figure", v / std::stod(n) <= frame * 1.5);
  }
  for (const char* k : {"1", "2"}) {
    double v = r.Ms(std::string("BM_ChangedLabel/") + k) * 1000;
    std::string what = std::string("a changed label at text scale ") + k;
    // Only scale 1 is held to a limit; the condition is true for scale 2 whatever the time.
    Line(what.c_str(), v, "us", k[0] == '1' ? "<= 5 us" : "(scale 2, no goal)", k[0] != '1' || v <= 5);
  }
  for (const char* k : {"1", "2"}) {
    double v = r.Ms(std::string("BM_ChangingLabels/") + k);
    std::string what = std::string("400 labels changing, update + draw list, scale ") + k;
    Line(what.c_str(), v, "ms", k[0] == '1' ? "<= 2 ms" : "(scale 2, no goal)", k[0] != '1' || v <= 2);
  }
  double base = -1;
  for (const char* d : {"1", "4", "16", "64", "256"}) {
    double v = r.Ms(std::string("BM_DeepTree/") + d);
    if (v < 0) continue;
    double per = v * 1e6 / 1024;  // ns per node (chains fill 1024 nodes)
    // The first depth that ran becomes the base and so passes against itself. If it takes 0.0512
    // ms, that is 50 ns a node, and deeper trees may take up to 75 ns.
    if (base < 0) base = per;
    std::string what = std::string("frame cost per node at depth ") + d;
    Line(what.c_str(), per, "ns", "flat (<= 1.5 x depth 1)", per <= base * 1.5);
  }
  // The short, early seek is the yardstick for all four rows: if it takes 2 us, the others pass up
  // to 3 us. A cost that grew with length or position would break the limit.
  double shortEarly = r.Ms("BM_TweenSeek/10/1");
  for (const char* a : {"10/1", "10/90", "1000/1", "1000/90"}) {
    double v = r.Ms(std::string("BM_TweenSeek/") + a) * 1000;
    std::string what = std::string("50 shake tweens, seek at length/percent ") + a;
    Line(what.c_str(), v, "us", "flat (<= 1.5 x 10/1)", v <= shortEarly * 1000 * 1.5);
  }
  double seqEarly = r.Ms("BM_SequenceSeek/10/1");
  for (const char* a : {"10/1", "10/90", "1000/1", "1000/90"}) {
    double v = r.Ms(std::string("BM_SequenceSeek/") + a) * 1000;
    std::string what = std::string("50 sequences, seek at steps/percent ") + a;
    Line(what.c_str(), v, "us", "flat (<= 1.5 x 10/1)", v <= seqEarly * 1000 * 1.5);
  }
  double sw = r.Ms("BM_SoftwareRender"), floor = r.Ms("BM_RowCopyFloor"), raw = r.Ms("BM_RawSdlCopies");
  // Both times must be positive, because a ratio with the -1 of a benchmark that did not run would
  // mean nothing.
  if (sw > 0 && floor > 0) Line("software render / row-copy floor", sw / floor, "x", "<= 4", sw / floor <= 4);
  if (sw > 0 && raw > 0) Line("software render / SDL copy loop", sw / raw, "x", "(second figure)", true);
  double still = r.Ms("BM_ShrinkingPicture/0") * 1000, shrinking = r.Ms("BM_ShrinkingPicture/1") * 1000;
  Line("a 200 x 200 picture at one shrunk size, render", still, "us", "(no goal)", true);
  Line("the same shrinking every frame (filtered afresh)", shrinking, "us", "(no goal)", true);
  for (auto& [what, value] : Figures()) {
    // Allocation and glyph figures are plain counts whose goal is exactly 0, so a single one in
    // the whole run already misses it. Other figures are times in ms and are shown without a
    // verdict.
    bool alloc = what.find("allocations") != std::string::npos,
         glyph = what.find("glyphs") != std::string::npos;
    bool first = what.find("first frame") != std::string::npos;
    Line(what.c_str(), value, alloc || glyph ? "" : "ms",
         alloc || glyph ? "0"
         : first        ? "(no goal; was 0.6 s)"
                        : "",
         alloc || glyph ? value == 0 : true);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize takes the library's own flags out of argv, so anything left over is a mistyped
  // option and ends the program before the long run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter;
  // Passing the reporter in is what collects the times, so PrintFigures can only come after this
  // call.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintFigures(reporter);
  // Optional picture of the round scene for checking by eye. Round() and Surface() build what they
  // need on demand, so it also works when a filter skipped the render benchmarks.
  if (const char* shot = std::getenv("CORVELLA_BENCH_SHOT")) {
    auto& run = Round(1);
    run.Frame();
    Surface()->BeginFrame(Color::Black());
    Surface()->Draw(run.ctx);
    Surface()->EndFrame();
    std::printf("screenshot %s: %s\n", shot, Surface()->Screenshot(shot) ? "written" : "failed");
  }
  benchmark::Shutdown();
  return 0;
}
