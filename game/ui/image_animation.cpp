/*
 * Drives one image from two independent clocks: FixedUpdate counts fixed steps and puts up the
 * next frame through ShowFrame, while Update tints the image between two colours. SetSprite has to
 * find frames before Play has an effect, because Play returns while current_frame is -1.
 * current_frame names the frame to show next, not the one on screen.
 */
#include "game/ui/image_animation.h"

#include <cmath>

#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/scene.h"

namespace game {

void ImageAnimation::Awake() {
  _image = engine::Ref<engine::Image>(GetNode().GetComponent<engine::Image>());
}

void ImageAnimation::SetImageEnabled(bool enabled) {
  if (_image) _image->SetEnabled(enabled);
}

void ImageAnimation::SetSprite(const std::string& location, bool enable) {
  frames = engine::Resources::Instance().LoadSequence(location);
  status_play = 0;
  if (frames.empty()) {
    current_frame = -1;
    return;
  }
  current_frame = 0;
  if (frames.size() == 1) {
    // One picture alternates with what the image showed before.
    if (_image) frames.push_back(_image->GetSprite());
    // A lone picture turns the image on whatever `enable` says.
    SetImageEnabled(true);
  } else {
    SetImageEnabled(enable);
  }
}

void ImageAnimation::ShowFrame() {
  if (!_image || frames.empty()) return;
  // ShowFrame leaves the index one past the last frame, and this wrap on the next call is what
  // makes the sequence loop.
  if (current_frame < 0 || current_frame >= static_cast<int>(frames.size())) current_frame = 0;
  _image->SetSprite(frames[current_frame]);
  _image->SetNativeSize();
  ++current_frame;
}

void ImageAnimation::Play(float fps, bool reset) {
  if (current_frame < 0) return;
  if (reset) current_frame = 0;
  ShowFrame();
  SetImageEnabled(true);
  if (frames.size() > 1) status_play = -1;
  FPS = fps;
}

void ImageAnimation::StopPlay(bool enable) {
  status_play = 0;
  SetImageEnabled(enable);
}

void ImageAnimation::FixedUpdate(float step) {
  if (status_play == 0 || FPS <= 0) return;
  // Frames per fixed step: 200 / FPS at the game's 0.005 s step; at least every step.
  int every = static_cast<int>((1.0f / step) / FPS);
  // A rate above the step rate truncates to 0 (200 steps a second at 400 FPS gives 0.5), and the
  // modulo below would then divide by zero.
  if (every < 1) every = 1;
  timer_play = (timer_play + 1) % every;
  if (timer_play == 0) ShowFrame();
}

void ImageAnimation::Blink(engine::Color baseColor, engine::Color targetColor, float period) {
  _base_color = baseColor;
  _target_color = targetColor;
  period_blink = period;
  timer_blink = 0;
  status_blink = 1;
  if (_image) _image->SetColor(baseColor);
}

void ImageAnimation::StopBlink() {
  status_blink = 0;
  if (_image) _image->SetColor(_base_color);
}

void ImageAnimation::Update(float dt) {
  if (status_blink == 0 || !_image || period_blink <= 0) return;
  timer_blink += dt;
  float phase = std::fmod(timer_blink, period_blink) / period_blink;
  // Rises from 0 to 1 over the first half of the period and falls back over the second: phases
  // 0.25 and 0.75 both give 0.5.
  float f = phase < 0.5f ? 2 * phase : 2 - 2 * phase;
  _image->SetColor(engine::Color::Lerp(_base_color, _target_color, f));
}

}  // namespace game
