/*
 * Draws a DrawContext's command list through an SDL renderer, fitting a fixed design area into the
 * window. Attach comes first, then each frame runs BeginFrame, Draw and EndFrame; Shutdown
 * releases what was uploaded. Draw maps vertices to pixels, culls against the clip, tries the
 * direct paths BlitDirect and QuadDirect, and otherwise hands over to SDL with a texture from
 * Upload. Uploads are cached by texture id until Texture reports the id as released, and _building
 * collects the frame's counters.
 */
#include "engine/render/sdl_renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/render/draw_context.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// Clamped first because the cast would wrap: 1.2 gives 306, which would become 50. Halves round
// up, so 0.5 gives 128.
Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

SdlRenderer::~SdlRenderer() {
  Shutdown();
}

void SdlRenderer::Shutdown() {
  if (_renderer) {
    // Textures go before the renderer, because SDL_DestroyRenderer frees its textures and the
    // stored pointers would then dangle.
    for (auto& [id, t] : _uploaded)
      if (t) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
  }
  _uploaded.clear();
  if (_consumer) Texture::UnregisterConsumer(_consumer);
  _consumer = 0;
}

void SdlRenderer::Attach(SDL_Renderer* renderer) {
  _renderer = renderer;
  _consumer = Texture::RegisterConsumer();
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
  UpdateMapping();
}

void SdlRenderer::SetDesignSize(Vec2 size) {
  if (size.x > 0 && size.y > 0) _design = size;
  UpdateMapping();
}

void SdlRenderer::UpdateMapping() {
  if (!_renderer) return;
  SDL_GetRendererOutputSize(_renderer, &_outW, &_outH);
  // The smaller ratio keeps the whole design visible, and the offset centres it. A 1000 x 500
  // design in a 1200 x 800 output gets scale min(1.2, 1.6) = 1.2 and offset (0, 100).
  _scale = std::min(_outW / _design.x, _outH / _design.y);
  // Catches a zero-sized output and NaN, so that PixelToDesign doesn't divide by zero.
  if (!(_scale > 0)) _scale = 1;
  _offset = {(_outW - _design.x * _scale) / 2, (_outH - _design.y * _scale) / 2};
}

Vec2 SdlRenderer::OutputSize() const {
  return {static_cast<float>(_outW), static_cast<float>(_outH)};
}

Vec2 SdlRenderer::DesignToPixel(Vec2 d) const {
  // Design coordinates start at the centre with y up, pixels at the top left with y down. With a
  // 1000 x 500 design in a 1200 x 800 output, (0, 0) lands on (600, 400).
  return {_offset.x + (d.x + _design.x / 2) * _scale, _offset.y + (_design.y / 2 - d.y) * _scale};
}

Vec2 SdlRenderer::PixelToDesign(Vec2 p) const {
  return {(p.x - _offset.x) / _scale - _design.x / 2, _design.y / 2 - (p.y - _offset.y) / _scale};
}

void SdlRenderer::DropReleased() {
  for (uint64_t id : Texture::TakeReleased(_consumer)) {
    auto it = _uploaded.find(id);
    if (it == _uploaded.end()) continue;
    SDL_DestroyTexture(it->second);
    _uploaded.erase(it);
  }
}

SDL_Texture* SdlRenderer::Upload(const Texture& texture) {
  auto it = _uploaded.find(texture.Id());
  if (it != _uploaded.end()) return it->second;
  // The pixels are copied at this point, so later changes to the surface don't reach a texture
  // already cached.
  SDL_Texture* t = SDL_CreateTextureFromSurface(_renderer, texture.Surface());
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Rotated and scaled pictures are sampled smoothly; at their own size linear is exact.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  if (!t) SDL_Log("render: texture upload failed: %s", SDL_GetError());
  ++_building.uploads;
  // A failed upload is stored as null too, so it isn't tried and logged again on each use.
  _uploaded[texture.Id()] = t;
  return t;
}

void SdlRenderer::BeginFrame(const Color& clear) {
  DropReleased();
  UpdateMapping();
  _building = {};
  SDL_RenderSetClipRect(_renderer, nullptr);
  SDL_SetRenderDrawColor(_renderer, Channel(clear.r), Channel(clear.g), Channel(clear.b), Channel(clear.a));
  SDL_RenderClear(_renderer);
  _queued = true;
}

void SdlRenderer::Draw(const DrawContext& list) {
  const auto& verts = list.Vertices();
  const auto& clips = list.Clips();
  // Matches the cleared clip below; consecutive commands that share a clip then set it once.
  int current_clip = -1;
  SDL_RenderSetClipRect(_renderer, nullptr);
  SDL_Rect clip_px{0, 0, _outW, _outH};
  for (const auto& cmd : list.Commands()) {
    ++_building.commands;
    if (cmd.clip != current_clip) {
      current_clip = cmd.clip;
      if (cmd.clip < 0) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        clip_px = {0, 0, _outW, _outH};
      } else {
        const Rect& r = clips[cmd.clip];
        Vec2 a = DesignToPixel({r.x, r.y + r.h}), b = DesignToPixel({r.x + r.w, r.y});
        int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
        int x1 = static_cast<int>(std::lround(b.x)), y1 = static_cast<int>(std::lround(b.y));
        // Edges are rounded rather than the width, so clips that meet in design units also meet in
        // pixels. An empty clip is kept at size 0 and culls its commands below.
        clip_px = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        SDL_RenderSetClipRect(_renderer, &clip_px);
      }
    }
    // Pixel bounds for culling: most of a busy screen lies under a mask or off screen.
    float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
    _scratch.clear();
    const Uint8 r = Channel(cmd.color.r), g = Channel(cmd.color.g), b = Channel(cmd.color.b),
                a = Channel(cmd.color.a);
    for (uint32_t i = 0; i < cmd.count; ++i) {
      const DrawVertex& v = verts[cmd.first + i];
      Vec2 p = DesignToPixel(v.pos);
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
      SDL_Vertex sv;
      sv.position = {p.x, p.y};
      sv.tex_coord = {v.uv.x, v.uv.y};
      sv.color = {r, g, b, a};
      _scratch.push_back(sv);
    }
    // A command without vertices still has its inverted starting bounds and is culled here, as is
    // one that merely touches the clip's edge.
    if (maxx <= clip_px.x || maxy <= clip_px.y || minx >= clip_px.x + clip_px.w ||
        miny >= clip_px.y + clip_px.h || clip_px.w <= 0 || clip_px.h <= 0) {
      ++_building.culled;
      continue;
    }
    if (cmd.shape == DrawShape::Quad && cmd.axis_aligned) {
      // Whole pixels keep unscaled sprites on the plain (fast, exact) blit path.
      SDL_Rect dst;
      // Both edges are rounded and the size follows: neighbours from 0 to 10.4 and 10.4 to 20.6
      // become 0 to 10 and 10 to 21, with no gap.
      dst.x = static_cast<int>(std::lround(minx));
      dst.y = static_cast<int>(std::lround(miny));
      dst.w = static_cast<int>(std::lround(maxx)) - dst.x;
      dst.h = static_cast<int>(std::lround(maxy)) - dst.y;
      if (dst.w <= 0 || dst.h <= 0) continue;
      SDL_Rect src{0, 0, 0, 0};
      if (cmd.texture) {
        const DrawVertex& tl = verts[cmd.first + 3];
        const DrawVertex& br = verts[cmd.first + 1];
        float tw = static_cast<float>(cmd.texture->Width()), th = static_cast<float>(cmd.texture->Height());
        src.x = static_cast<int>(std::lround(tl.uv.x * tw));
        src.y = static_cast<int>(std::lround(tl.uv.y * th));
        src.w = static_cast<int>(std::lround(br.uv.x * tw)) - src.x;
        src.h = static_cast<int>(std::lround(br.uv.y * th)) - src.y;
        if (src.w <= 0 || src.h <= 0) continue;
        // A bake (label, sliced frame) made at its size in pixels: its edges rounded apart may
        // span one pixel more or less, and stretching it by that pixel doubles or drops a column
        // (a seam). It keeps its own size instead.
        bool whole =
            src.x == 0 && src.y == 0 && src.w == cmd.texture->Width() && src.h == cmd.texture->Height();
        // A 41-pixel bake between 10.4 and 51.6 rounds to 10 and 52, 42 pixels, and is set back to
        // 41.
        if (whole && std::abs(dst.w - src.w) <= 1) dst.w = src.w;
        if (whole && std::abs(dst.h - src.h) <= 1) dst.h = src.h;
      }
      SDL_Color tint{r, g, b, a};
      // Enlarged pictures are sampled smoothly (a backend that can); others copy texel by texel.
      bool enlarged = cmd.texture && (dst.w > src.w || dst.h > src.h);
      if (enlarged && QuadDirect(cmd.texture, _scratch.data(), clip_px, tint)) continue;
      // True means the quad is done, so the SDL calls below serve only what the direct paths turn
      // down.
      if (BlitDirect(cmd.texture, src, dst, clip_px, tint)) continue;
      if (!cmd.texture) {
        SDL_SetRenderDrawColor(_renderer, r, g, b, a);
        SDL_RenderFillRect(_renderer, &dst);
        _queued = true;
        continue;
      }
      SDL_Texture* tex = Upload(*cmd.texture);
      if (!tex) continue;
      SDL_SetTextureColorMod(tex, r, g, b);
      SDL_SetTextureAlphaMod(tex, a);
      SDL_RenderCopy(_renderer, tex, &src, &dst);
      _queued = true;
      continue;
    }
    // Takes the corners as mapped, so it runs before the quad is split into six vertices.
    if (cmd.shape == DrawShape::Quad && QuadDirect(cmd.texture, _scratch.data(), clip_px, {r, g, b, a}))
      continue;
    SDL_Texture* tex = cmd.texture ? Upload(*cmd.texture) : nullptr;
    if (cmd.texture && !tex) continue;
    if (cmd.shape == DrawShape::Quad) {
      SDL_Vertex q[4] = {_scratch[0], _scratch[1], _scratch[2], _scratch[3]};
      // SDL_RenderGeometry without indices takes three vertices per triangle; these two share the
      // diagonal from 0 to 2. Other shapes must already arrive as triples.
      _scratch = {q[0], q[1], q[2], q[0], q[2], q[3]};
    }
    if (tex) {
      // The vertices carry the colour here, and the cached texture may still hold the tint of an
      // earlier copy.
      SDL_SetTextureColorMod(tex, 255, 255, 255);
      SDL_SetTextureAlphaMod(tex, 255);
    }
    SDL_RenderGeometry(_renderer, tex, _scratch.data(), static_cast<int>(_scratch.size()), nullptr, 0);
    _queued = true;
  }
  SDL_RenderSetClipRect(_renderer, nullptr);
}

void SdlRenderer::EndFrame() {
  // Copied whole, so _stats keeps describing the last finished frame while the next is being
  // counted.
  _stats = _building;
}

// Call it before the frame is presented, as SDL doesn't promise the back buffer's contents
// afterwards. The caller owns the returned surface; null means creating or reading it failed.
SDL_Surface* SdlRenderer::ReadPixels() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(_renderer, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
    SDL_Log("render: reading the frame failed: %s", SDL_GetError());
    SDL_FreeSurface(s);
    return nullptr;
  }
  // A screenshot is what the player sees: opaque.
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] |= 0xFF000000u;
  }
  return s;
}

// The surface stays with the caller, who still has to free it.
bool SdlRenderer::SavePng(SDL_Surface* surface, const std::string& path) {
  if (!surface) return false;
  if (IMG_SavePNG(surface, path.c_str()) != 0) {
    SDL_Log("render: cannot write screenshot '%s': %s", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace engine
