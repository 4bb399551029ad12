/*
 * Tests hit testing, clicks, drags, focus, key routing and pause broadcasts on an engine without a
 * display. The fixture builds small node trees, and the tests feed pointer positions straight into
 * the scene's EventSystem, then check what the handlers recorded. Most events are delivered inside
 * the call itself, so frames are stepped only where a component needs its start or a destroyed
 * node must be cleared away. Coordinates have their origin at the centre of the view.
 */
#include "engine/event_system.h"

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

// A minimal hittable graphic. Its raycast field is public so that a test can make the node let
// taps through without removing the component.
struct Target : Component {
  bool raycast = true;
  Color color = Color::White();
  bool IsRaycastTarget() const override { return raycast; }
  bool IsGraphic() const override { return true; }
  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }
};

// Acts as a mask: points outside its node's rect do not hit the nodes below it.
struct Clip : Component {
  bool ClipsChildren() const override { return true; }
};

// Records the drag phases in order and adds up the movement. Repeated drag calls are logged once,
// so a test need not know how many moves there were.
struct DragLog : Component, DragHandler {
  std::vector<std::string> log;
  Vec2 moved;
  void OnBeginDrag(const PointerEvent&) override { log.push_back("begin"); }
  void OnDrag(const PointerEvent& e) override {
    moved += e.delta;
    // Reading back() needs a non-empty log, which holds because OnBeginDrag is delivered before
    // the first OnDrag.
    if (log.back() != "drag") log.push_back("drag");
  }
  void OnEndDrag(const PointerEvent&) override { log.push_back("end"); }
};

class EventsTest : public ::testing::Test {
 protected:
  Node& View(const char* name, int layer) {
    Node& v = scene.CreateNode(name);
    // Anchors at opposite corners with no size delta make the view fill its parent, so boxes are
    // placed around its centre.
    v.SetAnchors({0, 0}, {1, 1});
    v.SetSizeDelta({0, 0});
    v.AddComponent<engine::View>(layer);
    return v;
  }
  Node& Box(const char* name, Node& parent, Vec2 at, Vec2 size) {
    Node& n = scene.CreateNode(name, &parent);
    n.SetLocalPosition(at);
    n.SetSizeDelta(size);
    n.AddComponent<Target>();
    return n;
  }
  // The engine must be declared first, because the two references below are initialised from it in
  // declaration order.
  Engine engine;
  Scene& scene = engine.GetScene();
  EventSystem& events = scene.Events();
};

TEST_F(EventsTest, HitTestTakesTheTopmostTargetAndRespectsMasksAndViews) {
  Node& back = View("Back", 0);
  Node& front = View("Front", 10);
  Node& under = Box("Under", back, {0, 0}, {400, 400});
  // Covers x from 50 to 150, inside the area of Under, which reaches 200 on each side.
  Node& over = Box("Over", front, {100, 0}, {100, 100});
  EXPECT_EQ(events.HitTest({100, 0}), &over);  // the higher layer wins although created later
  EXPECT_EQ(events.HitTest({0, 0}), &under);
  over.GetComponent<Target>()->raycast = false;  // labels let taps through
  EXPECT_EQ(events.HitTest({100, 0}), &under);
  // Past the 200 units that Under reaches, and the views themselves are not targets.
  EXPECT_EQ(events.HitTest({500, 0}), nullptr);

  // A list item scrolled outside its mask is not hittable there, even though its own rect is.
  Node& viewport = scene.CreateNode("Viewport", &front);
  viewport.SetSizeDelta({200, 100});
  viewport.AddComponent<Clip>();
  // The item spans y from 30 to 130 but the viewport only -50 to 50. So y = 40 hits the item,
  // while y = 110 is clipped and falls through to Under.
  Node& item = Box("Item", viewport, {0, 80}, {150, 100});
  EXPECT_EQ(events.HitTest({0, 40}), &item);
  EXPECT_EQ(events.HitTest({0, 110}), &under);
  // Later siblings are on top; an inactive node is not hit; a root without a view neither.
  Node& sibling = Box("Sibling", front, {-300, 0}, {50, 50});
  Node& later = Box("Later", front, {-300, 0}, {50, 50});
  EXPECT_EQ(events.HitTest({-300, 0}), &later);
  later.SetActive(false);
  EXPECT_EQ(events.HitTest({-300, 0}), &sibling);
  // The node covers the tested point with its 2000 by 2000 rect, so only the lack of a view keeps
  // it from being hit.
  Node& loose = scene.CreateNode("Loose");
  loose.AddComponent<Target>();
  loose.SetSizeDelta({2000, 2000});
  EXPECT_EQ(events.HitTest({-300, 0}), &sibling);
}

TEST_F(EventsTest, ButtonClicksOnReleaseOverItselfAndTintsWhilePressed) {
  Node& view = View("Main", 0);
  Node& node = Box("OK Button", view, {0, 0}, {200, 80});
  auto& button = node.AddComponent<Button>();
  // Without a fade the tint has its final value as soon as the press is delivered, so it can be
  // checked without stepping.
  button.Colors().fade_duration = 0;
  int clicks = 0;
  button.AddOnClick([&] { ++clicks; });
  auto& graphic = *node.GetComponent<Target>();
  engine.Step(0.016f);  // Start
  events.PointerDown({10, 10});
  EXPECT_EQ(graphic.GetTint(), button.Colors().pressed);
  EXPECT_EQ(graphic.GetColor(), Color::White());  // the tint is separate from the colour
  // The release is a little off the press point but still on the 200 by 80 button, so it clicks.
  events.PointerUp({12, 8});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(graphic.GetTint(), button.Colors().normal);

  events.PointerDown({10, 10});
  events.PointerUp({500, 10});  // released elsewhere: no click
  EXPECT_EQ(clicks, 1);

  button.SetInteractable(false);
  EXPECT_EQ(graphic.GetTint(), button.Colors().disabled);
  events.PointerDown({10, 10});
  events.PointerUp({10, 10});
  EXPECT_EQ(clicks, 1);

  // A listener that destroys the button's popup at once.
  button.SetInteractable(true);
  // The counting listener stays attached, so this click raises the count to 2 and also destroys
  // the node while its own click is being delivered.
  button.AddOnClick([&] { node.DestroyImmediate(); });
  events.PointerDown({0, 0});
  events.PointerUp({0, 0});
  EXPECT_EQ(clicks, 2);
  // The frame after the destruction must run without the button, and the view must have no child
  // left.
  engine.Step(0.016f);
  EXPECT_EQ(view.ChildCount(), 0u);
}

TEST_F(EventsTest, DragBeginsPastTheThresholdAndCancelsThePress) {
  Node& view = View("Main", 0);
  Node& list = Box("List", view, {0, 0}, {400, 300});
  auto& drags = list.AddComponent<DragLog>();
  // The item lies on top of the list, so it takes the press through its button, while the drag
  // search climbs to the list's DragLog.
  Node& item = Box("Item", list, {0, 0}, {100, 50});
  int clicks = 0;
  item.AddComponent<Button>().AddOnClick([&] { ++clicks; });

  // 0.5 cm at 254 dpi is 50 pixels; the window shows 2 pixels per design unit.
  events.SetDragThresholdCm(0.5f, 254);
  EXPECT_EQ(events.GetDragThresholdPixels(), 50);
  events.SetPixelsPerUnit(2);
  events.PointerDown({0, 0});
  events.PointerMove({20, 0});  // 40 pixels: not yet a drag
  EXPECT_TRUE(drags.log.empty());
  events.PointerUp({20, 0});
  EXPECT_EQ(clicks, 1);  // a small wobble still clicks

  events.PointerDown({0, 0});
  // 10 units are 20 pixels, still below the threshold of 50.
  events.PointerMove({-10, 0});
  events.PointerMove({-30, 0});  // 60 pixels: the drag begins
  events.PointerMove({-60, 5});
  events.PointerUp({-60, 5});
  // The release is at the last position, so it adds no further move before the end.
  EXPECT_EQ(drags.log, (std::vector<std::string>{"begin", "drag", "end"}));
  // The first move of -10 came before the drag and is not counted; the next two add (-20, 0) and
  // (-30, 5).
  EXPECT_EQ(drags.moved, (Vec2{-50, 5}));  // deltas from the move that began the drag
  EXPECT_EQ(clicks, 1);                    // the drag took the press over
}

// Takes the focus when clicked, as an input field would, and counts keys without looking at which
// one it was.
struct Receiver : Component, PointerHandler, TextReceiver {
  std::string text;
  int keys = 0;
  void OnPointerClick(const PointerEvent&) override { GetScene().Events().SetFocus(this); }
  void OnTextInput(const std::string& utf8) override { text += utf8; }
  void OnKey(Key) override { ++keys; }
};

TEST_F(EventsTest, TypedTextGoesToTheFocusedReceiverOnly) {
  Node& view = View("Main", 0);
  Node& field = Box("Name Field", view, {0, 0}, {200, 40});
  auto& receiver = field.AddComponent<Receiver>();
  // Nothing has the focus yet, so this text is dropped and must not appear in the field later.
  events.TypeText("lost");
  events.PointerDown({0, 0});
  events.PointerUp({0, 0});
  EXPECT_EQ(events.GetFocus(), &receiver);
  events.TypeText("Ann");
  events.PressKey(Key::Backspace);
  EXPECT_EQ(receiver.text, "Ann");
  EXPECT_EQ(receiver.keys, 1);
  // This point is outside the 200 by 40 field, so the press alone clears the focus, before the
  // release.
  events.PointerDown({400, 200});  // a press elsewhere ends the edit
  events.PointerUp({400, 200});
  EXPECT_EQ(events.GetFocus(), nullptr);
  events.TypeText("x");
  EXPECT_EQ(receiver.text, "Ann");

  // With nothing focused, keys go to the key listener instead.
  std::vector<Key> heard;
  events.SetKeyListener([&](Key key) { heard.push_back(key); });
  events.PressKey(Key::Escape);
  events.PressKey(Key::Back);
  EXPECT_EQ(heard, (std::vector<Key>{Key::Escape, Key::Back}));
  events.SetFocus(&receiver);
  events.PressKey(Key::Escape);
  // One Backspace earlier and this Escape make two; the listener's count stays at 2 because the
  // receiver took the key.
  EXPECT_EQ(receiver.keys, 2);
  EXPECT_EQ(heard.size(), 2u);
}

struct PauseLog : Component {
  std::vector<bool> seen;
  void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

TEST_F(EventsTest, PauseAndResumeReachActiveComponentsOnce) {
  auto& log = scene.CreateNode("Game").AddComponent<PauseLog>();
  engine.SetPaused(true);
  // The state is already paused, so this call must add nothing: three calls leave two entries.
  engine.SetPaused(true);
  engine.SetPaused(false);
  EXPECT_EQ(log.seen, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace engine
