/*
 * Looks up the image and the button on its own element and keeps handles to them; an empty label
 * leaves the earlier label handles as they were.
 */
#include "game/ui/labeled_button.h"

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"

namespace game {

LabeledButton& LabeledButton::Init(engine::Ref<engine::Text> label) {
  _image = engine::Ref<engine::Image>(GetNode().GetComponent<engine::Image>());
  _button = engine::Ref<engine::Button>(GetNode().GetComponent<engine::Button>());
  if (label) {
    _label = label;
    _labelOutline = label;
  }
  return *this;
}

}  // namespace game
