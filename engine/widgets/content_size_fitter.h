#pragma once
// ContentSizeFitter: sizes its node to what its content needs, per axis. With a VerticalLayout on the
// node the need is the layout's preferred size; without one it is the extent of the active children
// (measured from the node's top and left edges). Runs each frame; Apply() fits at once.

#include "engine/component.h"

namespace engine {

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Component {
 public:
  FitMode GetHorizontalFit() const { return _horizontal; }
  void SetHorizontalFit(FitMode mode) { _horizontal = mode; }
  FitMode GetVerticalFit() const { return _vertical; }
  void SetVerticalFit(FitMode mode) { _vertical = mode; }

  void Apply();

  void Update(float) override { Apply(); }
  const char* TypeName() const override { return "ContentSizeFitter"; }

 private:
  FitMode _horizontal = FitMode::Unconstrained;
  FitMode _vertical = FitMode::PreferredSize;
};

}  // namespace engine
