/*
 * Checks tweens by stepping an engine, or a bare scene's runner, by fixed frame times and
 * comparing node and component state with values worked out by hand. The tests cover exact end
 * values, delays, easing, sequence order, the death of a target, fades, kills and shakes. Times in
 * the checks allow for events firing on the first frame at or after their moment.
 */
#include "engine/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// A minimal graphic: IsGraphic makes the node-wide Fade pick it up, and the public colour lets
// tests read the result directly.
struct Swatch : Component {
  Color color = Color::White();
  bool IsGraphic() const override { return true; }
  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }
};

// Three tweens of different lengths run side by side. The rotation lasts 0.2 s, exactly 12 frames,
// so it must be finished at the first check even if the summed frame times fall a hair short.
TEST(Tweens, EndValuesAreExactAndDelaysHold) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("N");
  auto& swatch = node.AddComponent<Swatch>();
  node.SetLocalPosition({10, 10});
  bool done = false;
  scene.Tweens().Move(node, {110, -40}, 0.5f).SetDelay(0.25f).SetEase(Ease::InOutQuad).OnComplete([&] {
    done = true;
  });
  scene.Tweens().Colour(swatch, {1, 0, 0, 0.5f}, 0.3f);
  scene.Tweens().Rotate(node, 90, 0.2f);
  for (int i = 0; i < 12; ++i) engine.Step(kFrame);  // 0.2 s: still inside the delay
  EXPECT_EQ(node.GetLocalPosition(), (Vec2{10, 10}));
  EXPECT_FLOAT_EQ(node.GetRotation(), 90);
  // 52 frames make about 0.87 s, past the 0.75 s of delay plus duration.
  for (int i = 0; i < 40; ++i) engine.Step(kFrame);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(node.GetLocalPosition().x, 110);
  EXPECT_FLOAT_EQ(node.GetLocalPosition().y, -40);
  EXPECT_EQ(swatch.color, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(scene.Tweens().Count(), 0u);
}

// Scaling from 0 to 1 makes the scale equal to the eased fraction, so the peak can be compared
// with the curve itself.
TEST(Tweens, BackEaseOvershootsThenSettles) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("Popup");
  node.SetScale(0);
  scene.Tweens().Scale(node, 1.0f, 0.35f).SetEase(Ease::OutBack);
  float peak = 0;
  for (int i = 0; i < 30; ++i) {
    engine.Step(kFrame);
    peak = std::max(peak, node.GetScale().x);
  }
  // tweeny's back ease (overshoot 1.70158) peaks about 10 % above the target.
  EXPECT_GT(peak, 1.08f);
  EXPECT_LT(peak, 1.11f);
  EXPECT_FLOAT_EQ(node.GetScale().x, 1.0f);
  // The curve peaks near 0.58, and at 0.6 it is still about 1.099.
  EXPECT_GT(EaseValue(Ease::OutBack, 0.6f), 1.0f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::Linear, 0.25f), 0.25f);
}

// The timeline has scale and rotation from 0, the callback at 0.5 after the interval, and the move
// from 0.5 to 0.6. The joined rotation is shorter than the scale, so it doesn't lengthen the
// sequence.
TEST(Tweens, SequenceRunsStepsIntervalsAndCallbacksInOrder) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("N");
  std::vector<std::pair<std::string, double>> log;
  auto now = [&] { return scene.Time().time; };
  auto& tweens = scene.Tweens();
  Sequence& seq = tweens.NewSequence(&node);
  seq.Append(tweens.Scale(node, 2.0f, 0.2f).OnComplete([&] { log.emplace_back("scaled", now()); }))
      .Join(tweens.Rotate(node, 45, 0.1f))
      .AppendInterval(0.3f)
      .AppendCallback([&] { log.emplace_back("callback", now()); })
      .Append(tweens.Move(node, {50, 0}, 0.1f));
  seq.OnComplete([&] { log.emplace_back("sequence", now()); });
  EXPECT_FLOAT_EQ(seq.GetDuration(), 0.6f);
  EXPECT_EQ(tweens.Count(), 1u);  // the steps belong to the sequence now
  // 45 frames are 0.75 s, enough for the 0.6 s sequence to finish.
  for (int i = 0; i < 45; ++i) engine.Step(kFrame);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].first, "scaled");
  EXPECT_NEAR(log[0].second, 0.2, kFrame + 1e-4);
  EXPECT_EQ(log[1].first, "callback");
  EXPECT_NEAR(log[1].second, 0.5, kFrame + 1e-4);
  EXPECT_EQ(log[2].first, "sequence");
  EXPECT_NEAR(log[2].second, 0.6, kFrame + 1e-4);
  EXPECT_EQ(node.GetScale(), (Vec2{2, 2}));
  EXPECT_FLOAT_EQ(node.GetRotation(), 45);
  EXPECT_FLOAT_EQ(node.GetLocalPosition().x, 50);
}

TEST(Tweens, SequencePlaysEveryStepOnceInTimeOrderWhateverTheFrames) {
  // Steps inserted out of order among many appended ones; frames of every length, from one that
  // stays between two steps to one that crosses dozens.
  for (float dt : {0.004f, 0.05f, 0.37f, 10.0f}) {
    SCOPED_TRACE(dt);
    Scene scene;
    auto& tweens = scene.Tweens();
    Sequence& seq = tweens.NewSequence();
    std::vector<float> ran;  // start of each step, as it ran
    // The callbacks start at 0, 0.02 and so on up to 1.98, and the last interval ends the timeline
    // at 2.0.
    for (int i = 0; i < 100; ++i) {
      float start = 0.02f * static_cast<float>(i);
      seq.AppendCallback([&ran, start] { ran.push_back(start); }).AppendInterval(0.02f);
    }
    // These times fall between two callbacks, and 0.001 s is short enough for each tween to
    // complete before the next callback is due.
    for (float at : {1.505f, 0.255f, 0.905f})
      seq.Insert(at, tweens.Value(0, 1, 0.001f, [](float) {}).OnComplete([&ran, at] { ran.push_back(at); }));
    size_t seen = 0;
    for (float played = 0; played < 2.1f; played += dt) {
      tweens.Step(dt);
      EXPECT_GE(ran.size(), seen);
      // No step may run before its start time; the margin absorbs float error in the summed time.
      for (size_t k = seen; k < ran.size(); ++k) EXPECT_LE(ran[k], played + dt + 1e-3f);
      seen = ran.size();
    }
    // 100 callbacks and 3 inserted tweens: a smaller count means a step was skipped, a larger one
    // that a step ran twice.
    ASSERT_EQ(ran.size(), 103u);
    EXPECT_TRUE(std::is_sorted(ran.begin(), ran.end()));
    EXPECT_EQ(tweens.Count(), 0u);
  }
}

TEST(Tweens, ATweenDiesWithItsNodeWithoutItsCallback) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("N");
  bool done = false, seqDone = false;
  scene.Tweens().Fade(node, 0, 1.0f).OnComplete([&] { done = true; });
  scene.Tweens().Scale(node, 3, 1.0f);
  scene.Tweens().NewSequence(&node).AppendInterval(0.5f).OnComplete([&] { seqDone = true; });
  Ref<Tween> handle(&scene.Tweens().Rotate(node, 10, 1.0f));
  engine.Step(0.1f);
  node.Destroy();
  engine.Step(0.1f);
  // Runs well past the durations, so a callback that survived the node's death would have fired by
  // now.
  for (int i = 0; i < 20; ++i) engine.Step(0.1f);
  EXPECT_FALSE(done);
  EXPECT_FALSE(seqDone);
  // The Ref empties because the runner has freed the tween, not merely stopped it.
  EXPECT_FALSE(handle);
  EXPECT_EQ(scene.Tweens().Count(), 0u);
}

// The two graphics start at different opacities, so half way they must stand at 0.5 and 0.25. One
// shared value for both would fail here.
TEST(Tweens, FadeActsOnEveryGraphicOfTheNodeAndKillStopsIt) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("N");
  auto& a = node.AddComponent<Swatch>();
  auto& b = node.AddComponent<Swatch>();
  b.color.a = 0.5f;
  scene.Tweens().Fade(node, 0, 0.2f);
  for (int i = 0; i < 6; ++i) engine.Step(kFrame);  // half way
  EXPECT_NEAR(a.color.a, 0.5f, 0.01f);
  EXPECT_NEAR(b.color.a, 0.25f, 0.01f);
  for (int i = 0; i < 8; ++i) engine.Step(kFrame);
  EXPECT_FLOAT_EQ(a.color.a, 0);
  EXPECT_FLOAT_EQ(b.color.a, 0);

  // A quarter of a second into a one-second turn the node is in mid-rotation, so any movement
  // after the kill would show.
  Tween& spin = scene.Tweens().Rotate(node, 360, 1.0f);
  engine.Step(0.25f);
  float at = node.GetRotation();
  spin.Kill();
  engine.Step(0.25f);
  EXPECT_FLOAT_EQ(node.GetRotation(), at);
  EXPECT_GT(at, 0);
}

// The swing sizes are random, so apart from the final angle the checks are bounds. Ten alternating
// offsets cross the start angle nine times, and asking for six leaves room for small swings and
// coarse sampling.
TEST(Tweens, ShakeRotationStaysWithinStrengthFadesAndReturns) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& node = scene.CreateNode("N");
  node.SetRotation(5);
  scene.Tweens().ShakeRotation(node, 1.0f, 20, 10, 90, ShakeFade::Out);
  float early = 0, late = 0;
  int signChanges = 0;
  float previous = 0;
  for (int i = 0; i < 60; ++i) {
    engine.Step(kFrame);
    float offset = node.GetRotation() - 5;
    EXPECT_LE(std::fabs(offset), 20.0f + 1e-3f);
    if (i < 20) early = std::max(early, std::fabs(offset));
    // By frame 40 the decay factor is at most 0.4, which limits the offset to 8 degrees.
    if (i >= 40) late = std::max(late, std::fabs(offset));
    if (offset * previous < 0) ++signChanges;
    previous = offset;
  }
  EXPECT_GT(early, 5.0f);
  EXPECT_LT(late, early);     // fades out
  EXPECT_GE(signChanges, 6);  // about ten swings back and forth
  EXPECT_FLOAT_EQ(node.GetRotation(), 5);
}

}  // namespace
}  // namespace engine
