/*
 * Turns pointer and key input into calls on component handlers. PointerDown hit-tests once and
 * remembers the nearest press handler and drag handler; PointerMove and PointerUp then work on
 * those two, wherever the pointer goes. Targets are held as Refs and looked up by Deliver at each
 * call, since a callback may destroy nodes or components. Keys and text skip the hit test and go
 * to the focused receiver.
 */
#include "engine/event_system.h"

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

namespace {

// The handler interfaces are not derived from Component, so a dynamic_cast finds the components
// that mix one in. Dead or disabled ones are passed over, which lets the event bubble on to the
// parent.
template <class Handler>
Component* HandlerOn(const Node& node) {
  for (size_t i = 0; i < node.ComponentCount(); ++i) {
    Component& c = node.GetComponentAt(i);
    if (c.IsAlive() && c.IsEnabled() && dynamic_cast<Handler*>(&c)) return &c;
  }
  return nullptr;
}

// The nearest handler on `node` or its ancestors, as input events bubble up.
template <class Handler>
Component* FindHandler(Node* node) {
  for (Node* n = node; n; n = n->GetParent())
    if (Component* c = HandlerOn<Handler>(*n)) return c;
  return nullptr;
}

bool HasRaycastTarget(const Node& node) {
  for (size_t i = 0; i < node.ComponentCount(); ++i) {
    Component& c = node.GetComponentAt(i);
    if (c.IsAlive() && c.IsEnabled() && c.IsRaycastTarget()) return true;
  }
  return false;
}

// The first active clipping component decides, since every one on the node would be tested against
// the same rect.
bool ClipsAt(const Node& node, Vec2 position) {
  for (size_t i = 0; i < node.ComponentCount(); ++i) {
    Component& c = node.GetComponentAt(i);
    if (c.IsAlive() && c.IsEnabled() && c.ClipsChildren()) return !node.ContainsWorldPoint(position);
  }
  return false;
}

// Outside the rect of any clipping ancestor (a mask): hidden there, so not hittable.
bool ClippedAway(const Node& node, Vec2 position) {
  // The walk starts at the parent, so a mask does not clip its own node.
  for (const Node* n = node.GetParent(); n; n = n->GetParent())
    if (ClipsAt(*n, position)) return true;
  return false;
}

// Does nothing when the Ref no longer yields a component or the component lacks the interface.
template <class Handler, class Fn>
void Deliver(Ref<Component>& target, Fn&& fn) {
  if (Component* c = target.Get())
    if (auto* h = dynamic_cast<Handler*>(c)) fn(*h);
}

}  // namespace

Node* EventSystem::HitTest(Vec2 position) const {
  Node* hit = nullptr;
  // The last hit in draw order is the topmost.
  _scene.VisitDrawOrder([&](Node& node) {
    if (HasRaycastTarget(node) && node.ContainsWorldPoint(position) && !ClippedAway(node, position))
      hit = &node;
  });
  return hit;
}

void EventSystem::SetDragThresholdCm(float centimetres, float dpi) {
  _dpi = dpi;
  // For example, 0.5 cm at 254 dpi gives 50 pixels.
  _dragThresholdPixels = static_cast<int>(centimetres * dpi / 2.54f);
}

void EventSystem::PointerDown(Vec2 position) {
  // A second press without a release first ends the old one at its last position, so its handlers
  // still get their up and end-drag calls.
  if (_pressed) PointerUp(_lastPosition);
  _pressed = true;
  _dragging = false;
  _pressPosition = _lastPosition = position;
  Node* hit = HitTest(position);
  _pressedNode = Ref<Node>(hit);
  _pressHandler = Ref<Component>(FindHandler<PointerHandler>(hit));
  // The two searches are independent: for a button inside a scrolling list, the button takes the
  // press and the list the drag.
  _dragHandler = Ref<Component>(FindHandler<DragHandler>(hit));
  _eligibleForClick = static_cast<bool>(_pressHandler);
  // A press elsewhere takes the keyboard focus away, as on the phone.
  if (Component* focus = _focus.Get()) {
    Node& field = focus->GetNode();
    // Focus survives a press on the field itself or on one of its descendants.
    if (!hit || (hit != &field && !hit->IsDescendantOf(field))) SetFocus(nullptr);
  }
  PointerEvent e{position, position, {}, _pressedNode};
  Deliver<PointerHandler>(_pressHandler, [&](PointerHandler& h) { h.OnPointerDown(e); });
}

void EventSystem::PointerMove(Vec2 position) {
  Vec2 delta = position - _lastPosition;
  // Updated even while nothing is pressed, but after the delta was taken from the old value.
  _lastPosition = position;
  if (!_pressed) return;
  PointerEvent e{position, _pressPosition, delta, _pressedNode};
  if (!_dragging && _dragHandler) {
    // The distance is measured from the press, not from the last move, so many small moves add up
    // to a drag.
    float pixels = (position - _pressPosition).Length() * _pixelsPerUnit;
    if (pixels >= static_cast<float>(_dragThresholdPixels)) {
      _dragging = true;
      // The drag takes over: the pressed button is released without a click.
      if (_pressHandler && !(_pressHandler == _dragHandler)) {
        Deliver<PointerHandler>(_pressHandler, [&](PointerHandler& h) { h.OnPointerUp(e); });
        _pressHandler.Reset();
        _eligibleForClick = false;
      }
      Deliver<DragHandler>(_dragHandler, [&](DragHandler& h) { h.OnBeginDrag(e); });
    }
  }
  // The move that begins the drag is also delivered as its first OnDrag.
  if (_dragging) Deliver<DragHandler>(_dragHandler, [&](DragHandler& h) { h.OnDrag(e); });
}

void EventSystem::PointerUp(Vec2 position) {
  if (!_pressed) return;
  // A release at a new point counts as a move first, so it can still begin a drag and cancel the
  // click.
  if (position != _lastPosition) PointerMove(position);
  _pressed = false;
  PointerEvent e{position, _pressPosition, {}, _pressedNode};
  // The handlers are copied and the members reset before any callback runs, so a callback that
  // starts a new press does not have it wiped afterwards.
  Ref<Component> press = _pressHandler;
  Ref<Component> drag = _dragHandler;
  bool wasDragging = _dragging;
  bool eligible = _eligibleForClick;
  _pressHandler.Reset();
  _dragHandler.Reset();
  _dragging = false;
  Deliver<PointerHandler>(press, [&](PointerHandler& h) { h.OnPointerUp(e); });
  // A click needs the release over the same handler that took the press.
  if (eligible && press) {
    // The hit test runs after OnPointerUp, so it sees any change that callback made to the scene.
    Component* releasedOn = FindHandler<PointerHandler>(HitTest(position));
    if (releasedOn == press.Get())
      Deliver<PointerHandler>(press, [&](PointerHandler& h) { h.OnPointerClick(e); });
  }
  if (wasDragging) Deliver<DragHandler>(drag, [&](DragHandler& h) { h.OnEndDrag(e); });
}

void EventSystem::SetFocus(Component* receiver) {
  // A component that cannot take text counts as none, so passing one clears the focus.
  if (receiver && !dynamic_cast<TextReceiver*>(receiver)) receiver = nullptr;
  if (_focus.Get() == receiver) return;
  Ref<Component> old = _focus;
  // The new focus is stored before either callback, so GetFocus already returns it while the old
  // receiver is told.
  _focus = Ref<Component>(receiver);
  Deliver<TextReceiver>(old, [](TextReceiver& r) { r.OnFocusChanged(false); });
  Deliver<TextReceiver>(_focus, [](TextReceiver& r) { r.OnFocusChanged(true); });
}

void EventSystem::TypeText(const std::string& utf8) {
  Deliver<TextReceiver>(_focus, [&](TextReceiver& r) { r.OnTextInput(utf8); });
}

void EventSystem::PressKey(Key key) {
  if (_focus) {
    Deliver<TextReceiver>(_focus, [&](TextReceiver& r) { r.OnKey(key); });
    // A focused receiver keeps the key to itself: the listener is not called, even for Escape or
    // Back.
    return;
  }
  if (_keyListener) {
    auto listener = _keyListener;  // the listener may replace itself
    listener(key);
  }
}

}  // namespace engine
