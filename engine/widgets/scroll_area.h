#pragma once
// ScrollArea: lets the finger move a content child inside the node's rect (the viewport), sideways
// and/or up and down, clamped so the content never leaves a gap, with optional inertia after release.
// It is the drag handler of its node and passes begin-drag, drag and end-drag on to its listeners
// (pagers) after handling each itself. The content is the node's first child unless set; the scroll
// area only holds weak handles to it and to the listeners.

#include <type_traits>
#include <vector>

#include "engine/component.h"
#include "engine/event_system.h"
#include "engine/ref.h"

namespace engine {

enum class ScrollAxis { Horizontal, Vertical };

class ScrollArea : public Component, public DragHandler {
 public:
  // Inertia decays the release velocity by this factor per second.
  static constexpr float DECELERATION_RATE = 0.135f;

  Node* GetContent() const;
  void SetContent(Node* content) { _content = Ref<Node>(content); }

  bool IsHorizontal() const { return _horizontal; }
  void SetHorizontal(bool on) { _horizontal = on; }
  bool IsVertical() const { return _vertical; }
  void SetVertical(bool on) { _vertical = on; }
  bool HasInertia() const { return _inertia; }
  void SetInertia(bool on);
  Vec2 GetVelocity() const { return _velocity; }
  void StopMovement() { _velocity = {}; }
  bool IsDragging() const { return _dragging; }

  // Taps on empty parts of the viewport start drags too (on by default).
  void SetRaycastTarget(bool takesTaps) { _raycastTarget = takesTaps; }
  bool IsRaycastTarget() const override { return _raycastTarget; }

  // 0 = content's left (bottom) edge at the viewport's, 1 = right (top) edge at the viewport's.
  // "Scroll to top" is SetVerticalNormalizedPosition(1). A content no larger than the viewport reads 0.
  float GetHorizontalNormalizedPosition() const { return GetNormalized(0); }
  void SetHorizontalNormalizedPosition(float value) { SetNormalized(0, value); }
  float GetVerticalNormalizedPosition() const { return GetNormalized(1); }
  void SetVerticalNormalizedPosition(float value) { SetNormalized(1, value); }

  // Moves the content by the least amount that closes any gap at the viewport's edges.
  void ClampContent();

  // `listener` must also be a DragHandler; it hears every drag event after the scroll area.
  template <class T>
  requires(std::is_base_of_v<Component, T>&& std::is_base_of_v<DragHandler, T>) void AddDragListener(
      T& listener) {
    _listeners.emplace_back(static_cast<Component*>(&listener));
  }
  void RemoveDragListener(const Component& listener);

  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  void OnEndDrag(const PointerEvent& e) override;
  void Update(float dt) override;
  void OnDisable() override;
  const char* TypeName() const override { return "ScrollArea"; }

 private:
  // The content's rect in the viewport's local coordinates.
  Rect ContentBounds(const Node& content) const;
  // The shift that makes the content cover the viewport (0 along a disabled or fitting axis).
  Vec2 ClampOffset(const Node& content, Vec2 delta) const;
  Vec2 PointerLocal(Vec2 world) const;
  float GetNormalized(int axis) const;
  void SetNormalized(int axis, float value);
  void SetContentPosition(Node& content, Vec2 position);
  template <class Fn>
  void Notify(Fn&& fn);

  Ref<Node> _content;
  bool _horizontal = true;
  bool _vertical = true;
  bool _inertia = true;
  bool _raycastTarget = true;
  bool _dragging = false;
  Vec2 _pointerStart;  // viewport-local
  Vec2 _contentStart;  // content's local position at the start of the drag
  Vec2 _prevPosition;
  Vec2 _velocity;
  std::vector<Ref<Component>> _listeners;
};

}  // namespace engine
