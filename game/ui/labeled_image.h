// LabeledImage: ties an image element to a text label elsewhere, so a screen can keep both as one
// handle (number-board balls, badges). Sits on the image element; holds weak handles.
#pragma once

#include "engine/component.h"
#include "engine/ref.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

class LabeledImage : public engine::Component {
 public:
  LabeledImage& Init(engine::Ref<engine::Text> label);
  // Shows or hides both the image's element and the label's element.
  void SetEnable(bool enabled);

  engine::Text* Label() const { return _label.Get(); }
  engine::Image* Image() const { return _image.Get(); }
  const char* TypeName() const override { return "LabeledImage"; }

 private:
  engine::Ref<engine::Image> _image;
  engine::Ref<engine::Text> _label;
  engine::Ref<engine::Text> _labelOutline;  // never set; kept for the screens that ask
};

}  // namespace game
