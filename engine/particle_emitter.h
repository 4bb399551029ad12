// ParticleEmitter: a small particle effect on its node (a star burst, sparkles). Particles start at
// the node's origin, fly in local coordinates with a velocity drawn from a speed and angle range,
// fall under a constant acceleration, spin, shrink or grow and fade over a lifetime drawn from a
// range, and are drawn as quads of one sprite with the node (so they follow it, and die with it).
// An emitter with no live particle and no emission running returns from its frame and draw hooks
// at once; with `destroy_when_done` it removes its node after the last particle of its first
// burst or play.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

struct Sprite;

struct ParticleSettings {
  std::shared_ptr<const Sprite> sprite;  // none: a plain quad of `color`
  Vec2 size{24, 24};                     // of a particle at scale 1, design units
  Color color = Color::White();
  float life_min = 0.6f, life_max = 1.2f;  // seconds
  float speed_min = 150, speed_max = 350;  // design units per second
  float angle_min = 0, angle_max = 360;    // launch direction, degrees from +x, counter-clockwise
  Vec2 gravity{0, 0};                      // acceleration, units per second squared
  float drag = 0;                          // fraction of the velocity lost per second (0 to 1)
  float scale_start = 1, scale_end = 0.3f;
  float alpha_start = 1, alpha_end = 0;
  float spin_min = 0, spin_max = 0;  // degrees per second
  float rate = 0;                    // particles per second while playing (0: bursts only)
  float duration = 0;                // seconds of emission at `rate` after Play (0: until Stop)
  int32_t max_particles = 256;       // live particles at most; further ones are not emitted
  bool destroy_when_done = false;    // destroys the node once nothing is left to draw or emit
  uint32_t seed = 1;                 // the emitter's own random sequence (repeatable effects)
};

class ParticleEmitter : public Component {
 public:
  struct Particle {
    Vec2 position, velocity;
    float age = 0, life = 1, rotation = 0, spin = 0;
    // Current look, from age / life.
    float Scale(const ParticleSettings& s) const {
      return s.scale_start + (s.scale_end - s.scale_start) * T();
    }
    float Alpha(const ParticleSettings& s) const {
      return s.alpha_start + (s.alpha_end - s.alpha_start) * T();
    }
    float T() const { return life > 0 ? age / life : 1; }
  };

  void Configure(const ParticleSettings& settings);
  const ParticleSettings& Settings() const { return _settings; }
  // Emits `count` particles at once (bounded by max_particles).
  void Burst(int32_t count);
  // Starts emission at `rate` for `duration` seconds (a rate of 0 emits nothing by itself).
  void Play();
  void Stop() { _emitting = false; }
  bool IsEmitting() const { return _emitting; }
  // Live particles or emission running.
  bool IsActive() const { return _emitting || !_particles.empty(); }
  const std::vector<Particle>& Particles() const { return _particles; }

  void Update(float dt) override;
  void Draw(DrawContext& context) override;
  const char* TypeName() const override { return "ParticleEmitter"; }

 private:
  float Uniform(float a, float b);

  ParticleSettings _settings;
  std::vector<Particle> _particles;
  std::minstd_rand _random{1};
  bool _emitting = false, _used = false;  // _used: a burst or a play happened
  float _emitted_for = 0, _carry = 0;     // seconds of emission so far, fractional particle owed
};

}  // namespace engine
