/*
 * Stores a toggle's value, mirrors it in the graphic, then tells the listeners. A click takes the
 * same path through SetIsOn, so listeners already find the new value and graphic in place.
 */
#include "engine/widgets/toggle.h"

#include "engine/node.h"

namespace engine {

void Toggle::SetIsOn(bool on) {
  if (on == _isOn) return;
  SetIsOnWithoutNotify(on);
  Ref<Component> self(this);
  // Copied: a listener may add listeners or destroy the toggle.
  auto listeners = _listeners;
  for (auto& listener : listeners) {
    listener(on);
    // The handle is empty once a listener has destroyed the toggle; no later listener is called
    // then.
    if (!self) return;
  }
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  _isOn = on;
  ShowGraphic();
}

void Toggle::SetGraphic(Node* graphic) {
  _graphic = Ref<Node>(graphic);
  ShowGraphic();
}

void Toggle::ShowGraphic() {
  if (Node* g = _graphic.Get(); g && g->IsActiveSelf() != _isOn) g->SetActive(_isOn);
}

void Toggle::OnPointerClick(const PointerEvent&) {
  if (_interactable && IsActiveAndEnabled()) SetIsOn(!_isOn);
}

}  // namespace engine
