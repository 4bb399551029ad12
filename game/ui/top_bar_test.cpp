/*
 * Drives a TopBar through an engine stepped at 60 frames a second and checks its parent, position
 * and buttons. The fixture gives it two views and three buttons: gift is the one that gets hidden,
 * shop the one that turns inactive, and profile the one SetView switches. Home is y = 280, so the
 * raised end of a slide is y = 480. The sliding tests start a move, advance time with Run and look
 * at the bar partway and after the end.
 */
#include "game/ui/top_bar.h"

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/view.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60;

struct TopBarFixture : ::testing::Test {
  // Members are initialised in the order of declaration, so the engine must stay before the scene
  // and the bar before the buttons, which are created as its children.
  engine::Engine engine;
  engine::Scene& scene = engine.GetScene();
  engine::Node& mainView = MakeView("MainView", 10);
  engine::Node& themeView = MakeView("ThemeView", 1);
  engine::Node& bar = scene.CreateNode("Top Bar");
  engine::Button& shop = MakeButton("Shop Button");
  engine::Button& gift = MakeButton("Gift Button");
  engine::Button& profile = MakeButton("Profile Button");
  TopBar* top = nullptr;

  void SetUp() override {
    top = &bar.AddComponent<TopBar>().Init({engine::Ref<engine::Button>(gift)},
                                           {engine::Ref<engine::Button>(shop)}, {0, 280},
                                           engine::Ref<engine::Button>(profile));
  }
  engine::Node& MakeView(const char* name, int layer) {
    engine::Node& v = scene.CreateNode(name);
    v.AddComponent<engine::View>(layer);
    return v;
  }
  engine::Button& MakeButton(const char* name) {
    engine::Node& n = scene.CreateNode(name, &bar);
    n.AddComponent<engine::Image>();
    return n.AddComponent<engine::Button>();
  }
  void Run(float seconds) {
    // Rounds to the nearest whole number of frames, so 0.25 s is 15 steps even if the division
    // falls just short of 15.
    for (int i = 0; i < static_cast<int>(seconds / FRAME + 0.5f); ++i) engine.Step(FRAME);
  }
};

TEST_F(TopBarFixture, SetViewMovesTheOneBarBetweenViewsAndOffThem) {
  top->SetView(&mainView, true);
  EXPECT_EQ(bar.GetParent(), &mainView);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 280}));
  EXPECT_TRUE(profile.GetNode().IsActiveSelf());

  top->SetView(nullptr, true);
  EXPECT_EQ(bar.GetParent(), nullptr);
  EXPECT_TRUE(bar.IsAlive());
  EXPECT_EQ(bar.GetComponent<engine::View>(), nullptr);  // a root without a view is not drawn

  // Moved away from home first, so the check below proves that SetView restores the position.
  bar.SetLocalPosition({5, 5});
  top->SetView(&themeView, false);
  EXPECT_EQ(bar.GetParent(), &themeView);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 280}));
  EXPECT_FALSE(profile.GetNode().IsActiveSelf());
}

TEST_F(TopBarFixture, ShowOverLiftsTheBarOverAPopupAndSlidesItIn) {
  top->SetView(&mainView, true);
  engine::Node& popup = scene.CreateNode("Shop Popup", &mainView);
  scene.CreateNode("Shop Panel", &popup);
  top->ShowOver(&popup, false, true);
  EXPECT_EQ(bar.GetParent(), &popup);
  EXPECT_EQ(bar.GetSiblingIndex(), 1);  // drawn over the popup's panel
  EXPECT_FALSE(gift.GetNode().IsActiveSelf());
  EXPECT_FALSE(shop.IsInteractable());
  // No frame has run yet, so this is the raised start, 280 + 200.
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 480}));
  Run(0.25f);
  // Halfway through the slide: 480 - 0.25 * 400 = 380. The tolerance of 2 is less than one frame's
  // travel of about 6.7 units.
  EXPECT_NEAR(bar.GetLocalPosition().y, 380, 2);
  // Brings the total to 0.55 s, just past the end of the 0.5 s slide.
  Run(0.3f);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 280}));
  EXPECT_EQ(top->moveState, 0);

  // Without animation it is at home at once.
  top->ShowOver(&themeView, true, false);
  EXPECT_EQ(bar.GetParent(), &themeView);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 280}));
  EXPECT_TRUE(gift.GetNode().IsActiveSelf());
  EXPECT_TRUE(shop.IsInteractable());
}

TEST_F(TopBarFixture, AnimatedHideBelowStaysInTheOldViewUntilTheSlideEnds) {
  engine::Node& popup = scene.CreateNode("Shop Popup", &mainView);
  top->ShowOver(&popup, false, false);
  top->HideBelow(&mainView, true, true);
  Run(0.4f);
  EXPECT_EQ(bar.GetParent(), &popup);
  // After 0.4 s the bar has risen 0.4 * 400 = 160 units to about y = 440, and the new parent and
  // button states have not been applied yet.
  EXPECT_GT(bar.GetLocalPosition().y, 400);
  EXPECT_FALSE(gift.GetNode().IsActiveSelf());
  Run(0.15f);
  EXPECT_EQ(bar.GetParent(), &mainView);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 280}));
  EXPECT_TRUE(gift.GetNode().IsActiveSelf());
  EXPECT_TRUE(shop.IsInteractable());

  // The target view going away during the slide leaves the bar off every view, alive.
  engine::Node& other = scene.CreateNode("Round Popup", &mainView);
  top->HideBelow(&other, true, true);
  // The bar is still under mainView here, so it does not go with `other`; when the slide ends, the
  // callback finds an empty handle and passes no parent.
  other.Destroy();
  Run(0.6f);
  EXPECT_TRUE(bar.IsAlive());
  EXPECT_EQ(bar.GetParent(), nullptr);
}

TEST_F(TopBarFixture, SecondMoveReplacesTargetSpeedAndCallback) {
  top->SetView(&mainView, true);
  int first = 0, second = 0;
  top->MoveTo(1, {100, 280}, [&] { ++first; });
  Run(0.2f);
  top->MoveTo(0.5f, {0, 0}, [&] { ++second; });
  // The speed is reckoned from where the first slide had got to. After 0.2 s that is about (20,
  // 280), some 280.7 units from the new target, which gives about 561 units per second.
  EXPECT_NEAR(top->moveSpeed, (engine::Vec2{0, 0} - bar.GetLocalPosition()).Length() / 0.5f, 1e-3);
  Run(0.6f);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, 0}));
  // The replaced callback is dropped without being run.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  Run(0.5f);
  EXPECT_EQ(second, 1);  // once, then cleared
}

}  // namespace
}  // namespace game
