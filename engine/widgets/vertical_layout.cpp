/*
 * Measures a node's laid-out children and stacks them in its rect. Rebuild() lets an enabled
 * fitter resize the node, then Place() reads the resulting rect and walks the children downwards.
 * Measuring and placing share one child filter, so the height used for alignment matches what is
 * stacked.
 */
#include "engine/widgets/vertical_layout.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/widgets/content_size_fitter.h"

namespace engine {

namespace {

// Fractions across and down for the nine alignments.
float AlongX(int alignment) {
  // Column 0, 1 or 2 becomes 0, 0.5 or 1: alignment 5 gives 1 across and, in AlongY, 0.5 down.
  return static_cast<float>(std::clamp(alignment, 0, 8) % 3) * 0.5f;
}
float AlongY(int alignment) {
  return static_cast<float>(std::clamp(alignment, 0, 8) / 3) * 0.5f;
}

template <class Fn>
void ForEachLaidChild(const Node& node, Fn&& fn) {
  for (size_t i = 0; i < node.ChildCount(); ++i) {
    Node& child = node.GetChild(i);
    if (child.IsAlive() && child.IsActiveSelf() && !child.IsDestroying()) fn(child);
  }
}

}  // namespace

float VerticalLayout::PreferredHeight() const {
  float height = _padding.top + _padding.bottom;
  int count = 0;
  ForEachLaidChild(GetNode(), [&](Node& child) {
    height += child.GetSize().y;
    ++count;
  });
  if (count > 1) height += _spacing * static_cast<float>(count - 1);
  return height;
}

float VerticalLayout::PreferredWidth() const {
  float widest = 0;
  ForEachLaidChild(GetNode(), [&](Node& child) { widest = std::max(widest, child.GetSize().x); });
  return widest + _padding.left + _padding.right;
}

void VerticalLayout::Rebuild() {
  if (auto* fitter = GetNode().GetComponent<ContentSizeFitter>(); fitter && fitter->IsEnabled())
    fitter->Apply();
  Place();
}

void VerticalLayout::Place() {
  Node& node = GetNode();
  Rect rect = node.LocalRect();
  float surplus = rect.h - PreferredHeight();
  // y grows upwards. Negative surplus means the stack is too tall: upper alignment lets it
  // overflow at the bottom, lower alignment at the top.
  float top = rect.y + rect.h - _padding.top - surplus * AlongY(_alignment);
  float fx = AlongX(_alignment);
  ForEachLaidChild(node, [&](Node& child) {
    Vec2 size = child.GetSize();
    Vec2 pivot = child.GetPivot();
    float left = rect.x + _padding.left + (rect.w - _padding.left - _padding.right - size.x) * fx;
    // A node's position is that of its pivot, so the pivot's share of the size is added to the
    // left edge and taken from the top.
    Vec2 position{left + size.x * pivot.x, top - size.y * (1 - pivot.y)};
    if (child.GetLocalPosition() != position) child.SetLocalPosition(position);
    top -= size.y + _spacing;
  });
}

}  // namespace engine
