/*
 * Runs emitters inside a real Engine and Scene with fixed 1/60 s steps and checks them through
 * their particle list and the draw commands they produce. The expected values come from closed
 * formulas, with tolerances for the error of stepping.
 */
#include "engine/particle_emitter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

constexpr float kFrame = 1.0f / 60;

// Equal ends make every range return its lower bound, so all particles of a burst move alike and
// can be predicted.
ParticleSettings Straight() {
  ParticleSettings s;
  s.life_min = s.life_max = 1;
  s.speed_min = s.speed_max = 100;
  s.angle_min = s.angle_max = 90;  // straight up
  s.scale_start = 1, s.scale_end = 0;
  s.alpha_start = 1, s.alpha_end = 0;
  return s;
}

// Each visible particle adds one command, and nothing else in the scene is expected to draw, so
// the command count is the particle count.
size_t Quads(Scene& scene) {
  DrawContext context;
  scene.Draw(context);
  return context.Commands().size();
}

TEST(Particles, ABurstFliesFadesShrinksAndEnds) {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& view = scene.CreateNode("View");
  view.AddComponent<View>();
  Node& node = scene.CreateNode("Burst", &view);
  node.SetLocalPosition({50, 0});
  auto& emitter = node.AddComponent<ParticleEmitter>();
  ParticleSettings s = Straight();
  s.gravity = {0, -100};
  emitter.Configure(s);
  emitter.Burst(12);
  ASSERT_EQ(emitter.Particles().size(), 12u);
  EXPECT_EQ(Quads(scene), 12u);
  for (int i = 0; i < 30; ++i) engine.Step(kFrame);  // half the life
  // Refers into the emitter's vector, so it must not be used after the later steps erase the
  // particles.
  const auto& p = emitter.Particles().front();
  EXPECT_NEAR(p.position.x, 0, 1e-3);
  // 50 - 12.5 = 37.5; velocity is updated before position, so the stepped result is about 37.1.
  EXPECT_NEAR(p.position.y, 100 * 0.5f - 0.5f * 100 * 0.25f, 1.5f);  // v t + g t^2 / 2, stepped
  EXPECT_NEAR(p.Alpha(emitter.Settings()), 0.5f, 0.02f);
  EXPECT_NEAR(p.Scale(emitter.Settings()), 0.5f, 0.02f);
  DrawContext context;
  scene.Draw(context);
  ASSERT_EQ(context.Commands().size(), 12u);
  EXPECT_NEAR(context.Commands()[0].color.a, 0.5f, 0.02f);
  // The first vertex of a quad is its bottom-left corner: 50 - 6 = 44.
  EXPECT_NEAR(context.Vertices()[context.Commands()[0].first].pos.x, 50 - 12 * 0.5f,
              0.5f);  // half size 12, scale 0.5

  // 61 steps in all, one more than the life of 1 s, so rounding in the summed age cannot keep a
  // particle alive.
  for (int i = 0; i < 31; ++i) engine.Step(kFrame);
  EXPECT_TRUE(emitter.Particles().empty());
  EXPECT_FALSE(emitter.IsActive());
  EXPECT_EQ(Quads(scene), 0u);
}

TEST(Particles, RateDurationAndCapBoundTheEmission) {
  Engine engine;
  Scene& scene = engine.GetScene();
  auto& emitter = scene.CreateNode("Sparkles").AddComponent<ParticleEmitter>();
  ParticleSettings s = Straight();
  s.life_min = s.life_max = 10;
  s.rate = 30;
  s.duration = 0.5f;
  emitter.Configure(s);
  emitter.Play();
  for (int i = 0; i < 60; ++i) engine.Step(kFrame);
  EXPECT_FALSE(emitter.IsEmitting());
  // 30 per second for 0.5 s is 15; a fraction left in the carry may cost one.
  EXPECT_NEAR(static_cast<double>(emitter.Particles().size()), 15, 1);

  s.max_particles = 20;
  emitter.Configure(s);
  emitter.Burst(100);
  EXPECT_EQ(emitter.Particles().size(), 20u);  // 15 alive + 5
}

TEST(Particles, SameSeedSameBurstAndTheNodeGoesWhenDone) {
  Engine engine;
  Scene& scene = engine.GetScene();
  ParticleSettings s;  // ranges of speed, angle and life
  s.seed = 42;
  s.destroy_when_done = true;
  Node& a = scene.CreateNode("A");
  Node& b = scene.CreateNode("B");
  auto& ea = a.AddComponent<ParticleEmitter>();
  auto& eb = b.AddComponent<ParticleEmitter>();
  ea.Configure(s);
  eb.Configure(s);
  ea.Burst(8);
  eb.Burst(8);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(ea.Particles()[i].velocity, eb.Particles()[i].velocity);
    EXPECT_EQ(ea.Particles()[i].life, eb.Particles()[i].life);
  }
  // Guards against a generator that repeats one value, which would also pass the comparison above.
  EXPECT_NE(ea.Particles()[0].velocity, ea.Particles()[1].velocity);
  // Taken while the node lives; after the steps `a` and `ea` may no longer be used, but the handle
  // can still be asked.
  Ref<Node> gone(&a);
  for (int i = 0; i < 90; ++i) engine.Step(kFrame);  // longer than life_max
  EXPECT_FALSE(gone);
}

}  // namespace
}  // namespace engine
