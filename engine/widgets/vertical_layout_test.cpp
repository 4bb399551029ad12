/*
 * Checks where children end up for several alignments, and how a size fitter on the same node
 * changes the result. The fixture makes a 300 x 200 list with two visible children and an inactive
 * one between them. Tests change the layout or the list, trigger a rebuild by a frame or a direct
 * call, and compare pivot positions.
 */
#include "engine/widgets/vertical_layout.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/widgets/content_size_fitter.h"

namespace engine {
namespace {

void ExpectAt(const Node& n, Vec2 p) {
  EXPECT_NEAR(n.GetLocalPosition().x, p.x, 1e-3) << n.GetName();
  EXPECT_NEAR(n.GetLocalPosition().y, p.y, 1e-3) << n.GetName();
}

struct LayoutFixture : ::testing::Test {
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& list = scene.CreateNode("List");
  Node& a = scene.CreateNode("A", &list);
  Node& hidden = scene.CreateNode("Hidden", &list);
  Node& b = scene.CreateNode("B", &list);
  VerticalLayout* layout = nullptr;

  void SetUp() override {
    list.SetSizeDelta({300, 200});
    a.SetSizeDelta({100, 30});
    hidden.SetSizeDelta({80, 500});
    hidden.SetActive(false);  // inactive children take no room
    b.SetSizeDelta({50, 40});
    // A top-left pivot, unlike A's centred one, shows that placement takes the pivot into account.
    b.SetPivot({0, 1});
    layout = &list.AddComponent<VerticalLayout>();
    // The order is left, right, top, bottom.
    layout->SetPadding({10, 10, 20, 5});
    layout->SetSpacing(4);
  }
};

// Traced for alignment 0: the stack starts at 100 - 20 = 80, so A's centre is at 80 - 15 = 65 and
// B's top at 80 - 30 - 4 = 46.
TEST_F(LayoutFixture, StacksFromTheTopWithPaddingSpacingAndAlignment) {
  struct Case {
    int alignment;
    Vec2 a, b;
  };
  // 300 x 200 box, centre pivot: top edge at 100, left edge at -150; the stack needs 99 units.
  const Case cases[] = {
      {0, {-90, 65}, {-140, 46}},     // upper left
      {1, {0, 65}, {-25, 46}},        // upper centre
      {5, {90, 14.5f}, {90, -4.5f}},  // middle right: 101 spare units, half above
      {8, {90, -36}, {90, -55}},      // lower right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    layout->SetChildAlignment(c.alignment);
    engine.Step(0.016f);
    ExpectAt(a, c.a);
    ExpectAt(b, c.b);
    EXPECT_EQ(a.GetSize(), (Vec2{100, 30}));  // sizes are the children's own
    EXPECT_EQ(b.GetSize(), (Vec2{50, 40}));
  }
}

TEST_F(LayoutFixture, ContentFitterMakesTheHeightFollowTheChildren) {
  auto& fitter = list.AddComponent<ContentSizeFitter>();
  EXPECT_EQ(fitter.GetVerticalFit(), FitMode::PreferredSize);
  layout->SetChildAlignment(1);
  layout->Rebuild();
  EXPECT_FLOAT_EQ(list.GetSize().y, 20 + 30 + 4 + 40 + 5);
  EXPECT_FLOAT_EQ(list.GetSize().x, 300);
  // The box is now 99 high with its top at 49.5; less 20 of padding and half of A's 30 that leaves
  // 14.5.
  ExpectAt(a, {0, 14.5f});
  ExpectAt(b, {-25, -4.5f});

  // The third child adds its 500 and one more gap of 4.
  hidden.SetActive(true);
  engine.Step(0.016f);
  EXPECT_FLOAT_EQ(list.GetSize().y, 99 + 500 + 4);
}

}  // namespace
}  // namespace engine
