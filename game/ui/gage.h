// Gage: a horizontal bar whose width shows a fraction. Init pins the element's left edge to its
// parent's left middle, so the bar grows to the right; FillTo glides to a new fraction each frame.
// Experience and puzzle bars are Gages. Sits on the bar's image element.
#pragma once

#include "engine/component.h"
#include "engine/math.h"

namespace game {

class Gage : public engine::Component {
 public:
  Gage& Init(float width, float fillRate, engine::Vec2 anchoredPosition = {0, 0});
  // Both do nothing before Init.
  void FillTo(float duration, float fillRate);
  void SetFillRate(float fillRate);

  float FillRate() const { return _fillRate; }
  float Width() const { return _width; }
  bool IsFilling() const { return _stateFillTo == 1; }

  void Update(float dt) override;
  const char* TypeName() const override { return "Gage"; }

 private:
  void SetWidth(float width);

  bool _initialised = false;
  float _width = 100;
  float _fillRate = 0;
  float _fillTarget = 0;
  float _fillSpeed = 0;
  int _stateFillTo = 0;
};

}  // namespace game
