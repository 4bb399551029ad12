/*
 * Turns a fraction into the width of a bar element, either at once or by gliding. Init has to come
 * first: it stores the full width that fractions are multiplied by and sets the flag that both
 * setters check. FillTo just records a target and a speed; Update then moves the fraction and
 * resizes the node frame by frame until the target is reached.
 */
#include "game/ui/gage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/node.h"

namespace game {

Gage& Gage::Init(float width, float fillRate, engine::Vec2 anchoredPosition) {
  engine::Node& node = GetNode();
  node.SetAnchors({0, 0.5f}, {0, 0.5f});
  node.SetPivot({0, 0.5f});
  node.SetAnchoredPosition(anchoredPosition);
  _initialised = true;
  _width = width;
  _fillRate = fillRate;
  SetWidth(width * fillRate);
  return *this;
}

void Gage::SetWidth(float width) {
  engine::Node& node = GetNode();
  node.SetSize({width, node.GetSize().y});
}

void Gage::SetFillRate(float fillRate) {
  if (!_initialised) return;
  _fillRate = std::clamp(fillRate, 0.0f, 1.0f);
  SetWidth(_width * _fillRate);
}

void Gage::FillTo(float duration, float fillRate) {
  if (!_initialised) return;
  _fillTarget = std::clamp(fillRate, 0.0f, 1.0f);
  // Fractions per second: from 0.2 to 0.8 in 2 s is 0.3. A duration of 0 gives infinity, so the
  // next Update lands on the target.
  _fillSpeed = duration > 0 ? (_fillTarget - _fillRate) / duration : std::numeric_limits<float>::infinity();
  _stateFillTo = 1;
}

void Gage::Update(float dt) {
  if (_stateFillTo != 1) return;
  float distance = _fillTarget - _fillRate, step = std::abs(_fillSpeed) * dt;
  // The direction comes from the distance, not from the speed's sign. The negated comparison is
  // also true for a NaN step (infinite speed times a dt of 0), which then lands on the target.
  _fillRate = !(std::abs(distance) > step) ? _fillTarget : _fillRate + (distance > 0 ? step : -step);
  // The last hundredth is skipped: a glide to 0.5 ends as soon as the fraction passes 0.49.
  if (std::abs(_fillTarget - _fillRate) < 0.01f) {
    _fillRate = _fillTarget;
    SetWidth(_fillTarget * _width);
    _stateFillTo = 0;
    return;
  }
  SetWidth(_fillRate * _width);
}

}  // namespace game
