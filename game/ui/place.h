// Place: puts a factory-built element into its parent at a local position, keeping that position
// (the factory hands elements out as roots). Returns the element for chaining.
#pragma once

#include "engine/math.h"
#include "engine/node.h"

namespace game {

inline engine::Node& Place(engine::Node& child, engine::Node& parent, engine::Vec2 at) {
  child.SetParent(&parent, engine::Placement::KeepLocal);
  child.SetLocalPosition(at);
  return child;
}

}  // namespace game
