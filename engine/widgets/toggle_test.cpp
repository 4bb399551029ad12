/*
 * Drives a toggle through simulated pointer events and direct calls, and checks its value, its
 * graphic and the listener calls together. The fixture builds a small scene whose listener records
 * each value in `events`. A test acts through Tap() or a setter, then compares that record with
 * the toggle's state.
 */
#include "engine/widgets/toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "engine/event_system.h"
#include "engine/render/image.h"
#include "engine/view.h"

namespace engine {
namespace {

struct ToggleFixture : ::testing::Test {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& view = scene.CreateNode("View");
  Node& node = scene.CreateNode("Toggle", &view);
  Node& check = scene.CreateNode("Checkmark", &node);
  Toggle* toggle = nullptr;
  std::vector<bool> events;

  void SetUp() override {
    view.AddComponent<View>(0);
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    node.SetSizeDelta({60, 60});
    node.AddComponent<Image>();
    toggle = &node.AddComponent<Toggle>();
    toggle->SetGraphic(&check);
    toggle->AddOnValueChanged([this](bool on) { events.push_back(on); });
    // One frame runs before the tests begin, so the scene has been stepped once when the first tap
    // arrives.
    engine.Step(0.016f);
  }
  // Design point (0, 0) is the centre of the 60 x 60 toggle, so press and release both land on it.
  void Tap() {
    scene.Events().PointerDown({0, 0});
    scene.Events().PointerUp({0, 0});
  }
};

TEST_F(ToggleFixture, TapFlipsValueShowsGraphicAndRaisesEachChange) {
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_FALSE(check.IsActiveSelf());
  Tap();
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check.IsActiveSelf());
  Tap();
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_FALSE(check.IsActiveSelf());
  EXPECT_EQ(events, (std::vector<bool>{true, false}));
  // Setting the value it already has is no change.
  toggle->SetIsOn(false);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(ToggleFixture, SetWithoutNotifyAndNonInteractable) {
  toggle->SetIsOnWithoutNotify(true);
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(check.IsActiveSelf());
  EXPECT_TRUE(events.empty());

  toggle->SetInteractable(false);
  Tap();
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(events.empty());
  // A press that leaves the toggle before release is no click.
  toggle->SetInteractable(true);
  scene.Events().PointerDown({0, 0});
  // The toggle reaches 30 units from its centre, so (300, 300) is well outside it.
  scene.Events().PointerUp({300, 300});
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace engine
