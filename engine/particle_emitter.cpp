/*
 * Keeps a list of live particles: Burst appends to it, Update ages, moves and removes them, and
 * Draw turns them into quads under the node's world matrix. Play only arms emission; Update
 * converts elapsed time into whole particles and passes them to Burst, so max_particles bounds
 * both routes. Launch velocity, life and spin are drawn at birth, while scale and alpha follow
 * from age at draw time. Configure restarts the random sequence but leaves live particles in
 * place.
 */
#include "engine/particle_emitter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"

namespace engine {

void ParticleEmitter::Configure(const ParticleSettings& settings) {
  _settings = settings;
  _random.seed(settings.seed == 0 ? 1 : settings.seed);
}

float ParticleEmitter::Uniform(float a, float b) {
  // An equal or reversed range yields `a` without drawing a number, so fixing one range shifts the
  // values the later ones get.
  if (b <= a) return a;
  return a + (b - a) * std::uniform_real_distribution<float>(0, 1)(_random);
}

void ParticleEmitter::Burst(int32_t count) {
  // Zero, not negative, when the cap was lowered below the live count.
  const auto room = static_cast<int32_t>(std::max<int64_t>(
      0, static_cast<int64_t>(_settings.max_particles) - static_cast<int64_t>(_particles.size())));
  count = std::clamp(count, 0, room);
  _used = true;
  _particles.reserve(_particles.size() + static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    Particle p;
    const float angle = Uniform(_settings.angle_min, _settings.angle_max) * std::numbers::pi_v<float> / 180;
    const float speed = Uniform(_settings.speed_min, _settings.speed_max);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.life = Uniform(_settings.life_min, _settings.life_max);
    p.spin = Uniform(_settings.spin_min, _settings.spin_max);
    _particles.push_back(p);
  }
}

void ParticleEmitter::Play() {
  _emitting = true;
  _used = true;
  _emitted_for = 0;
  _carry = 0;
}

void ParticleEmitter::Update(float dt) {
  if (!IsActive()) return;
  if (dt > 0) {
    // The clamp stops a long step from reversing the velocity: drag 0.5 over 0.1 s keeps 0.95,
    // drag 1 over 2 s keeps 0.
    const float keep = std::clamp(1 - _settings.drag * dt, 0.0f, 1.0f);
    for (auto& p : _particles) {
      p.age += dt;
      p.velocity = (p.velocity + _settings.gravity * dt) * keep;
      p.position = p.position + p.velocity * dt;
      p.rotation += p.spin * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
  }
  if (_emitting) {
    float span = dt;
    // The last step counts only the time left: 0.49 s into a 0.5 s duration, a 0.0167 s step emits
    // for 0.01 s.
    if (_settings.duration > 0) span = std::min(dt, std::max(0.0f, _settings.duration - _emitted_for));
    _emitted_for += dt;
    // At rate 30 and 60 steps a second this adds 0.5, so a particle leaves every second step.
    // Those Burst refuses for lack of room are not owed later.
    _carry += std::max(0.0f, _settings.rate) * std::max(0.0f, span);
    const auto whole = static_cast<int32_t>(std::min(_carry, 1e6f));
    _carry -= static_cast<float>(whole);
    Burst(whole);
    if (_settings.duration > 0 && _emitted_for >= _settings.duration) _emitting = false;
  }
  // Checked after emission, so a step that loses the last particle but emits another keeps the
  // node.
  if (!IsActive() && _used && _settings.destroy_when_done) GetNode().Destroy();
}

void ParticleEmitter::Draw(DrawContext& context) {
  if (_particles.empty()) return;
  const Sprite* sprite = _settings.sprite.get();
  const Texture* texture = sprite ? sprite->texture.get() : nullptr;
  if (sprite && !texture) return;  // a sprite that failed to load draws nothing
  UvRect uv;
  if (texture && texture->Width() > 0 && texture->Height() > 0) {
    const auto tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
    uv = {sprite->px / tw, sprite->py / th, (sprite->px + sprite->pw) / tw, (sprite->py + sprite->ph) / th};
  }
  const Affine world = GetNode().WorldMatrix();
  const Vec2 half = _settings.size * 0.5f;
  const Rect local{-half.x, -half.y, _settings.size.x, _settings.size.y};
  for (const auto& p : _particles) {
    const float alpha = std::clamp(p.Alpha(_settings), 0.0f, 1.0f);
    const float scale = std::max(0.0f, p.Scale(_settings));
    if (alpha <= 0 || scale <= 0) continue;
    // Applied right to left: scale and spin act about the particle's own centre before it is
    // moved.
    const Affine at =
        world * Affine::Translate(p.position) * Affine::Rotate(p.rotation) * Affine::Scale({scale, scale});
    const Color color = (_settings.color * GetTint()).WithAlpha(_settings.color.a * alpha);
    context.AddQuad(texture, at, local, uv, color);
  }
}

}  // namespace engine
