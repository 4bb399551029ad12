// LabeledButton: ties a button element (its image and button) to its text label, so a screen can
// change the label or the colour of its outline through one handle. Sits on the button element.
#pragma once

#include "engine/component.h"
#include "engine/ref.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class LabeledButton : public engine::Component {
 public:
  LabeledButton& Init(engine::Ref<engine::Text> label);

  engine::Text* Label() const { return _label.Get(); }
  engine::Image* Image() const { return _image.Get(); }
  engine::Button* Button() const { return _button.Get(); }
  // The label carries its own outline (Text::SetOutline); this is that label.
  engine::Text* LabelOutline() const { return _labelOutline.Get(); }
  const char* TypeName() const override { return "LabeledButton"; }

 private:
  engine::Ref<engine::Image> _image;
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::Text> _label;
  engine::Ref<engine::Text> _labelOutline;
};

}  // namespace game
