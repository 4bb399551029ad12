/*
 * Checks node placement, hierarchy edits and component callbacks through real Scene objects. The
 * placement tests set anchors, pivots, scales and rotations and compare the results with values
 * worked out by hand. The hierarchy tests cover reparenting, sibling order, path lookup and the
 * sequence of enable and disable calls. The last test reads the placement between changes, so that
 * each step starts from a filled cache.
 */
#include "engine/node.h"

#include <gtest/gtest.h>

#include "engine/scene.h"

namespace engine {
namespace {

// Absolute tolerance, needed because float sine and cosine of angles such as 90 degrees are not
// exact.
constexpr float kEps = 1e-3f;

void ExpectNear(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps);
  EXPECT_NEAR(actual.y, expected.y, kEps);
}

struct AnchorCase {
  const char* name;
  Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
  Vec2 size, local_position;  // expected, inside a 400 x 200 parent with a centre pivot
};

// Expected positions are anchor point minus the parent's pivot offset (200, 100), plus the
// anchored position. For the stretched case with its pivot at the lower left, the anchors
// interpolate to (0, 0), so the result is (-200, -100) + (3, 4) = (-197, -96). Its size is the
// full parent, as the size delta is zero.
TEST(NodeTransform, AnchorsPivotAndAnchoredPosition) {
  const AnchorCase cases[] = {
      {"centre default", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {100, 50}, {10, 20}},
      {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {40, 40}, {40, 40}, {195, 95}},
      {"left middle bar", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {30, 10}, {30, 10}, {-188, 0}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {380, 160}, {0, 0}},
      {"stretched, pivot lower left", {0, 0}, {1, 1}, {0, 0}, {3, 4}, {0, 0}, {400, 200}, {-197, -96}},
      {"horizontal stretch at top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 30}, {400, 30}, {0, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    Node& parent = scene.CreateNode("Parent");
    // The parent keeps its default point anchors, so its size is exactly this delta whatever the
    // screen size.
    parent.SetSizeDelta({400, 200});
    Node& child = scene.CreateNode("Child", &parent);
    child.SetAnchors(c.anchor_min, c.anchor_max);
    child.SetPivot(c.pivot);
    child.SetAnchoredPosition(c.anchored);
    child.SetSizeDelta(c.size_delta);
    ExpectNear(child.GetSize(), c.size);
    ExpectNear(child.GetLocalPosition(), c.local_position);
    // Setting the local position back yields the same anchored position.
    child.SetLocalPosition(child.GetLocalPosition());
    ExpectNear(child.GetAnchoredPosition(), c.anchored);
    // The local rect starts at minus pivot times size, since local coordinates have their origin
    // at the pivot.
    Rect r = child.LocalRect();
    ExpectNear(r.Min(), {-c.pivot.x * c.size.x, -c.pivot.y * c.size.y});
  }
}

TEST(NodeTransform, RootSpansScreenAndParentPivotOffsetsChildren) {
  Scene scene({1136, 640});
  Node& view = scene.CreateNode("View");
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  // Full stretch with zero delta takes the screen size, and the centred pivot falls on the
  // screen's centre, the world origin.
  ExpectNear(view.GetSize(), {1136, 640});
  ExpectNear(view.GetWorldPosition(), {0, 0});

  // A parent with its pivot at the lower-left: a centre-anchored child sits at the parent's middle.
  Node& panel = scene.CreateNode("Panel", &view);
  panel.SetPivot({0, 0});
  panel.SetSizeDelta({200, 100});
  Node& child = scene.CreateNode("Child", &panel);
  ExpectNear(child.GetLocalPosition(), {100, 50});
  ExpectNear(child.GetWorldPosition(), {100, 50});
}

TEST(NodeTransform, WorldMatrixComposesScaleRotationAndInverse) {
  Scene scene;
  Node& a = scene.CreateNode("A");
  a.SetLocalPosition({100, 0});
  a.SetRotation(90);
  a.SetScale(2);
  Node& b = scene.CreateNode("B", &a);
  b.SetLocalPosition({10, 0});
  // 10 units along A's x axis, scaled by 2 and turned a quarter counter-clockwise: straight up.
  ExpectNear(b.GetWorldPosition(), {100, 20});
  // A round trip through the matrix and its inverse must return the starting point.
  ExpectNear(b.WorldToLocal(b.WorldMatrix().Apply({3, 4})), {3, 4});
  EXPECT_TRUE(b.ContainsWorldPoint({100, 20}));
  // B's rect is 100 x 100 in its own units, 200 x 200 on screen.
  EXPECT_TRUE(b.ContainsWorldPoint({100 + 99, 20}));
  // The point lies 101 screen units from B's pivot, which is 50.5 in B's own units and just past
  // its half size of 50. The 99 above maps to 49.5 and stays inside.
  EXPECT_FALSE(b.ContainsWorldPoint({100 + 101, 20}));
}

TEST(NodeHierarchy, ReparentKeepsWorldOrLocalPlacement) {
  Scene scene;
  Node& left = scene.CreateNode("Left");
  left.SetLocalPosition({-200, 50});
  left.SetScale(2);
  left.SetRotation(30);
  Node& right = scene.CreateNode("Right");
  right.SetLocalPosition({300, -40});
  right.SetRotation(-15);
  right.SetScale(0.5f);

  Node& item = scene.CreateNode("Item", &left);
  item.SetLocalPosition({10, 20});
  Vec2 world = item.GetWorldPosition();
  item.SetParent(&right, Placement::KeepWorld);
  ExpectNear(item.GetWorldPosition(), world);
  // Item turned 30 degrees through Left; under Right at -15 it needs 30 - (-15) = 45 of its own.
  // Its scale becomes 2 / 0.5 = 4.
  EXPECT_NEAR(item.GetRotation(), 45, kEps);
  ExpectNear(item.GetScale(), {4, 4});
  EXPECT_EQ(item.GetParent(), &right);

  item.SetParent(&left, Placement::KeepLocal);
  // Both parents have centred pivots and Item has centred anchors, so its anchor reference is zero
  // under either one and the local position carries over unchanged.
  ExpectNear(item.GetLocalPosition(), right.WorldToLocal(world));
  EXPECT_EQ(left.ChildCount(), 1u);
  EXPECT_EQ(right.ChildCount(), 0u);

  // Moving a node under its own descendant would make a cycle: refused.
  left.SetParent(&item, Placement::KeepLocal);
  EXPECT_EQ(left.GetParent(), nullptr);
  // To the top level and back.
  item.SetParent(nullptr, Placement::KeepWorld);
  // Item kept its local position under Left, so its place on screen is that position mapped
  // through Left's matrix, and the move to the top level must preserve it.
  ExpectNear(item.GetWorldPosition(), left.WorldMatrix().Apply(right.WorldToLocal(world)));
  EXPECT_EQ(item.GetParent(), nullptr);
}

TEST(NodeHierarchy, SiblingOrderAndFind) {
  Scene scene;
  Node& root = scene.CreateNode("Root");
  Node& a = scene.CreateNode("A", &root);
  Node& b = scene.CreateNode("B", &root);
  Node& c = scene.CreateNode("C", &root);
  Node& deep = scene.CreateNode("Deep", &b);
  // The order goes from A, B, C to C, A, B; moving A last gives C, B, A, and the clamped move of B
  // gives C, A, B.
  c.SetAsFirstSibling();
  EXPECT_EQ(&root.GetChild(0), &c);
  EXPECT_EQ(a.GetSiblingIndex(), 1);
  a.SetAsLastSibling();
  EXPECT_EQ(&root.GetChild(2), &a);
  b.SetSiblingIndex(99);  // clamped
  EXPECT_EQ(b.GetSiblingIndex(), 2);
  EXPECT_EQ(root.Find("B/Deep"), &deep);
  EXPECT_EQ(root.Find("B/Nope"), nullptr);
  EXPECT_EQ(deep.GetPath(), "Root/B/Deep");
  EXPECT_EQ(scene.Find("Root/B/Deep"), &deep);
  EXPECT_EQ(scene.Find("Root"), &root);
  EXPECT_EQ(scene.Find("B/Deep"), nullptr);  // paths start at a root
}

// Appends each lifecycle call to a log it does not own, so a test can compare the exact order of
// callbacks. The log must outlive the component.
struct Recorder : Component {
  std::vector<std::string>* log;
  explicit Recorder(std::vector<std::string>* l) : log(l) {}
  void Awake() override { log->push_back("awake"); }
  void OnEnable() override { log->push_back("enable"); }
  void OnDisable() override { log->push_back("disable"); }
  void OnDestroy() override { log->push_back("destroy"); }
};

TEST(NodeHierarchy, ActiveFlagsDriveEnableAndDisable) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still logs
  Scene scene;
  Node& parent = scene.CreateNode("P");
  Node& child = scene.CreateNode("C", &parent);
  auto& rec = child.AddComponent<Recorder>(&log);
  // Adding to an active node enables the component straight after Awake.
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
  parent.SetActive(false);
  EXPECT_FALSE(child.IsActiveInHierarchy());
  EXPECT_TRUE(child.IsActiveSelf());
  // The child was already inactive through its parent, so its effective state does not change and
  // nothing is logged.
  child.SetActive(false);
  parent.SetActive(true);  // child still inactive itself: no enable
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "disable"}));
  // Now both flags are set, which logs one enable; switching off the component itself then logs a
  // disable, although the node stays active.
  child.SetActive(true);
  rec.SetEnabled(false);
  EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable", "disable", "enable", "disable"}));
  // Moving under an inactive parent disables.
  rec.SetEnabled(true);
  Node& hidden = scene.CreateNode("H");
  hidden.SetActive(false);
  child.SetParent(&hidden, Placement::KeepLocal);
  EXPECT_EQ(log.back(), "disable");
  // The move keeps the same component instance, and GetComponent finds it although its node is now
  // inactive.
  EXPECT_EQ(child.GetComponent<Recorder>(), &rec);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Placement is cached: every change above a node must reach it, read after read.
TEST(NodeTransform, CachedPlacementFollowsEveryChangeAbove) {
  Scene scene({1000, 500});
  Node& root = scene.CreateNode("Root");
  root.SetAnchors({0, 0}, {1, 1});
  root.SetSizeDelta({0, 0});
  Node& mid = scene.CreateNode("Mid", &root);
  mid.SetAnchors({0, 0}, {1, 1});
  mid.SetSizeDelta({-100, -100});
  Node& leaf = scene.CreateNode("Leaf", &mid);
  leaf.SetAnchors({1, 1}, {1, 1});
  leaf.SetPivot({1, 1});
  leaf.SetSizeDelta({10, 10});
  // Mid is 900 x 400 and centred, so its corner is at (450, 200). This read also fills the caches
  // that the next change must mark stale.
  ExpectNear(leaf.GetWorldPosition(), {450, 200});  // mid's top right corner

  scene.SetScreenSize({2000, 1000});
  ExpectNear(mid.GetSize(), {1900, 900});
  ExpectNear(leaf.GetWorldPosition(), {950, 450});
  mid.SetPivot({0, 0});  // the rect now starts at the parent's lower left corner
  // Mid's pivot moves to (-1000, -500) and the leaf sits (1900, 900) from it.
  ExpectNear(leaf.GetWorldPosition(), {900, 400});
  root.SetAnchoredPosition({100, 0});
  ExpectNear(leaf.GetWorldPosition(), {1000, 400});
  root.SetScale(2);
  // The leaf's offset from the root's pivot, (900, 400), doubles to (1800, 800); the root's own
  // shift of 100 is not scaled.
  ExpectNear(leaf.GetWorldPosition(), {1900, 800});
  root.SetScale(1);
  root.SetRotation(90);
  // A quarter turn takes the offset (900, 400) to (-400, 900), and the root's shift of 100 is
  // added to x.
  ExpectNear(leaf.GetWorldPosition(), {100 - 400, 900});

  Node& other = scene.CreateNode("Other");
  other.SetSizeDelta({200, 100});
  other.SetAnchoredPosition({-300, 0});
  leaf.SetParent(&other, Placement::KeepLocal);
  // The leaf keeps its top-right anchors, so it lands on Other's corner: (-300, 0) + (100, 50).
  ExpectNear(leaf.GetWorldPosition(), {-200, 50});
  other.SetSizeDelta({400, 100});
  // Only the new parent's size changed, yet the leaf must follow: the half width grows from 100 to
  // 200.
  ExpectNear(leaf.GetWorldPosition(), {-100, 50});
}

}  // namespace
}  // namespace engine
