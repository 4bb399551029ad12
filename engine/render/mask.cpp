/*
 * Clips descendants by pushing the node's rect in Draw and popping it in DrawAfterChildren; the
 * calls must pair.
 */
#include "engine/render/mask.h"

#include "engine/node.h"
#include "engine/render/draw_context.h"

namespace engine {

void Mask::Draw(DrawContext& context) {
  context.PushClip(GetNode().WorldMatrix(), GetNode().LocalRect());
}

void Mask::DrawAfterChildren(DrawContext& context) {
  context.PopClip();
}

}  // namespace engine
