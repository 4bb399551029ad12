#include "engine/routine.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace engine {
namespace {

struct FixedCounter : Component {
  int fixed = 0;
  int frames = 0;
  void FixedUpdate(float dt) override {
    EXPECT_FLOAT_EQ(dt, 0.005f);
    ++fixed;
  }
  void Update(float) override { ++frames; }
};

TEST(FrameLoop, FixedStepsAreCaughtUpEachFrame) {
  Engine engine;
  auto& counter = engine.GetScene().CreateNode("C").AddComponent<FixedCounter>();
  engine.Step(1.0f / 60);  // 3.33 steps owed: 3 now, the remainder carries over
  EXPECT_EQ(counter.fixed, 3);
  engine.Step(1.0f / 60);
  EXPECT_EQ(counter.fixed, 6);
  engine.Step(1.0f / 60);  // 0.05 s in all: exactly 10
  EXPECT_EQ(counter.fixed, 10);
  engine.Step(0.5f);  // a long frame owes 100 steps, all run in that frame
  EXPECT_EQ(counter.fixed, 110);
  EXPECT_EQ(counter.frames, 4);
  engine.GetScene().SetTimeScale(0);  // paused: frames go on, fixed steps and scaled time stop
  engine.Step(0.1f);
  EXPECT_EQ(counter.fixed, 110);
  EXPECT_EQ(counter.frames, 5);
  EXPECT_NEAR(engine.GetScene().Time().time, 0.55, 1e-6);
  EXPECT_NEAR(engine.GetScene().Time().unscaled_time, 0.65, 1e-6);
}

Routine Timeline(Scene* scene, std::vector<std::pair<std::string, double>>* log) {
  log->emplace_back("start", scene->Time().time);
  co_await NextFrame{};
  log->emplace_back("next", scene->Time().time);
  co_await WaitSeconds{0.5f};
  log->emplace_back("half", scene->Time().time);
  co_await WaitSecondsRealtime{0.1f};
  log->emplace_back("real", scene->Time().unscaled_time);
}

TEST(Routines, WaitsFollowTheVirtualClock) {
  Engine engine;
  Scene& scene = engine.GetScene();
  std::vector<std::pair<std::string, double>> log;
  scene.CreateNode("Host").StartRoutine(Timeline(&scene, &log));
  ASSERT_EQ(log.size(), 1u);  // runs at once up to its first wait
  engine.Step(0.1f);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NEAR(log[1].second, 0.1, 1e-6);
  for (int i = 0; i < 4; ++i) engine.Step(0.1f);
  EXPECT_EQ(log.size(), 2u);  // 0.5 s, only 0.4 s passed since the wait began
  engine.Step(0.1f);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NEAR(log[2].second, 0.6, 1e-6);
  scene.SetTimeScale(0);  // realtime waits ignore the time scale
  engine.Step(0.05f);
  EXPECT_EQ(log.size(), 3u);
  engine.Step(0.05f);
  ASSERT_EQ(log.size(), 4u);
}

Routine Child(int* value) {
  co_await WaitSeconds{0.2f};
  *value = 42;
}

Routine Parent(int* value, int* seen, bool* flag, bool* finished) {
  co_await Child(value);
  *seen = *value;
  co_await [flag] { return *flag; };  // any bool callable is a condition
  *finished = true;
}

TEST(Routines, ChildRoutinesAndConditions) {
  Engine engine;
  int value = 0, seen = 0;
  bool flag = false, finished = false;
  Node& host = engine.GetScene().CreateNode("Host");
  RoutineHandle h = host.StartRoutine(Parent(&value, &seen, &flag, &finished));
  engine.Step(0.1f);
  engine.Step(0.1f);
  EXPECT_EQ(value, 42);  // the child ended in this frame's routine step
  engine.Step(0.1f);
  EXPECT_EQ(seen, 42);
  engine.Step(0.1f);
  EXPECT_FALSE(finished);
  flag = true;
  engine.Step(0.1f);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(h.IsRunning());
}

struct Pending {
  std::function<void(std::string)> done;
};

// Stands for a request: the answer arrives whenever the test calls `done`.
Completion<std::string> Ask(std::shared_ptr<Pending> p) {
  return {[p](std::function<void(std::string)> done) { p->done = std::move(done); }};
}

Routine Request(std::shared_ptr<Pending> p, std::string* out) {
  std::string answer = co_await Ask(p);
  *out = answer;
  // The same written in place (nothing captured by value: see the GCC 12 note in routine.h).
  *out += co_await Completion<std::string>{[](std::function<void(std::string)> done) { done("!"); }};
  co_await WaitUntil{[&p] { return p != nullptr; }};
}

TEST(Routines, CompletionResumesAfterTheCallbackAndStopsWithTheHost) {
  Engine engine;
  Scene& scene = engine.GetScene();
  auto pending = std::make_shared<Pending>();
  std::string got;
  Node& host = scene.CreateNode("Host");
  RoutineHandle h = host.StartRoutine(Request(pending, &got));
  engine.Step(0.1f);
  ASSERT_TRUE(pending->done);
  pending->done("answer");
  EXPECT_EQ(got, "");  // resumes in the routine step, not inside the callback
  engine.Step(0.1f);
  EXPECT_EQ(got, "answer");
  engine.Step(0.1f);
  EXPECT_EQ(got, "answer!");
  engine.Step(0.1f);
  EXPECT_FALSE(h.IsRunning());

  // The host goes before the answer: the routine is gone, and a late answer is harmless.
  Node& host2 = scene.CreateNode("Host2");
  std::string got2;
  RoutineHandle h2 = host2.StartRoutine(Request(pending, &got2));
  host2.Destroy();
  engine.Step(0.1f);
  EXPECT_FALSE(h2.IsRunning());
  pending->done("late");
  engine.Step(0.1f);
  EXPECT_EQ(got2, "");
}

TEST(Routines, DelayedActionsAndStopping) {
  Engine engine;
  Scene& scene = engine.GetScene();
  int fired = 0;
  Node& host = scene.CreateNode("Host");
  scene.Delay(0.25f, [&] { fired += 1; });
  scene.Delay(
      0.25f, [&] { fired += 10; }, &host);
  scene.Delay(
      1.0f, [&] { fired += 100; }, &host);
  engine.Step(0.2f);
  EXPECT_EQ(fired, 0);
  engine.Step(0.1f);
  EXPECT_EQ(fired, 11);
  host.Destroy();
  engine.Step(0.01f);  // destroyed at the end of this frame
  engine.Step(1.0f);
  EXPECT_EQ(fired, 11);  // dropped with its host

  auto forever = [](int* n) -> Routine {
    while (true) {
      ++*n;
      co_await NextFrame{};
    }
  };
  int n = 0;
  Node& other = scene.CreateNode("Other");
  RoutineHandle h = other.StartRoutine(forever(&n));
  engine.Step(0.1f);
  h.Stop();
  engine.Step(0.1f);
  EXPECT_EQ(n, 2);
  other.StartRoutine(forever(&n));
  other.StopAllRoutines();
  engine.Step(0.1f);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(scene.Routines().Count(), 0u);
}

}  // namespace
}  // namespace engine
