/*
 * Checks the effects by stepping a real engine in small fixed frames and reading the node, its
 * graphics and the component's public phases. The expected numbers follow from the speeds worked
 * out at each start call. Effects started by a routine get one extra Step before their phase is
 * checked, while pop, fill, scale and fades without a delay are active as soon as the call
 * returns.
 */
#include "game/ui/animating.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/text.h"

namespace game {
namespace {

constexpr float STEP = 0.005f;

struct AnimatingFixture : ::testing::Test {
  // The engine must stay the first member: scene and node are initialised from it, in order of
  // declaration.
  engine::Engine engine;
  engine::Scene& scene = engine.GetScene();
  engine::Node& node = scene.CreateNode("Element");
  engine::Image* image = nullptr;

  Animating& Add(bool withImage = true) {
    // The image goes on before the component, which looks up its graphics in Awake.
    if (withImage) image = &node.AddComponent<engine::Image>();
    return node.AddComponent<Animating>();
  }
  // Frames of `dt` for `seconds` (rounded to whole frames).
  void Run(float seconds, float dt = STEP) {
    // Rounding matters because a quotient such as 0.3 / 0.005 may fall just under 60, and
    // truncation would lose a frame.
    int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) engine.Step(dt);
  }
  float Scale() const { return node.GetScale().x; }
};

TEST_F(AnimatingFixture, PopupFromZeroPeaksAtPointThreeAndSettlesAtPointThreeFive) {
  node.SetScale(0);
  Animating& a = Add();
  a.Popup(0, 1, 1.2f);
  EXPECT_EQ(a.state_popup, 1);  // no delay: the pop is on at once
  // The speed is 4 per second, so a frame of 0.05 moves 0.2: six frames reach 1.2 and the seventh
  // comes back to 1.
  Run(0.3f, 0.05f);
  EXPECT_NEAR(Scale(), 1.2f, 1e-4);
  Run(0.05f, 0.05f);
  EXPECT_NEAR(Scale(), 1.0f, 1e-4);
  EXPECT_EQ(a.state_popup, 0);
}

TEST_F(AnimatingFixture, DelayedPopupLeavesTheElementAloneUntilItsDelay) {
  node.SetScale(0);
  Animating& a = Add();
  a.Popup(0.5f, 1, 1.2f);
  // Nine frames leave about 0.05 of the delay. The three that follow allow for rounding on the
  // frame where it runs out.
  Run(0.45f, 0.05f);
  EXPECT_EQ(Scale(), 0);
  EXPECT_EQ(a.state_popup, 0);
  Run(0.15f, 0.05f);
  EXPECT_GT(Scale(), 0);
}

TEST_F(AnimatingFixture, PulseTakesHalfASecondAndRepeatsEveryPeriod) {
  Animating& a = Add();
  node.SetScale(1);
  a.Popup(0, 1, 1.5f);  // a running pop is stopped by the pulse
  a.PopLoop(2, 1, 1.2f, 0.9f, 0);
  EXPECT_EQ(a.state_poploop, 0);  // routine-started: never inside the call
  engine.Step(STEP);              // the pulse starts in this frame's routine step
  EXPECT_EQ(a.state_popup, 0);
  EXPECT_EQ(a.state_poploop, 1);
  float highest = 0, lowest = 2;
  // At 1.2 per second a frame moves 0.006, so these 100 frames cover the 0.6 path from 1 to 1.2,
  // 0.9 and back.
  for (int i = 0; i < 100; ++i) {
    engine.Step(STEP);
    highest = std::max(highest, Scale()), lowest = std::min(lowest, Scale());
  }
  EXPECT_NEAR(highest, 1.2f, 1e-4);
  EXPECT_NEAR(lowest, 0.9f, 1e-4);
  Run(0.01f);
  EXPECT_NEAR(Scale(), 1.0f, 1e-4);
  EXPECT_EQ(a.state_poploop, 0);
  Run(1.4f);
  EXPECT_EQ(a.state_poploop, 0);
  Run(0.15f);  // two seconds after the first pulse began
  EXPECT_NE(a.state_poploop, 0);

  // A pop started between two pulses is not stopped when the next pulse comes round.
  Run(1.75f);  // 0.2 s before the third pulse
  ASSERT_EQ(a.state_poploop, 0);
  // The pop needs 0.3 s to its peak, so it is still rising when the pulse arrives about 0.2 s
  // later. Only the first round of the pulse routine stops a pop.
  node.SetScale(0);
  a.Popup(0, 1, 1.2f);  // 0.35 s from scale 0
  for (int i = 0; i < 60 && a.state_poploop == 0; ++i) engine.Step(STEP);
  EXPECT_NE(a.state_poploop, 0);
  EXPECT_EQ(a.state_popup, 1);
}

TEST_F(AnimatingFixture, ShakeTakesTheOuterAnglesOnlyWhenTheyLieOnTheirSides) {
  Animating& still = Add();
  still.ShakeLoop(2, 0, -15, 15, 0);
  EXPECT_EQ(still.leftAngle, 0);
  EXPECT_EQ(still.rightAngle, 0);
  Run(0.3f);
  EXPECT_EQ(node.GetRotation(), 0);

  still.ShakeLoop(2, 0, 15, -15, 0);
  engine.Step(STEP);  // starts
  ASSERT_EQ(still.state_shakeloop, 1);
  Run(0.15f);
  // The tolerance covers a frame of drift: the angle moves 0.5 degrees per frame on the first leg
  // and 0.75 on the middle one.
  EXPECT_NEAR(node.GetRotation(), 15, 1.1f);
  Run(0.2f);
  EXPECT_NEAR(node.GetRotation(), -15, 1.1f);
  Run(0.165f);  // 0.5 s and a frame or two of float dust
  EXPECT_NEAR(node.GetRotation(), 0, 1e-4);
  EXPECT_EQ(still.state_shakeloop, 0);
  Run(1.5f);  // it shakes again two seconds after it began
  EXPECT_NE(still.state_shakeloop, 0);
}

TEST_F(AnimatingFixture, TintLegsTakeTwiceThePeriodEachWay) {
  Animating& a = Add();
  const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 0.5f};
  image->SetColor(red);
  a.TintLoop(0.5f, red, blue, "Image", 0);
  engine.Step(STEP);
  ASSERT_EQ(a.state_tintloop, 1);
  auto expectNear = [&](engine::Color want) {
    engine::Color c = image->GetColor();
    EXPECT_NEAR(c.r, want.r, 0.011f);
    EXPECT_NEAR(c.g, want.g, 0.011f);
    EXPECT_NEAR(c.b, want.b, 0.011f);
    EXPECT_NEAR(c.a, want.a, 0.011f);
  };
  // Period 0.5 makes a leg of one second, so half a second is the midpoint of every channel, alpha
  // included: 0.75 between 1 and 0.5.
  Run(0.5f);
  expectNear({0.5f, 0, 0.5f, 0.75f});
  Run(0.5f);
  expectNear(blue);
  Run(0.5f);
  expectNear({0.5f, 0, 0.5f, 0.75f});
  EXPECT_EQ(a.state_tintloop, -1);  // on the way back
  Run(0.5f);
  expectNear(red);
  Run(0.1f);
  EXPECT_EQ(a.state_tintloop, 1);
  EXPECT_LT(image->GetColor().r, 1);

  // Any other type, or a missing graphic, starts nothing.
  Animating& other = scene.CreateNode("Bare").AddComponent<Animating>();
  other.TintLoop(0.5f, red, blue, "Text", 0);
  other.TintLoop(0.5f, red, blue, "Sprite", 0);
  Run(0.1f);
  EXPECT_EQ(other.state_tintloop, 0);
}

TEST_F(AnimatingFixture, FillClampsItsTargetAndNeedsAnImage) {
  Animating& a = Add();
  image->SetType(3);
  image->SetFillAmount(0);
  a.FillTo(1, 1.7f, 0);
  EXPECT_EQ(a.fillTarget, 1);
  Run(0.5f);
  EXPECT_NEAR(image->GetFillAmount(), 0.5f, 0.01f);
  Run(0.51f);
  EXPECT_EQ(image->GetFillAmount(), 1);
  EXPECT_EQ(a.state_fillto, 0);
  a.FillTo(0.5f, -3, 0.2f);
  EXPECT_EQ(a.fillTarget, 0);
  Run(0.19f);
  EXPECT_EQ(image->GetFillAmount(), 1);
  // Covers the last 0.01 s of the delay, the 0.5 s fill and a frame or two of rounding.
  Run(0.52f);
  EXPECT_EQ(image->GetFillAmount(), 0);

  Animating& bare = scene.CreateNode("Bare").AddComponent<Animating>();
  bare.FillTo(1, 1, 0);
  EXPECT_EQ(bare.state_fillto, 0);
}

TEST_F(AnimatingFixture, MoveTargetIsTakenAtTheCallAndTheElementIsShownWhenItStarts) {
  Animating& a = Add();
  node.SetLocalPosition({10, 0});
  a.MoveBy(1, {100, 0}, 0.5f);
  node.SetLocalPosition({0, 0});
  node.SetActive(false);
  EXPECT_EQ(a.moveTarget, (engine::Vec2{110, 0}));
  EXPECT_FLOAT_EQ(a.moveSpeed, 100);
  Run(0.45f);
  EXPECT_FALSE(node.IsActiveSelf());
  Run(0.1f);
  EXPECT_TRUE(node.IsActiveSelf());
  EXPECT_EQ(a.state_move, 1);
  // The move began about 0.05 s before this run, so 0.55 s at 100 per second gives 55. Starting
  // from 0 instead of 10, it needs 1.1 s to reach 110.
  Run(0.5f);
  EXPECT_NEAR(node.GetLocalPosition().x, 55, 1);
  Run(0.65f);
  EXPECT_EQ(node.GetLocalPosition(), (engine::Vec2{110, 0}));
  EXPECT_EQ(a.state_move, 0);

  a.MoveTo(0.5f, {110, 50}, 0);
  EXPECT_FLOAT_EQ(a.moveSpeed, 100);
  engine.Step(STEP);  // starts on the next frame, not inside the call
  // The frame that starts the move does not yet shift the node: the routine sets the phase after
  // that frame's Update has run.
  EXPECT_EQ(node.GetLocalPosition(), (engine::Vec2{110, 0}));
  Run(0.51f);
  EXPECT_EQ(node.GetLocalPosition(), (engine::Vec2{110, 50}));
}

TEST_F(AnimatingFixture, DelayedScaleStopsPopAndPulseButAnImmediateOneDoesNot) {
  engine::Node& other = scene.CreateNode("Other");
  other.SetScale(0);
  Animating& now = other.AddComponent<Animating>();
  now.Popup(0, 1, 1.2f);
  now.ScaleTo(0.1f, 0.5f, 0);
  Run(0.05f);
  EXPECT_EQ(now.state_popup, 1);

  Animating& a = Add();
  node.SetScale(0);
  a.Popup(0, 1, 1.2f);
  a.ScaleTo(0.1f, 0.5f, 0.1f);
  // By the end of the delay the pop has raised the scale to about 0.4. The scale speed was set
  // from 0 to 0.5 in 0.1 s, 5 per second, so the rest takes about 0.02 s.
  Run(0.105f);
  EXPECT_EQ(a.state_popup, 0);
  Run(0.2f);
  EXPECT_EQ(Scale(), 0.5f);
  EXPECT_EQ(a.state_scaleto, 0);
}

TEST_F(AnimatingFixture, FadesActOnTheNamedGraphicAndSwitchItOn) {
  Animating& bare = scene.CreateNode("Bare").AddComponent<Animating>();
  bare.FadeOut(1, "Image", 0);
  bare.FadeTo(1, 0.5f, "Text", 0);
  EXPECT_EQ(bare.state_fadeout, 0);
  EXPECT_EQ(bare.state_fadeto, 0);

  auto& text = node.AddComponent<engine::Text>("Hello");
  Animating& a = Add();
  image->SetEnabled(false);
  a.FadeTo(1, 0.5f, "Image", 0.2f);
  a.FadeOut(0.5f, "Label", 0);  // anything but "Image" is the label
  EXPECT_EQ(a.state_fadeout, 2);
  Run(0.19f);
  EXPECT_FALSE(image->IsEnabled());
  // The label fades at 2 per second: 1 - 2 * 0.19 = 0.62. The image is still waiting out its 0.2 s
  // and stays off.
  EXPECT_NEAR(text.GetAlpha(), 0.62f, 0.01f);
  Run(0.32f);
  EXPECT_EQ(text.GetAlpha(), 0);
  EXPECT_TRUE(image->IsEnabled());
  Run(1.0f);
  EXPECT_EQ(image->GetAlpha(), 0.5f);
  EXPECT_EQ(image->GetColor().r, 1);  // only the opacity changes
  EXPECT_EQ(a.state_fadeto, 0);
}

TEST_F(AnimatingFixture, RotationsNormaliseTheStartAngle) {
  Animating& a = Add();
  node.SetRotation(370);
  a.RotateBy(1, 90, 0);
  engine.Step(STEP);
  EXPECT_EQ(a.baseDegree, 10);
  EXPECT_EQ(a.targetDegree, 100);
  Run(0.5f);
  EXPECT_NEAR(node.GetRotation(), 55, 0.5f);
  Run(0.51f);
  EXPECT_EQ(node.GetRotation(), 100);
  EXPECT_EQ(a.state_rotateby, 0);

  a.RotateLoop(180, 0);
  engine.Step(STEP);
  Run(1);
  // 100 plus 180 is 280; another second makes 460, which is 100 after wrapping.
  EXPECT_NEAR(node.GetRotation(), 280, 0.5f);
  Run(1);
  EXPECT_NEAR(node.GetRotation(), 100, 0.5f);  // wrapped past 360
}

}  // namespace
}  // namespace game
