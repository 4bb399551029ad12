// Pointer and keyboard input of the scene. Pointer positions are design-frame coordinates (the window
// converts pixels). A press hit-tests raycast targets from the top of the draw order down, skipping
// points outside a clipping ancestor (mask); events go to the nearest handler on the hit node or its
// ancestors. A drag begins once the pointer moved the drag threshold (in screen pixels) from the press;
// when it begins on a handler other than the pressed one, the press is cancelled (no click).
// The mouse acts as the finger. Typed text goes to the focused TextReceiver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/math.h"
#include "engine/ref.h"

namespace engine {

class Component;
class Node;
class Scene;

struct PointerEvent {
  Vec2 position;        // current, design units
  Vec2 press_position;  // where the press began
  Vec2 delta;           // movement since the previous event
  Ref<Node> pressed;    // the node the press hit (empty for a press on nothing)
};

// Mixed into a Component: receives the pointer events of its node and of its descendants that have
// no handler of their own.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // Pressed and released on the same handler, without a drag in between.
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
};

// Mixed into a Component (a scroll area, a pager): begin-drag, drag, end-drag.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnEndDrag(const PointerEvent&) {}
};

// Back is the phone's back button (the window sends it for the "AC Back" key).
enum class Key { Backspace, Delete, Enter, Escape, Left, Right, Home, End, Back };

// Mixed into a Component (an input field) that takes keyboard text while focused.
class TextReceiver {
 public:
  virtual ~TextReceiver() = default;
  virtual void OnTextInput(const std::string& utf8) { (void)utf8; }
  virtual void OnKey(Key key) { (void)key; }
  virtual void OnFocusChanged(bool focused) { (void)focused; }
};

class EventSystem {
 public:
  explicit EventSystem(Scene& scene) : _scene(scene) {}

  void PointerDown(Vec2 position);
  void PointerMove(Vec2 position);
  void PointerUp(Vec2 position);
  bool IsPressed() const { return _pressed; }
  bool IsDragging() const { return _dragging; }

  // The topmost raycast target at `position`, or null.
  Node* HitTest(Vec2 position) const;

  // Threshold in screen pixels; pixels per design unit come from the window's scale (1 headless).
  void SetDragThresholdPixels(int pixels) { _dragThresholdPixels = pixels; }
  int GetDragThresholdPixels() const { return _dragThresholdPixels; }
  // centimetres * dpi / 2.54, truncated.
  void SetDragThresholdCm(float centimetres, float dpi);
  void SetPixelsPerUnit(float pixelsPerUnit) { _pixelsPerUnit = pixelsPerUnit; }
  float GetPixelsPerUnit() const { return _pixelsPerUnit; }
  void SetDpi(float dpi) { _dpi = dpi; }
  float GetDpi() const { return _dpi; }

  // Keyboard focus: a Component that is also a TextReceiver (or none).
  void SetFocus(Component* receiver);
  Component* GetFocus() const { return _focus.Get(); }
  void TypeText(const std::string& utf8);
  // A key goes to the focused receiver; with nothing focused, to the key listener (the game's back
  // action on Escape and Back).
  void PressKey(Key key);
  void SetKeyListener(std::function<void(Key)> listener) { _keyListener = std::move(listener); }

 private:
  Scene& _scene;
  bool _pressed = false;
  bool _dragging = false;
  bool _eligibleForClick = false;
  Vec2 _pressPosition;
  Vec2 _lastPosition;
  Ref<Node> _pressedNode;  // hit node
  Ref<Component> _pressHandler;
  Ref<Component> _dragHandler;
  Ref<Component> _hoverHandler;
  Ref<Component> _focus;
  std::function<void(Key)> _keyListener;
  int _dragThresholdPixels = 10;
  float _pixelsPerUnit = 1;
  float _dpi = 96;
};

}  // namespace engine
