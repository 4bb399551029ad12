#include "engine/widgets/scroll_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/view.h"

namespace engine {
namespace {

// Records the drag events it hears, with the content's position at that moment.
class DragRecorder : public Component, public DragHandler {
 public:
  explicit DragRecorder(std::vector<std::string>* log, Node* content) : _log(log), _content(content) {}
  void OnBeginDrag(const PointerEvent&) override { Record("begin"); }
  void OnDrag(const PointerEvent&) override { Record("drag"); }
  void OnEndDrag(const PointerEvent&) override { Record("end"); }

 private:
  void Record(const char* what) {
    _log->push_back(std::string(what) + "@" +
                    std::to_string(static_cast<int>(_content->GetLocalPosition().x)));
  }
  std::vector<std::string>* _log;
  Ref<Node> _content;
};

struct ScrollFixture : ::testing::Test {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& view = scene.CreateNode("View");
  Node& scroll = scene.CreateNode("Scroll", &view);
  Node& content = scene.CreateNode("Content", &scroll);
  ScrollArea* area = nullptr;

  void SetUp() override {
    view.AddComponent<View>(0);
    view.SetAnchors({0, 0}, {1, 1});
    view.SetSizeDelta({0, 0});
    scroll.SetSizeDelta({400, 200});
    area = &scroll.AddComponent<ScrollArea>();
    content.SetSizeDelta({1000, 200});  // 300 units of travel either way
    engine.Step(0.016f);
  }
  // A drag spread over frames so that the scroll area can measure a velocity.
  void Drag(Vec2 from, Vec2 to, int frames) {
    scene.Events().PointerDown(from);
    for (int i = 1; i <= frames; ++i) {
      scene.Events().PointerMove(Vec2::Lerp(from, to, static_cast<float>(i) / frames));
      engine.Step(0.016f);
    }
    scene.Events().PointerUp(to);
  }
};

TEST_F(ScrollFixture, DragMovesContentAlongEnabledAxesAndClampsAtBounds) {
  area->SetInertia(false);
  Drag({0, 0}, {-100, 40}, 5);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, -100);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().y, 0);  // same height as the viewport: cannot move

  Drag({0, 0}, {-600, 0}, 5);  // would pass the right end
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, -300);
  EXPECT_FLOAT_EQ(area->GetHorizontalNormalizedPosition(), 1);
  Drag({0, 0}, {900, 0}, 5);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, 300);
  EXPECT_FLOAT_EQ(area->GetHorizontalNormalizedPosition(), 0);

  area->SetHorizontal(false);
  Drag({0, 0}, {-100, 0}, 5);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, 300);
}

TEST_F(ScrollFixture, ListenersHearBeginDragEndAfterTheScrollAreaAndButtonsLoseTheClick) {
  std::vector<std::string> log;
  area->SetInertia(false);
  auto& recorder = scroll.AddComponent<DragRecorder>(&log, &content);
  area->AddDragListener(recorder);
  // A button on the strip: a press that turns into a drag is no click.
  Node& tile = scene.CreateNode("Tile", &content);
  tile.SetSizeDelta({100, 100});
  tile.AddComponent<Image>();
  int clicks = 0;
  tile.AddComponent<Button>().AddOnClick([&] { ++clicks; });
  engine.Step(0.016f);

  scene.Events().PointerDown({0, 0});
  scene.Events().PointerMove({-5, 0});  // under the threshold: nothing yet
  scene.Events().PointerMove({-30, 0});
  scene.Events().PointerMove({-50, 0});
  scene.Events().PointerUp({-50, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0", "drag@-30", "drag@-50", "end@-50"}));
  EXPECT_EQ(clicks, 0);
  // A plain tap still clicks the tile and starts no drag.
  scene.Events().PointerDown({-50, 0});
  scene.Events().PointerUp({-50, 0});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(ScrollFixture, InertiaCarriesOnAfterReleaseOnlyWhenOn) {
  Drag({0, 0}, {-100, 0}, 5);
  float released = content.GetLocalPosition().x;
  EXPECT_LT(area->GetVelocity().x, 0);
  for (int i = 0; i < 10; ++i) engine.Step(0.016f);
  EXPECT_LT(content.GetLocalPosition().x, released);
  for (int i = 0; i < 600; ++i) engine.Step(0.016f);
  EXPECT_FLOAT_EQ(area->GetVelocity().x, 0);
  EXPECT_GE(content.GetLocalPosition().x, -300.001f);  // stopped by the bound at the latest

  area->SetInertia(false);
  Drag({0, 0}, {100, 0}, 5);
  released = content.GetLocalPosition().x;
  for (int i = 0; i < 10; ++i) engine.Step(0.016f);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, released);
}

TEST_F(ScrollFixture, VerticalNormalisedPositionScrollsToTopAndBottom) {
  content.SetSizeDelta({400, 1000});
  area->SetHorizontal(false);
  area->SetVerticalNormalizedPosition(1);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().y, -400);  // content's top edge on the viewport's
  EXPECT_FLOAT_EQ(area->GetVerticalNormalizedPosition(), 1);
  area->SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().y, 400);
  area->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().y, 0);
  // A content moved out of bounds by code comes back inside on the next frame.
  content.SetLocalPosition({0, 900});
  engine.Step(0.016f);
  EXPECT_FLOAT_EQ(content.GetLocalPosition().y, 400);
}

}  // namespace
}  // namespace engine
