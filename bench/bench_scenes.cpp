/*
 * Builds the scenes to be measured and times how long each takes to appear. Each maker passes its
 * building code to TimedFirstFrame, which runs it and one Frame against the clock; two more frames
 * follow outside the timed part. Small components keep a scene changing: they run in the update
 * step of Frame, ahead of the draw step, so a change shows in the draw list of the same frame.
 */
#include "bench_scenes.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/view.h"

namespace bench {

using namespace engine;

namespace {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Plays the round's labels: what a round changes, at the pace it changes it.
class RoundPlay : public Component {
 public:
  explicit RoundPlay(RoundSceneStats stats) : _stats(std::move(stats)) {}
  void Update(float dt) override {
    _elapsed += dt;
    ++_score;
    // Label i shows the score times i + 1, so on the third update the first label reads 3 and the
    // second 6. A label that is gone is passed over.
    for (size_t i = 0; i < _stats.counters.size(); ++i)
      if (Text* t = _stats.counters[i].Get()) t->SetText(std::to_string(_score * (i + 1)));
    // This moves one step per frame at most, however long dt is. The maximum holds the display at
    // 0:00 once the 180 seconds are used up.
    if (_elapsed >= _nextSecond) {
      _nextSecond += 1;
      int left = std::max(0, 180 - static_cast<int>(_nextSecond));
      char text[16];
      std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
      if (Text* t = _stats.timer.Get()) t->SetText(text);
    }
    if (_elapsed >= _nextCall) {
      _nextCall += 6;
      ++_calls;
      // The newest ball first, the older ones move along.
      for (size_t i = _stats.ball_call.size(); i-- > 1;) {
        // Walking from the back lets each label take its neighbour's text before that neighbour is
        // overwritten.
        Text* to = _stats.ball_call[i].Get();
        Text* from = _stats.ball_call[i - 1].Get();
        if (to && from) to->SetText(from->GetString());
      }
      // Since 37 and 75 share no factor, 75 calls in a row give every number from 1 to 75 once.
      // The first three calls give 38, 75 and 37.
      if (!_stats.ball_call.empty())
        if (Text* t = _stats.ball_call[0].Get()) t->SetText(std::to_string((_calls * 37) % 75 + 1));
    }
  }

 private:
  RoundSceneStats _stats;
  double _elapsed = 0, _nextSecond = 1, _nextCall = 6;
  size_t _score = 0;
  int _calls = 0;
};

class CountUp : public Component {
 public:
  void Update(float) override {
    if (Text* t = GetNode().GetComponent<Text>()) t->SetText(std::to_string(_value++));
  }
  size_t _value = 1000;
};

class Turn : public Component {
 public:
  void Update(float dt) override { GetNode().SetRotation(GetNode().GetRotation() + dt); }
};

template <class F>
double TimedFirstFrame(SceneRun& run, F&& build) {
  auto start = std::chrono::steady_clock::now();
  build();
  run.Frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void SceneRun::Frame() {
  scene.BeginFrame(DT);
  scene.ReleaseDestroyed();
  scene.RunFixedSteps();
  scene.RunUpdates();
  scene.RunRoutines();
  scene.RunTweens();
  scene.RunDestroyQueue();
  // The context is reused from frame to frame, so the old draw list goes before the scene fills it
  // again.
  ctx.Clear();
  scene.Draw(ctx);
}

std::unique_ptr<RoundRun> MakeRoundRun(size_t copies, bool play) {
  auto run = std::make_unique<RoundRun>();
  run->copies = copies;
  // When this builds the real round, the time also covers the 2400 warm-up steps that
  // BuildRoundScene runs.
  run->first_frame_ms = TimedFirstFrame(*run, [&] {
    for (size_t i = 0; i < copies; ++i) {
      auto stats = BuildRoundScene(run->scene);
      if (play) run->scene.GetRoot(run->scene.RootCount() - 1).AddComponent<RoundPlay>(stats);
      if (i == 0) run->stats = std::move(stats);
    }
  });
  for (int i = 0; i < 2; ++i) run->Frame();
  return run;
}

std::unique_ptr<SceneRun> MakeChangingLabels(float textScale) {
  auto run = std::make_unique<SceneRun>();
  run->ctx.SetTextScale(textScale);
  run->first_frame_ms = TimedFirstFrame(*run, [&] {
    Node& view = run->scene.CreateNode("LabelsView");
    view.AddComponent<View>(0);
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    for (int k = 0; k < 400; ++k) {
      Node& n = run->scene.CreateNode("Label", &view);
      n.SetLocalPosition({-540.0f + (k % 20) * 56.0f, 300.0f - (k / 20) * 30.0f});
      n.SetSize({54, 28});
      auto& t = n.AddComponent<Text>(std::to_string(k));
      t.SetFont(FONT);
      t.SetFontSize(18);
      t.SetBestFit(BestFit::On);
      t.SetAlignment(4);
      // Starting values 1000 apart give the labels texts of different lengths, from 0 to 399000.
      n.AddComponent<CountUp>()._value = static_cast<size_t>(k) * 1000;
    }
  });
  for (int i = 0; i < 2; ++i) run->Frame();
  return run;
}

std::unique_ptr<SceneRun> MakeDeepTree(int depth, size_t* nodes) {
  auto run = std::make_unique<SceneRun>();
  auto tex = Texture::Create(8, 8);
  SDL_FillRect(tex->Surface(), nullptr, 0xFFC08040u);
  std::shared_ptr<const Sprite> sprite = Sprite::FromTexture(tex, 1);
  size_t count = 0;
  run->first_frame_ms = TimedFirstFrame(*run, [&] {
    Node& view = run->scene.CreateNode("TreeView");
    view.AddComponent<View>(0);
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    // The division rounds down, and at least one chain is built: depth 3 gives 341 chains with
    // 1023 nodes, and depth 2000 gives one chain with 2000. The depth must not be 0.
    int chains = std::max(1, 1024 / depth);
    for (int c = 0; c < chains; ++c) {
      Node* parent = &view;
      for (int d = 0; d < depth; ++d) {
        Node& n = run->scene.CreateNode("Link", parent);
        n.SetLocalPosition(d == 0 ? Vec2{-500.0f + (c % 32) * 32.0f, 280.0f - (c / 32) * 20.0f}
                                  : Vec2{0.5f, -1});
        n.SetSize({8, 8});
        n.AddComponent<Image>(sprite);
        // Only the chain's root turns, yet every link below hangs from it, so the whole chain
        // moves each frame.
        if (d == 0) n.AddComponent<Turn>();
        parent = &n;
        ++count;
      }
    }
  });
  for (int i = 0; i < 2; ++i) run->Frame();
  if (nodes) *nodes = count;
  return run;
}

}  // namespace bench
