/*
 * Keeps a component's enabled flag, its node's activity and the OnEnable/OnDisable calls in step,
 * and leaves removal to the scene.
 */
#include "engine/component.h"

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

Scene& Component::GetScene() const {
  return _node->GetScene();
}

bool Component::IsActiveAndEnabled() const {
  return _enabled && !_destroyed && _node && _node->IsActiveInHierarchy();
}

// Also the refresh point for OnEnable/OnDisable when the node's activity changes.
void Component::SetEnabled(bool enabled) {
  if (enabled != _enabled && _node) _node->GetScene().StructureChanged();
  _enabled = enabled;
  if (_destroyed || !_node) return;
  bool want = IsActiveAndEnabled();
  if (want == _enabledNotified) return;
  // Recorded before the hook runs, so a SetEnabled call from inside OnEnable or OnDisable compares
  // against the new state.
  _enabledNotified = want;
  if (want)
    OnEnable();
  else
    OnDisable();
}

void Component::Destroy(float delay) {
  GetScene().Destroy(*this, delay);
}

}  // namespace engine
