#pragma once
// Toggle: an on/off switch. A click flips it (when interactable) and raises the value-changed
// listeners; the "on" graphic (a node, usually a check mark) is shown only while on. The node needs a
// raycast target (its background image) to take taps. Holds a weak handle to the graphic.

#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/event_system.h"
#include "engine/ref.h"

namespace engine {

class Toggle : public Component, public PointerHandler {
 public:
  bool IsOn() const { return _isOn; }
  // Raises the listeners when the value changes.
  void SetIsOn(bool on);
  // Changes the value and the graphic without raising the listeners (restoring a saved setting).
  void SetIsOnWithoutNotify(bool on);

  void SetGraphic(Node* graphic);
  Node* GetGraphic() const { return _graphic.Get(); }
  bool IsInteractable() const { return _interactable; }
  void SetInteractable(bool interactable) { _interactable = interactable; }

  // Listeners run in the order added with the new value.
  void AddOnValueChanged(std::function<void(bool)> listener) { _listeners.push_back(std::move(listener)); }
  void RemoveAllListeners() { _listeners.clear(); }

  void Start() override { ShowGraphic(); }
  void OnPointerClick(const PointerEvent&) override;
  const char* TypeName() const override { return "Toggle"; }

 private:
  void ShowGraphic();

  bool _isOn = false;
  bool _interactable = true;
  Ref<Node> _graphic;
  std::vector<std::function<void(bool)>> _listeners;
};

}  // namespace engine
