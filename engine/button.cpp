/*
 * Turns pointer events into presses and listener calls, and shows the interactable and pressed
 * flags as a tint on a graphic. State changes go through ApplyTint, which either sets the colour
 * at once or records a fade for Update to advance frame by frame. Update treats a fade as running
 * while `_fadeElapsed` is below `fade_duration`.
 */
#include "engine/button.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

Component* Button::GetTargetGraphic() const {
  if (Component* c = _target.Get()) return c;
  Node& node = GetNode();
  for (size_t i = 0; i < node.ComponentCount(); ++i)
    if (node.GetComponentAt(i).IsGraphic() && node.GetComponentAt(i).IsAlive())
      return &node.GetComponentAt(i);
  return nullptr;
}

void Button::SetInteractable(bool interactable) {
  if (_interactable == interactable) return;
  _interactable = interactable;
  // With the press dropped, a later pointer-up returns early instead of starting another fade.
  if (!interactable) _pressed = false;
  ApplyTint(false);
}

void Button::Click() {
  if (!IsActiveAndEnabled() || !_interactable) return;
  // A listener may destroy this button (closing its popup): run from a copy.
  auto listeners = _listeners;
  for (auto& listener : listeners)
    if (listener) listener();
}

Color Button::TargetTint() const {
  Color c = !_interactable ? _colors.disabled : _pressed ? _colors.pressed : _colors.normal;
  return c * _colors.color_multiplier;
}

void Button::ApplyTint(bool instant) {
  Component* graphic = GetTargetGraphic();
  Color to = TargetTint();
  if (instant || _colors.fade_duration <= 0 || !graphic) {
    if (graphic) graphic->SetTint(to);
    // Records an already finished fade, so Update neither overwrites the tint nor divides by a
    // zero duration.
    _fadeFrom = _fadeTo = to;
    _fadeElapsed = _colors.fade_duration;
    return;
  }
  // Starting from the tint now showing keeps an interrupted fade from jumping: a release halfway
  // through the press fade goes back from there.
  _fadeFrom = graphic->GetTint();
  _fadeTo = to;
  _fadeElapsed = 0;
}

void Button::Start() {
  ApplyTint(true);
}

void Button::Update(float) {
  if (_fadeElapsed >= _colors.fade_duration) return;
  _fadeElapsed += GetScene().Time().unscaled_delta;
  float t = std::clamp(_fadeElapsed / _colors.fade_duration, 0.0f, 1.0f);
  if (Component* graphic = GetTargetGraphic()) graphic->SetTint(Color::Lerp(_fadeFrom, _fadeTo, t));
}

void Button::OnDisable() {
  _pressed = false;
  ApplyTint(true);
}

void Button::OnPointerDown(const PointerEvent&) {
  if (!_interactable) return;
  _pressed = true;
  ApplyTint(false);
}

void Button::OnPointerUp(const PointerEvent&) {
  if (!_pressed) return;
  _pressed = false;
  ApplyTint(false);
}

void Button::OnPointerClick(const PointerEvent&) {
  Click();
}

}  // namespace engine
