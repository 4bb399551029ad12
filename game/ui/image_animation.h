// ImageAnimation: plays a sprite sequence on its element's image at a given rate (counted in fixed
// steps) and blinks the image's colour in a triangle wave. Sits on the image element.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

namespace game {

class ImageAnimation : public engine::Component {
 public:
  // Loads the frames under the resource path `location`; playing stops.
  void SetSprite(const std::string& location, bool enable);
  void Play(float fps, bool reset);
  void StopPlay(bool enable);
  void Blink(engine::Color baseColor, engine::Color targetColor, float period);
  void StopBlink();

  void Awake() override;
  void Update(float dt) override;
  void FixedUpdate(float step) override;
  const char* TypeName() const override { return "ImageAnimation"; }

  engine::Color _base_color, _target_color;
  int status_blink = 0;
  int status_play = 0;  // 0 stopped, -1 looping
  float timer_blink = 0, period_blink = 0;
  int timer_play = 0;
  float FPS = 0;
  std::vector<std::shared_ptr<const engine::Sprite>> frames;
  int current_frame = -1;

 private:
  void ShowFrame();
  void SetImageEnabled(bool enabled);

  engine::Ref<engine::Image> _image;
};

}  // namespace game
