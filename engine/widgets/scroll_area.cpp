/*
 * Moves a content node under a viewport by drag, inertia or normalised position. A drag places the
 * content relative to where both stood at the press, while Update measures a velocity each frame;
 * once the drag ends, Update coasts on that velocity. Drags and coasting share ClampOffset, which
 * gives the correction that keeps the viewport covered, and SetContentPosition, which leaves a
 * disabled axis alone. Listeners get each drag event after the content has moved.
 */
#include "engine/widgets/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"

namespace engine {

namespace {

float Axis(Vec2 v, int axis) {
  return axis == 0 ? v.x : v.y;
}
void SetAxis(Vec2& v, int axis, float value) {
  (axis == 0 ? v.x : v.y) = value;
}

}  // namespace

// Null when nothing is set and there are no children, so callers must check. If the set content is
// destroyed, the first child takes over.
Node* ScrollArea::GetContent() const {
  if (Node* c = _content.Get()) return c;
  Node& self = GetNode();
  return self.ChildCount() > 0 ? &self.GetChild(0) : nullptr;
}

void ScrollArea::SetInertia(bool on) {
  _inertia = on;
  if (!on) _velocity = {};
}

// Drops handles to destroyed listeners in the same pass.
void ScrollArea::RemoveDragListener(const Component& listener) {
  std::erase_if(_listeners, [&](const Ref<Component>& r) { return !r || r.Get() == &listener; });
}

// Transforms all four corners, so a rotated or scaled content yields its enclosing upright box.
Rect ScrollArea::ContentBounds(const Node& content) const {
  Rect local = content.LocalRect();
  Affine m = content.LocalMatrix();
  Vec2 corners[4] = {m.Apply(local.Min()), m.Apply({local.x + local.w, local.y}), m.Apply(local.Max()),
                     m.Apply({local.x, local.y + local.h})};
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// `delta` is a move not yet made; the result is the further shift needed on top of it.
Vec2 ScrollArea::ClampOffset(const Node& content, Vec2 delta) const {
  Rect view = GetNode().LocalRect();
  Rect bounds = ContentBounds(content);
  Vec2 pivot = content.GetPivot();
  Vec2 offset;
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? _horizontal : _vertical)) continue;
    float viewMin = Axis(view.Min(), axis), viewSize = Axis(view.Size(), axis);
    float min = Axis(bounds.Min(), axis), size = Axis(bounds.Size(), axis);
    // A content smaller than the viewport is held where its pivot puts it, as if it filled the view.
    if (float excess = viewSize - size; excess > 0) {
      // View 400, content 100, pivot 0.5: the excess of 300 moves min down by 150, so a centred
      // content spans the view exactly and needs no shift.
      min -= excess * Axis(pivot, axis);
      size = viewSize;
    }
    min += Axis(delta, axis);
    float max = min + size;
    // View -200..200, content -500..500, delta -350: the content would span -850..150, so the
    // offset is 50 and the move ends at -300.
    if (min > viewMin)
      SetAxis(offset, axis, viewMin - min);
    else if (max < viewMin + viewSize)
      SetAxis(offset, axis, viewMin + viewSize - max);
  }
  return offset;
}

void ScrollArea::ClampContent() {
  Node* content = GetContent();
  if (!content) return;
  Vec2 offset = ClampOffset(*content, {});
  if (offset != Vec2{}) content->SetLocalPosition(content->GetLocalPosition() + offset);
}

Vec2 ScrollArea::PointerLocal(Vec2 world) const {
  return GetNode().WorldToLocal(world);
}

void ScrollArea::SetContentPosition(Node& content, Vec2 position) {
  Vec2 current = content.GetLocalPosition();
  if (!_horizontal) position.x = current.x;
  if (!_vertical) position.y = current.y;
  if (position != current) content.SetLocalPosition(position);
}

float ScrollArea::GetNormalized(int axis) const {
  Node* content = GetContent();
  if (!content) return 0;
  Rect view = GetNode().LocalRect();
  Rect bounds = ContentBounds(*content);
  float hidden = Axis(bounds.Size(), axis) - Axis(view.Size(), axis);
  // Nothing is hidden when the content fits; this also prevents a division by zero.
  if (hidden <= 0) return 0;
  return (Axis(view.Min(), axis) - Axis(bounds.Min(), axis)) / hidden;
}

void ScrollArea::SetNormalized(int axis, float value) {
  Node* content = GetContent();
  if (!content) return;
  Rect view = GetNode().LocalRect();
  Rect bounds = ContentBounds(*content);
  float hidden = Axis(bounds.Size(), axis) - Axis(view.Size(), axis);
  if (hidden <= 0) return;
  // View height 200, content 1000, both centred: value 1 wants the lower edge at -100 - 800 =
  // -900; it is at -500, so the content moves by -400.
  float wantedMin = Axis(view.Min(), axis) - std::clamp(value, 0.0f, 1.0f) * hidden;
  Vec2 position = content->GetLocalPosition();
  SetAxis(position, axis, Axis(position, axis) + wantedMin - Axis(bounds.Min(), axis));
  content->SetLocalPosition(position);
  // Left over speed would carry the content away from the position just set.
  SetAxis(_velocity, axis, 0);
}

template <class Fn>
void ScrollArea::Notify(Fn&& fn) {
  // Copied: a listener may add or remove listeners, or destroy itself.
  std::vector<Ref<Component>> listeners = _listeners;
  for (auto& ref : listeners)
    if (Component* c = ref.Get())
      if (auto* h = dynamic_cast<DragHandler*>(c); h && c->IsActiveAndEnabled()) fn(*h);
  std::erase_if(_listeners, [](const Ref<Component>& r) { return !r; });
}

void ScrollArea::OnBeginDrag(const PointerEvent& e) {
  if (Node* content = GetContent(); content && IsActiveAndEnabled()) {
    _dragging = true;
    _velocity = {};
    // From the press, not from where the threshold was crossed: the strip stays under the finger.
    _pointerStart = PointerLocal(e.press_position);
    _contentStart = content->GetLocalPosition();
  }
  Notify([&](DragHandler& h) { h.OnBeginDrag(e); });
}

void ScrollArea::OnDrag(const PointerEvent& e) {
  Node* content = GetContent();
  if (_dragging && content) {
    // Computed from the start of the drag, not added up per event: after overshooting a bound, the
    // content waits there until the finger has come back.
    Vec2 position = _contentStart + (PointerLocal(e.position) - _pointerStart);
    position += ClampOffset(*content, position - content->GetLocalPosition());
    SetContentPosition(*content, position);
  }
  Notify([&](DragHandler& h) { h.OnDrag(e); });
}

void ScrollArea::OnEndDrag(const PointerEvent& e) {
  // The velocity is kept, since Update coasts on it from the next frame.
  _dragging = false;
  Notify([&](DragHandler& h) { h.OnEndDrag(e); });
}

// After this, further drag events of the same gesture are still passed on but no longer move the
// content.
void ScrollArea::OnDisable() {
  _dragging = false;
  _velocity = {};
}

void ScrollArea::Update(float dt) {
  Node* content = GetContent();
  // The velocity measurement below divides by dt.
  if (!content || dt <= 0) return;
  Vec2 position = content->GetLocalPosition();
  if (!_dragging) {
    if (_inertia && _velocity != Vec2{}) {
      // Raising the factor to dt makes the slowdown independent of the frame rate: half a second
      // leaves about 37% of the speed.
      float decay = std::pow(DECELERATION_RATE, dt);
      for (int axis = 0; axis < 2; ++axis) {
        float v = Axis(_velocity, axis) * decay;
        // Decay alone never reaches zero, so speeds below 1 unit per second are cut off.
        if (std::abs(v) < 1) v = 0;
        SetAxis(_velocity, axis, v);
        SetAxis(position, axis, Axis(position, axis) + v * dt);
      }
    } else {
      _velocity = {};
    }
    // Clamped movement: whatever moved the content (inertia, a resize) it comes back inside.
    Vec2 offset = ClampOffset(*content, position - content->GetLocalPosition());
    // A correction means a bound was hit, so the speed on that axis ends there.
    if (offset.x != 0) _velocity.x = 0;
    if (offset.y != 0) _velocity.y = 0;
    SetContentPosition(*content, position + offset);
  } else if (_inertia) {
    Vec2 measured = (position - _prevPosition) / dt;
    // Blends in a share of the new speed, 16% at dt 0.016, to smooth uneven pointer moves. Holding
    // still before the release lets the velocity fade.
    _velocity = Vec2::Lerp(_velocity, measured, std::min(dt * 10, 1.0f));
  }
  // Stored in both branches, so the first frame of a drag measures from where the content last
  // stood.
  _prevPosition = content->GetLocalPosition();
}

}  // namespace engine
