#pragma once
// Outline and shadow of a graphic: copies of its shape in one colour, moved by a distance in
// local design units (y up). An outline draws four copies at (+-x, +-y), a shadow one at (x, y).

#include "engine/math.h"

namespace engine {

struct GraphicEffect {
  Color color{0, 0, 0, 0.5f};
  Vec2 distance{1, -1};
  bool operator==(const GraphicEffect&) const = default;
};

}  // namespace engine
