#pragma once
// Mask: clips its node's descendants to the node's rect (screen-aligned bounds when rotated).
// Masks nest: a child mask clips to the intersection. Hit testing honours the same clip.

#include "engine/component.h"

namespace engine {

class Mask : public Component {
 public:
  bool ClipsChildren() const override { return true; }
  const char* TypeName() const override { return "Mask"; }
  void Draw(DrawContext& context) override;
  void DrawAfterChildren(DrawContext& context) override;
};

}  // namespace engine
