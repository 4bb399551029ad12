/*
 * Finds the image on its own element, keeps the label it is given, and switches both elements on
 * or off together, skipping an empty handle.
 */
#include "game/ui/labeled_image.h"

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"

namespace game {

LabeledImage& LabeledImage::Init(engine::Ref<engine::Text> label) {
  _image = engine::Ref<engine::Image>(GetNode().GetComponent<engine::Image>());
  if (label) _label = std::move(label);
  return *this;
}

void LabeledImage::SetEnable(bool enabled) {
  if (_image) _image->GetNode().SetActive(enabled);
  if (_label) _label->GetNode().SetActive(enabled);
}

}  // namespace game
