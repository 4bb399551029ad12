/*
 * Exercises four display components, a counting number, a fill bar, a countdown and a sprite
 * animation, in a real engine with a hand-driven clock. Run moves that clock and the engine by the
 * same amount per frame, so effects that count frames and timers that compare times stay in step.
 * Calling clock.Advance alone makes time jump without any frames in between. Tests that call
 * engine.Step directly leave the clock where it is.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "game/ui/gage.h"
#include "game/ui/image_animation.h"
#include "game/ui/number.h"
#include "game/ui/timer.h"
#include "platform/clock.h"

namespace game {
namespace {

using namespace std::chrono;
constexpr float STEP = 0.005f;  // one fixed step per frame keeps the counting exact

struct CountersFixture : ::testing::Test {
  engine::Engine engine;
  engine::Scene& scene = engine.GetScene();
  platform::ManualClock clock{sys_days(year(2026) / 12 / 22) + hours(20)};
  // Built from the clock above, so it must be declared after it; members are destroyed in reverse
  // order, which ends the scope before the clock goes.
  platform::ScopedClock scopedClock{clock};

  void Run(float seconds, float dt = STEP) {
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the frame, so the step sees the time at the end of that frame and a
      // timer can finish in the very frame that reaches its target.
      clock.Advance(duration_cast<system_clock::duration>(duration<double>(dt)));
      engine.Step(dt);
    }
  }
  engine::Text& Label(const char* name = "Label") {
    return scene.CreateNode(name).AddComponent<engine::Text>("");
  }
};

// --- Number ---

TEST_F(CountersFixture, CountingUpUsesShrinkingStepsEveryTenthFixedStep) {
  engine::Text& label = Label();
  Number& number = label.GetNode().AddComponent<Number>();
  number.SetNumber(0, 0);
  EXPECT_EQ(label.GetString(), "0");
  number.SetNumberWithAnimation(2500, 0);
  std::vector<int64_t> shown;
  std::vector<int> stepsBetween;
  int steps = 0;
  // The limit keeps a count that never arrives from hanging the test. The 40 expected changes, ten
  // steps apart, need 400 steps.
  for (int i = 0; i < 1000 && number.Current() != 2500; ++i) {
    int64_t before = number.Current();
    engine.Step(STEP);
    ++steps;
    if (number.Current() != before) {
      shown.push_back(number.Current());
      stepsBetween.push_back(steps);
      steps = 0;
    }
  }
  // The step shrinks with what is left: five times 321 makes 1605 and leaves 895, five times 123
  // leaves 280, six times 31 leaves 94, ten times 7 leaves 24, five times 3 leaves 9, and then it
  // goes by ones.
  const std::vector<int64_t> expected = {321,  642,  963,  1284, 1605,        // +321 while over 1000 remain
                                         1728, 1851, 1974, 2097, 2220,        // +123
                                         2251, 2282, 2313, 2344, 2375, 2406,  // +31
                                         2413, 2420, 2427, 2434, 2441, 2448, 2455, 2462, 2469, 2476,  // +7
                                         2479, 2482, 2485, 2488, 2491,                                // +3
                                         2492, 2493, 2494, 2495, 2496, 2497, 2498, 2499, 2500};       // +1
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(stepsBetween, std::vector<int>(expected.size(), 10));  // every 0.05 s
  EXPECT_EQ(label.GetString(), "2,500");
  Run(0.5f);
  EXPECT_EQ(number.Current(), 2500);
}

TEST_F(CountersFixture, SmallerAnimatedValueShowsAtOnceAndPostponedSetsReplaceEachOther) {
  engine::Text& label = Label();
  Number& number = label.GetNode().AddComponent<Number>();
  number.SetNumber(1200, 0);
  // Counting only goes up: a lower value is shown without any steps in between.
  number.SetNumberWithAnimation(900, 0);
  EXPECT_EQ(number.Current(), 900);
  EXPECT_EQ(label.GetString(), "900");

  // The immediate 7 does not cancel the postponed 5, which still arrives after its second. The
  // runs of 0.99 and 0.02 s check both sides of that moment.
  number.SetNumber(5, 1.0f);
  number.SetNumber(7, 0);
  EXPECT_EQ(label.GetString(), "7");
  Run(0.99f);
  EXPECT_EQ(label.GetString(), "7");
  Run(0.02f);
  EXPECT_EQ(label.GetString(), "5");

  // A later postponed call replaces the earlier one.
  number.SetNumber(1, 0.5f);
  number.SetNumberWithAnimation(40, 0.2f);
  // Passes both delays, 0.2 and 0.5 s. A target of 40 at the end shows that the postponed 1 was
  // dropped and not merely applied first.
  Run(0.6f);
  EXPECT_EQ(number.Target(), 40);
  Run(1);
  EXPECT_EQ(label.GetString(), "40");
}

TEST_F(CountersFixture, CountReachingItsValueRunsTheCallbackOnce) {
  Number& number = Label().GetNode().AddComponent<Number>();
  int called = 0;
  number.SetCallback([&] { ++called; });
  number.SetNumberWithAnimation(12, 0);  // 3, 3, then 1s
  // Going by the steps in the first counting test, the count is over in about half a second. The
  // rest of the run gives a second callback time to show itself.
  Run(1);
  EXPECT_EQ(number.Current(), 12);
  EXPECT_EQ(called, 1);
}

TEST_F(CountersFixture, NumberPopTakesHalfASecondAndWaitsForARunningCount) {
  engine::Text& label = Label();
  engine::Node& node = label.GetNode();
  Number& number = node.AddComponent<Number>();
  node.SetScale(0);
  number.Popup(1, 1.2f);
  float highest = 0;
  for (int i = 0; i < 102; ++i) {  // 0.5 s and the rounding of whole steps
    engine.Step(STEP);
    highest = std::max(highest, node.GetScale().x);
  }
  EXPECT_NEAR(highest, 1.2f, 1e-4);
  EXPECT_NEAR(node.GetScale().x, 1, 1e-4);

  node.SetScale(0);
  // The target is far enough away for the count to last through the whole run below, which is what
  // slows the pop.
  number.SetNumberWithAnimation(100000, 0);
  number.Popup(1, 1.2f);
  // The full pop travels 1.2 up and 0.2 back, 1.4 in 100 frames or 0.014 a frame on average. Ten
  // moving frames out of 100 give about 0.14, under the limit of 0.2.
  Run(0.5f);
  EXPECT_LT(node.GetScale().x, 0.2f);  // the pop moved on one step in ten
}

// --- Gage ---

TEST_F(CountersFixture, GageGrowsRightFromAFixedLeftEdgeAndGlidesToItsTarget) {
  engine::Node& parent = scene.CreateNode("Bar BG");
  parent.SetSizeDelta({400, 30});
  engine::Node& bar = scene.CreateNode("Bar", &parent);
  bar.SetSizeDelta({10, 20});
  bar.AddComponent<engine::Image>();
  Gage& gage = bar.AddComponent<Gage>();
  gage.FillTo(1, 0.5f);  // not initialised: nothing
  gage.SetFillRate(0.5f);
  EXPECT_FALSE(gage.IsFilling());
  EXPECT_EQ(bar.GetSize(), (engine::Vec2{10, 20}));

  // The width is the full width times the rate, 300 * 0.2 = 60, while the height stays as it was.
  // The first argument replaces the width of 10 the node had before.
  gage.Init(300, 0.2f, {10, 0});
  EXPECT_EQ(bar.GetSize(), (engine::Vec2{60, 20}));
  EXPECT_EQ(bar.LocalRect().x, 0);                       // pivot at the left edge
  EXPECT_FLOAT_EQ(bar.GetLocalPosition().x, -200 + 10);  // parent's left middle + offset
  gage.FillTo(0.6f, 0.8f);
  // From 0.2 to 0.8 in 0.6 s is 1 per second, so 0.3 s adds 0.3 and gives 0.5.
  Run(0.3f, 0.05f);
  EXPECT_NEAR(gage.FillRate(), 0.5f, 1e-4);  // 1.0 per second
  Run(0.3f, 0.05f);
  EXPECT_FALSE(gage.IsFilling());
  EXPECT_EQ(bar.GetSize().x, 0.8f * 300);
  EXPECT_FLOAT_EQ(bar.GetLocalPosition().x, -190);  // the left edge never moved

  // Rates are held between 0 and 1: 1.7 fills the bar to 300, and the glide to -1 below ends at an
  // empty bar.
  gage.SetFillRate(1.7f);
  EXPECT_EQ(bar.GetSize().x, 300);
  gage.FillTo(0.5f, -1);
  Run(0.6f);
  EXPECT_EQ(bar.GetSize().x, 0);
}

// --- Timer ---

TEST_F(CountersFixture, StandardTimerRewritesOncePerSecondAndCallsBackAtTheTarget) {
  engine::Node& element = scene.CreateNode("Bonus Timer");
  engine::Text& label = element.AddComponent<engine::Text>("");
  engine::Image& gauge = scene.CreateNode("Gauge", &element).AddComponent<engine::Image>();
  Timer& timer = element.AddComponent<Timer>();
  std::vector<std::string> calls;
  // The total of two hours serves the gauge only: 1.5 h left of 2 h means a quarter has passed,
  // hence 0.25. The last two strings wrap the time shown in the label.
  timer.SetTimer(
      "bonus", clock.NowUtc() + hours(1) + minutes(30), hours(2),
      [&](engine::Node& n) { calls.push_back(n.GetName()); }, engine::Ref<engine::Text>(label),
      engine::Ref<engine::Image>(gauge), "Next in ", "!");
  EXPECT_EQ(timer.Status(), 1);
  EXPECT_EQ(label.GetString(), "Next in 01:30:00!");
  EXPECT_FLOAT_EQ(gauge.GetFillAmount(), 0.25f);

  Run(0.5f, 0.05f);  // the same UTC second: the label is left alone
  EXPECT_EQ(label.GetString(), "Next in 01:30:00!");
  Run(0.5f, 0.05f);
  EXPECT_EQ(label.GetString(), "Next in 01:29:59!");

  // One second has already run, leaving 89 min 59 s, so this jump leaves 2 s and the next frame
  // 1.95 s.
  clock.Advance(minutes(89) + seconds(57));
  Run(0.05f, 0.05f);
  EXPECT_EQ(label.GetString(), "Next in 00:00:01!");  // 1.95 s left: whole seconds shown
  Run(0.95f, 0.05f);
  Run(0.9f, 0.05f);  // rewritten at the exact second with 1 s left, then left alone
  EXPECT_EQ(label.GetString(), "Next in 00:00:01!");
  EXPECT_TRUE(calls.empty());
  // The last 0.1 s. On reaching the target the label is emptied, the gauge is full, the status
  // goes from 1 to -1 and the callback receives the node that carries the timer.
  Run(0.1f, 0.05f);
  EXPECT_EQ(label.GetString(), "");
  EXPECT_EQ(gauge.GetFillAmount(), 1);
  EXPECT_EQ(timer.Status(), -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Bonus Timer"}));
  Run(3, 0.05f);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CountersFixture, TimerWithAPastTargetCallsBackAtOnceAndNeverTouchesItsLabel) {
  engine::Text& label = Label("Quest Timer");
  label.SetText("untouched");
  Timer& timer = label.GetNode().AddComponent<Timer>();
  int called = 0;
  // A target equal to the current time already counts as reached. The callback runs inside the
  // call, before any frame, and the label is not emptied as it is when a running timer ends.
  timer.SetNormalTimer("quest", clock.NowUtc(), hours(24), engine::Ref<engine::Text>(label),
                       [&](engine::Node&) { ++called; });
  EXPECT_EQ(called, 1);
  EXPECT_EQ(timer.Status(), -1);
  Run(2, 0.05f);
  EXPECT_EQ(label.GetString(), "untouched");
  EXPECT_EQ(called, 1);
}

TEST_F(CountersFixture, NormalTimerFormsAndResetKeepTheForm) {
  engine::Text& label = Label("Gift Timer");
  Timer& timer = label.GetNode().AddComponent<Timer>();
  // A reset relies on the label and form given by an earlier start, so before one it does nothing
  // and the status stays 0.
  timer.ResetTimer(clock.NowUtc() + hours(1));  // never started: nothing
  EXPECT_EQ(timer.Status(), 0);
  EXPECT_EQ(label.GetString(), "");

  // The normal form shows two neighbouring units and picks them by size: 26 hours become days and
  // hours, and 45 seconds still show a zero minute.
  const std::pair<system_clock::duration, const char*> cases[] = {
      {hours(1) + minutes(30), "1h 30m"}, {seconds(45), "0m 45s"}, {hours(26), "1d 2h"}};
  for (auto [left, text] : cases) {
    timer.SetNormalTimer("gift", clock.NowUtc() + left, hours(0), engine::Ref<engine::Text>(label), nullptr);
    EXPECT_EQ(label.GetString(), text);
    EXPECT_EQ(timer.Type(), "normal");
  }
  timer.ResetTimer(clock.NowUtc() + minutes(5));
  EXPECT_EQ(label.GetString(), "5m 0s");
  EXPECT_EQ(timer.Status(), 1);
}

TEST_F(CountersFixture, TimerDrivesAGageWhenGivenOne) {
  engine::Node& barNode = scene.CreateNode("Bar");
  barNode.AddComponent<engine::Image>();
  Gage& gage = barNode.AddComponent<Gage>();
  gage.Init(200, 0);
  Timer& timer = scene.CreateNode("Free Chips").AddComponent<Timer>();
  // 45 of 60 minutes left gives 0.25. After 15 more minutes 30 are left, which gives 0.5; the
  // single 0.05 s frame adds far less than the tolerance.
  timer.SetTimer("chips", clock.NowUtc() + minutes(45), hours(1), nullptr, {}, engine::Ref<Gage>(gage), "",
                 "");
  EXPECT_FLOAT_EQ(gage.FillRate(), 0.25f);
  clock.Advance(minutes(15));
  Run(0.05f, 0.05f);
  EXPECT_NEAR(gage.FillRate(), 0.5f, 1e-3);
  // With the full hour ahead again the bar drops back to empty, without waiting for a frame.
  timer.ResetTimer(clock.NowUtc() + minutes(60));
  EXPECT_NEAR(gage.FillRate(), 0, 1e-6);
}

// --- ImageAnimation ---

std::shared_ptr<const engine::Sprite> TestSprite(const char* name, float w) {
  auto s = std::make_shared<engine::Sprite>();
  s->name = name;
  // Each test sprite is square with its own width, so the node's size also tells which frame is
  // showing.
  s->size = {w, w};
  return s;
}

TEST_F(CountersFixture, ImageAnimationLoopsItsFramesAtTheGivenRate) {
  auto& resources = engine::Resources::Instance();
  resources.AddImage("Images/test_light/0", TestSprite("light0", 40));
  resources.AddImage("Images/test_light/1", TestSprite("light1", 60));
  engine::Node& node = scene.CreateNode("Light");
  auto& image = node.AddComponent<engine::Image>();
  ImageAnimation& animation = node.AddComponent<ImageAnimation>();
  animation.SetSprite("Images/test_light", false);
  ASSERT_EQ(animation.frames.size(), 2u);
  EXPECT_FALSE(image.IsEnabled());

  animation.Play(2, true);
  EXPECT_TRUE(image.IsEnabled());
  EXPECT_EQ(image.GetSprite()->name, "light0");
  EXPECT_EQ(node.GetSize(), (engine::Vec2{40, 40}));  // each frame at its own size
  // 0.495 s is 99 steps, one short of the 100 that a frame lasts at 2 per second. The next run of
  // 0.01 s crosses that point.
  Run(0.495f);
  EXPECT_EQ(image.GetSprite()->name, "light0");
  Run(0.01f);  // 100 fixed steps at 2 frames per second
  EXPECT_EQ(image.GetSprite()->name, "light1");
  EXPECT_EQ(node.GetSize(), (engine::Vec2{60, 60}));
  Run(0.5f);
  EXPECT_EQ(image.GetSprite()->name, "light0");
  // Stopping with false hides the image and keeps the current frame, which the single-picture case
  // below then picks up as its second frame.
  animation.StopPlay(false);
  Run(1);
  EXPECT_EQ(image.GetSprite()->name, "light0");
  EXPECT_FALSE(image.IsEnabled());

  // One picture alternates with what the image showed; none leaves nothing to play.
  resources.AddImage("Images/test_single/0", TestSprite("single", 10));
  animation.SetSprite("Images/test_single", false);
  EXPECT_TRUE(image.IsEnabled());
  ASSERT_EQ(animation.frames.size(), 2u);
  EXPECT_EQ(animation.frames[1]->name, "light0");
  animation.SetSprite("Images/test_nothing_here", true);
  EXPECT_EQ(animation.current_frame, -1);
  animation.Play(2, true);
  EXPECT_EQ(animation.status_play, 0);
}

TEST_F(CountersFixture, BlinkIsATriangleWaveAndStopRestoresTheBase) {
  engine::Node& node = scene.CreateNode("Blinker");
  auto& image = node.AddComponent<engine::Image>();
  ImageAnimation& animation = node.AddComponent<ImageAnimation>();
  const engine::Color base{1, 1, 1, 1}, target{1, 0, 0, 1};
  animation.Blink(base, target, 1);
  // Only green and blue differ between the two colours, so green shows the wave: from 1 down to 0
  // in the first half second and back up in the second.
  Run(0.25f, 0.05f);
  EXPECT_NEAR(image.GetColor().g, 0.5f, 1e-3);
  Run(0.25f, 0.05f);
  EXPECT_NEAR(image.GetColor().g, 0, 1e-3);
  Run(0.25f, 0.05f);
  EXPECT_NEAR(image.GetColor().g, 0.5f, 1e-3);
  animation.StopBlink();
  EXPECT_EQ(image.GetColor(), base);
  // Running on after the stop shows that no later frame writes the colour again.
  Run(0.3f, 0.05f);
  EXPECT_EQ(image.GetColor(), base);
}

}  // namespace
}  // namespace game
