/*
 * Resizes a node on each axis set to PreferredSize. The wanted size comes from the VerticalLayout
 * or from a walk over the children, and an unconstrained axis keeps its present size.
 */
#include "engine/widgets/content_size_fitter.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/widgets/vertical_layout.h"

namespace engine {

void ContentSizeFitter::Apply() {
  if (_horizontal == FitMode::Unconstrained && _vertical == FitMode::Unconstrained) return;
  Node& node = GetNode();
  Vec2 size = node.GetSize();
  Vec2 wanted = size;
  if (auto* layout = node.GetComponent<VerticalLayout>()) {
    wanted = {layout->PreferredWidth(), layout->PreferredHeight()};
  } else {
    // Without a layout: reach down to the lowest child and across to the rightmost one.
    Rect rect = node.LocalRect();
    float right = 0, down = 0;
    for (size_t i = 0; i < node.ChildCount(); ++i) {
      Node& child = node.GetChild(i);
      if (!child.IsAlive() || !child.IsActiveSelf()) continue;
      Rect r = child.LocalRect();
      Vec2 p = child.GetLocalPosition();
      // A child's rotation and scale are not counted. With rect.x -50, a child at x 10 whose rect
      // starts at -20 and is 40 wide gives 10 - 20 + 40 + 50 = 80.
      right = std::max(right, p.x + r.x + r.w - rect.x);
      down = std::max(down, rect.y + rect.h - (p.y + r.y));
    }
    wanted = {right, down};
  }
  if (_horizontal == FitMode::PreferredSize) size.x = wanted.x;
  if (_vertical == FitMode::PreferredSize) size.y = wanted.y;
  if (size != node.GetSize()) node.SetSize(size);
}

}  // namespace engine
