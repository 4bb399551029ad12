// Button: calls its listeners on a click (pressed and released on the same button, no drag between)
// and tints its target graphic while pressed or not interactable. The tint multiplies the graphic's
// own colour (Component::SetTint), fading over `fade_duration` seconds of unscaled time.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/event_system.h"

namespace engine {

struct ButtonColors {
  Color normal{1, 1, 1, 1};
  Color pressed{0.784f, 0.784f, 0.784f, 1};
  Color disabled{0.784f, 0.784f, 0.784f, 0.5f};
  float color_multiplier = 1;
  float fade_duration = 0.1f;
};

class Button : public Component, public PointerHandler {
 public:
  Button() = default;

  // The graphic that tints; by default the first graphic on the button's node.
  void SetTargetGraphic(Component* graphic) { _target = Ref<Component>(graphic); }
  Component* GetTargetGraphic() const;

  bool IsInteractable() const { return _interactable; }
  void SetInteractable(bool interactable);
  ButtonColors& Colors() { return _colors; }

  // Listeners run in the order added, on every click.
  void AddOnClick(std::function<void()> listener) { _listeners.push_back(std::move(listener)); }
  void RemoveAllListeners() { _listeners.clear(); }
  // Runs the listeners as a click would (when active, enabled and interactable).
  void Click();
  bool IsPressed() const { return _pressed; }

  void Start() override;
  void Update(float dt) override;
  void OnDisable() override;
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override;
  void OnPointerClick(const PointerEvent&) override;
  const char* TypeName() const override { return "Button"; }

 private:
  Color TargetTint() const;
  void ApplyTint(bool instant);

  Ref<Component> _target;
  ButtonColors _colors;
  std::vector<std::function<void()>> _listeners;
  bool _interactable = true;
  bool _pressed = false;
  Color _fadeFrom = Color::White();
  Color _fadeTo = Color::White();
  float _fadeElapsed = 0;
};

}  // namespace engine
