/*
 * Sets the tile's scale each frame from its sideways distance to the centre. The centred state is
 * gained below 100 and lost beyond 300, so a tile in between keeps the state it had.
 */
#include "game/ui/page.h"

#include <algorithm>
#include <cmath>

#include "engine/node.h"

namespace game {

void Page::Awake() {
  _transform = engine::Ref<engine::Node>(GetNode());
}

bool Page::ViewShown() const {
  engine::Node* view = _view.Get();
  return !view || view->IsActiveInHierarchy();
}

void Page::Update(float) {
  engine::Node* tile = _transform.Get();
  if (!tile) return;
  // The screen's centre is the design frame's origin.
  float x = std::abs(tile->GetWorldPosition().x);
  if (!_isCenter) {
    if (x < 100 && ViewShown()) _isCenter = true;
    if (!_isCenter) return;
  }
  if (x > 300 || !ViewShown()) {
    _isCenter = false;
    tile->SetScale(1);
    return;
  }
  // At x = 50 this is 1 + 50 / 500 = 1.1; from 100 outwards it stays 1.
  tile->SetScale(1 + std::max(100 - x, 0.0f) / 500);
}

}  // namespace game
