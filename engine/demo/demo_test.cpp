/*
 * Runs the demo scene headless and checks it by pixels and through the driver's lookups and
 * gestures. One test compares the frame with a golden image and a few sample points, then taps and
 * drags; the other draws on demand and counts draw commands. Sample points are in design units
 * from the middle of the view, with y up.
 */
#include "engine/demo/demo_scene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/driver/driver.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/render_test_support.h"
#include "engine/render/software_renderer.h"
#include "platform/testing/temp_folder.h"

namespace engine {
namespace {

struct Rgb {
  int r, g, b;
};
Rgb PixelOf(SoftwareRenderer& r, Vec2 design) {
  Vec2 p = r.DesignToPixel(design);
  uint32_t argb = r.PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
  return {static_cast<int>(argb >> 16 & 255), static_cast<int>(argb >> 8 & 255),
          static_cast<int>(argb & 255)};
}

TEST(EngineDemo, HeadlessFrameShowsTheSceneAndTheDriverPlaysIt) {
  EngineOptions options;
  options.display = DisplayMode::Headless;
  std::string error;
  auto engine = Engine::Create(options, &error);
  ASSERT_TRUE(engine) << error;
  BuildDemoScene(engine->GetScene());
  Driver driver(*engine);
  driver.Advance(1.0f);

  platform::testing::TempFolder folder("demo");
  auto path = folder / "demo.png";
  ASSERT_TRUE(driver.Screenshot(path.string())) << path;
  EXPECT_GT(std::filesystem::file_size(path), 1000u);

  auto& renderer = static_cast<SoftwareRenderer&>(*engine->GetRenderer());
  EXPECT_EQ(testing::GoldenMismatch(renderer, "demo"), "");
  Rgb play = PixelOf(renderer, {-480, 150});  // the green play button, off its label
  // The button's colour has green 0.75 and red 0.25; comparing the two with each other leaves room
  // for the sprite's shading.
  EXPECT_GT(play.g, play.r + 40);
  Rgb background = PixelOf(renderer, {-370, -280});
  EXPECT_LT(background.r, 60);
  EXPECT_GT(background.b, background.r);
  // The list's first row is scrolled partly above its viewport: above the viewport the mask hides it.
  Rgb insideList = PixelOf(renderer, {300, 190});
  Rgb aboveList = PixelOf(renderer, {300, 215});
  EXPECT_GT(insideList.b, 150);
  EXPECT_LT(aboveList.b, 120);

  DriverResult tap = driver.Tap("DemoView/Buttons/Collect Button");
  ASSERT_TRUE(tap) << tap.message;
  EXPECT_TRUE(driver.ExpectText("DemoView/Counter", "Collected: 2"));
  // The list scrolls with the finger.
  Node* content = driver.Find("DemoView/Room List/Content");
  ASSERT_NE(content, nullptr);
  float before = content->GetAnchoredPosition().y;
  ASSERT_TRUE(driver.Drag("DemoView/Room List", {0, 120}, 0.3f));
  // Only half of the 120 units dragged is required, so the check does not depend on the exact
  // distance scrolled.
  EXPECT_GT(content->GetAnchoredPosition().y, before + 60);
}

TEST(EngineDemo, OnDemandDrawingDrawsOnlyForScreenshots) {
  EngineOptions options;
  options.display = DisplayMode::Headless;
  options.draw = DrawPolicy::OnDemand;
  std::string error;
  auto engine = Engine::Create(options, &error);
  ASSERT_TRUE(engine) << error;
  BuildDemoScene(engine->GetScene());
  Driver driver(*engine);
  driver.Advance(0.5f);
  // Half a second of frames has been stepped by now, so a count of 0 shows that stepping alone
  // drew nothing.
  EXPECT_EQ(engine->GetRenderer()->LastFrameStats().commands, 0);
  platform::testing::TempFolder folder("demo");
  ASSERT_TRUE(driver.Screenshot((folder / "ondemand.png").string()));
  EXPECT_GT(engine->GetRenderer()->LastFrameStats().commands, 20);
  auto& renderer = static_cast<SoftwareRenderer&>(*engine->GetRenderer());
  EXPECT_GT(PixelOf(renderer, {-480, 150}).g, 120);  // the current state, not a stale frame
}

}  // namespace
}  // namespace engine
