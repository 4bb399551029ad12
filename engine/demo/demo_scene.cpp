/*
 * Builds a scene in code: it paints two textures into sprites, then hangs images, labels, buttons,
 * a gauge and a list under one root view. The helpers nest: SlicedButton uses Label, and both use
 * Child for placement, so positions are relative to the parent's centre unless the anchors are
 * changed afterwards. Callbacks that run after the build hold Refs to the nodes and components
 * they touch and test them before use. The badge animation restarts itself from its own completion
 * callback.
 */
#include "engine/demo/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/sprite.h"
#include "engine/render/text.h"
#include "engine/render/texture.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/view.h"
#include "engine/widgets/scroll_area.h"

namespace engine {

namespace {

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

uint32_t Argb(float r, float g, float b, float a) {
  // Clamps, scales and rounds to the nearest byte: 0.55 gives 140.25 + 0.5, cut to 140.
  auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A white rounded rectangle with a darker rim and a soft top highlight: tinted by the image colour,
// nine-sliced by its corner radius.
std::shared_ptr<const Sprite> RoundedSprite(int size, int radius, float ppu) {
  auto texture = Texture::Create(size, size);
  SDL_Surface* s = texture->Surface();
  SDL_LockSurface(s);
  for (int y = 0; y < size; ++y) {
    // Rows are stepped by the surface's pitch in bytes, which can be larger than size * 4, so the
    // cast to 32-bit pixels comes after that step.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < size; ++x) {
      // The pixel centre is clamped to the square between the four corner centres, so d is the
      // distance to that square and 0 inside it. For size 64 and radius 20 the square runs from 20
      // to 44: pixel (0, 0) gets d = 27.6 and is clear, while pixel (0, 32) gets 19.5 and is
      // opaque.
      float cx = std::clamp(x + 0.5f, float(radius), float(size - radius));
      float cy = std::clamp(y + 0.5f, float(radius), float(size - radius));
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      float alpha = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
      // The outer 3 pixels are darkened to 0.55; the shade also falls from 1 at the top row
      // towards 0.75 at the bottom.
      float rim = d > radius - 3 ? 0.55f : 1.0f;
      float shade = rim * (1.0f - 0.25f * static_cast<float>(y) / size);
      row[x] = Argb(shade, shade, shade, alpha);
    }
  }
  SDL_UnlockSurface(s);
  // Copied because the border has to be set before the sprite is handed out as const.
  auto sprite = std::make_shared<Sprite>(*Sprite::FromTexture(texture, ppu, "rounded"));
  // The border is the radius in sprite units: 20 / 2 gives 10, so the slices cut where the rounded
  // corners end.
  float border = radius / ppu;
  sprite->border = {border, border, border, border};
  return sprite;
}

std::shared_ptr<const Sprite> DiscSprite(int size) {
  auto texture = Texture::Create(size, size);
  SDL_Surface* s = texture->Surface();
  SDL_LockSurface(s);
  float r = size / 2.0f;
  for (int y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < size; ++x) {
      float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
      // Coverage falls from 1 to 0 over the last pixel before the radius, which smooths the edge:
      // at size 256 a pixel centre 127.5 from the middle gets alpha 0.5.
      row[x] = Argb(1, 1, 1, std::clamp(r - d, 0.0f, 1.0f));
    }
  }
  SDL_UnlockSurface(s);
  return Sprite::FromTexture(texture, 1, "disc");
}

Node& Child(Scene& scene, Node& parent, const char* name, Vec2 position, Vec2 size) {
  // Centre anchors: the position is the node's centre relative to its parent's centre.
  Node& n = scene.CreateNode(name, &parent);
  n.SetAnchoredPosition(position);
  n.SetSizeDelta(size);
  return n;
}

Text& Label(Scene& scene, Node& parent, const char* name, const std::string& text, int size, Color color,
            Vec2 box) {
  Node& n = Child(scene, parent, name, {0, 0}, box);
  auto& label = n.AddComponent<Text>(text);
  label.SetFont(kFont);
  label.SetFontSize(size);
  label.SetColor(color);
  label.SetAlignment(4);
  label.SetBestFit(BestFit::On);
  return label;
}

Node& SlicedButton(Scene& scene, Node& parent, const char* name, const std::shared_ptr<const Sprite>& sprite,
                   Vec2 position, Vec2 size, Color color, const std::string& text) {
  Node& n = Child(scene, parent, name, position, size);
  auto& image = n.AddComponent<Image>(sprite);
  image.SetType(ImageType::Sliced);
  image.SetColor(color);
  n.AddComponent<Button>();
  // The label box is 24 x 12 smaller than the button: 280 x 80 leaves 256 x 68, which is 12 units
  // clear at each side and 6 above and below.
  Text& label = Label(scene, n, "Label", text, 30, Color::White(), size - Vec2{24, 12});
  label.SetOutline({{0, 0, 0, 0.6f}, {1.5f, -1.5f}});
  return n;
}

// The badge pops in with the back ease, waits, shakes, nods, and starts again while it exists.
void PlayBadge(Scene& scene, Ref<Node> badge) {
  // The repetition ends here once the node is gone, since OnComplete calls this function again
  // with the same Ref.
  if (!badge) return;
  auto& tweens = scene.Tweens();
  // Reset before the tweens are made, so each round pops in from zero and unrotated, whatever the
  // last one left.
  badge->SetScale(0);
  badge->SetRotation(0);
  Sequence& seq = tweens.NewSequence(badge.Get());
  // Both move targets are worked out now, while the badge is at rest, so the nod returns to where
  // it began: from y -210 to -196 and back.
  seq.Append(tweens.Scale(*badge, 1.0f, 0.45f).SetEase(Ease::OutBack))
      .AppendInterval(0.25f)
      .Append(tweens.ShakeRotation(*badge, 0.6f, 14, 12))
      .Append(tweens.MoveAnchored(*badge, badge->GetAnchoredPosition() + Vec2{0, 14}, 0.2f)
                  .SetEase(Ease::OutQuad))
      .Append(tweens.MoveAnchored(*badge, badge->GetAnchoredPosition(), 0.2f).SetEase(Ease::InQuad))
      .AppendInterval(1.2f);
  Scene* s = &scene;
  seq.OnComplete([s, badge] { PlayBadge(*s, badge); });
}

}  // namespace

void BuildDemoScene(Scene& scene) {
  auto rounded = RoundedSprite(64, 20, 2);
  auto disc = DiscSprite(256);

  Node& view = scene.CreateNode("DemoView");
  // Anchors at opposite corners with a zero size delta stretch the node over the whole area;
  // Background does the same inside it.
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  view.AddComponent<View>(0);
  Node& background = Child(scene, view, "Background", {0, 0}, {0, 0});
  background.SetAnchors({0, 0}, {1, 1});
  background.SetSizeDelta({0, 0});
  background.AddComponent<Image>().SetColor({0.09f, 0.11f, 0.25f, 1});

  // Rich text with outline and shadow.
  Node& titleBox = Child(scene, view, "Title", {0, 262}, {1000, 90});
  auto& title = titleBox.AddComponent<Text>("Corvella <color=#ffd34d>engine</color> <i>demo</i>");
  title.SetFont(kFont);
  title.SetFontSize(56);
  title.SetAlignment(4);
  title.SetOutline({{0.05f, 0.02f, 0.2f, 1}, {2, -2}});
  title.SetShadow({{0, 0, 0, 0.6f}, {5, -5}});

  // Sliced buttons of three sizes from one 32 x 32 sprite.
  Node& buttons = Child(scene, view, "Buttons", {-370, 20}, {320, 380});
  SlicedButton(scene, buttons, "Play Button", rounded, {0, 130}, {280, 80}, {0.25f, 0.75f, 0.3f, 1}, "PLAY");
  SlicedButton(scene, buttons, "Shop Button", rounded, {0, 20}, {200, 64}, {0.95f, 0.55f, 0.15f, 1}, "Shop");
  Node& collect = SlicedButton(scene, buttons, "Collect Button", rounded, {0, -110}, {320, 110},
                               {0.3f, 0.45f, 0.95f, 1}, "Collect <b>x2</b>");
  Text& counter = Label(scene, view, "Counter", "Collected: 0", 26, {0.85f, 0.9f, 1, 1}, {320, 40});
  // Label puts its node at the parent's centre, so the counter is moved under the buttons
  // afterwards.
  counter.GetNode().SetAnchoredPosition({-370, -200});
  Ref<Text> counterRef(counter);
  // Button::Click runs copies of the listeners, so the count sits behind a shared_ptr and each
  // copy adds to the same integer. An int held in the lambda itself would be changed in the copy
  // and lost.
  auto count = std::make_shared<int>(0);
  collect.GetComponent<Button>()->AddOnClick([counterRef, count] {
    if (counterRef) counterRef->SetText("Collected: " + std::to_string(*count += 2));
  });

  // Radial fill: a dim disc under a gold one filled clockwise from the top, cycling.
  Node& gauge = Child(scene, view, "Gauge", {0, 40}, {240, 240});
  auto& rim = gauge.AddComponent<Image>(disc);
  rim.SetColor({1, 1, 1, 0.15f});
  Node& fill = Child(scene, gauge, "Fill", {0, 0}, {220, 220});
  auto& fillImage = fill.AddComponent<Image>(disc);
  fillImage.SetColor({1, 0.8f, 0.2f, 1});
  fillImage.SetType(ImageType::Filled);
  fillImage.SetFillMethod(FillMethod::Radial360);
  fillImage.SetFillOrigin(2);  // top
  fillImage.SetFillClockwise(true);
  fillImage.SetFillAmount(0.65f);
  Node& hole = Child(scene, gauge, "Hole", {0, 0}, {150, 150});
  hole.AddComponent<Image>(disc).SetColor({0.09f, 0.11f, 0.25f, 1});
  Text& percent = Label(scene, gauge, "Percent", "65%", 40, Color::White(), {140, 60});
  Ref<Image> fillRef(fillImage);
  Ref<Text> percentRef(percent);
  // The amount makes one full turn: v = 0.35 wraps to about 0, v = 0.5 gives 0.15 and v = 1 is
  // back at 0.65, so the start and the end match.
  scene.Tweens()
      .Value(
          0.0f, 1.0f, 4.0f,
          [fillRef, percentRef](float v) {
            // Starts at 65 % so a still frame shows a clear partial fill.
            float amount = std::fmod(0.65f + v, 1.0f);
            if (fillRef) fillRef->SetFillAmount(amount);
            if (percentRef) percentRef->SetText(std::to_string(static_cast<int>(amount * 100)) + "%");
          },
          &fill)
      .SetEase(Ease::Linear);

  // A masked list: rows run past the viewport's edges and are clipped there; the finger scrolls it.
  Node& list = Child(scene, view, "Room List", {370, 20}, {300, 360});
  auto& frame = list.AddComponent<Image>(rounded);
  frame.SetType(ImageType::Sliced);
  frame.SetColor({0.16f, 0.2f, 0.4f, 1});
  list.AddComponent<Mask>();
  auto& scroll = list.AddComponent<ScrollArea>();
  scroll.SetHorizontal(false);
  Node& content = Child(scene, list, "Content", {0, 0}, {0, 12 * 64 + 8});
  // Anchored along the list's top edge with the pivot at its own top, so a larger y moves the
  // content up past that edge.
  content.SetAnchors({0, 1}, {1, 1});
  content.SetPivot({0.5f, 1});
  content.SetAnchoredPosition({0, 40});  // scrolled a little so the first row is cut by the mask
  content.SetSizeDelta({0, 12 * 64 + 8});
  for (int i = 0; i < 12; ++i) {
    Node& row = Child(scene, content, "Row", {0, 0}, {-24, 56});
    row.SetAnchors({0, 1}, {1, 1});
    row.SetPivot({0.5f, 1});
    // Each step is 56 of row and 8 of gap: row 0 starts 8 below the top, and row 11 starts at 712
    // and ends at 768, leaving 8 of the content's 776.
    row.SetAnchoredPosition({0, -8.0f - 64.0f * i});
    // With both sides anchored, -24 leaves a margin of 12 on each side: 276 wide in the 300-wide
    // list.
    row.SetSizeDelta({-24, 56});
    auto& bg = row.AddComponent<Image>(rounded);
    bg.SetType(ImageType::Sliced);
    bg.SetColor(i % 2 ? Color{0.32f, 0.4f, 0.75f, 1} : Color{0.38f, 0.5f, 0.88f, 1});
    row.AddComponent<Button>();
    Label(scene, row, "Label", "Room <b>" + std::to_string(i + 1) + "</b>", 26, Color::White(), {240, 44});
  }

  // The tween sequence.
  Node& badge = SlicedButton(scene, view, "Badge", rounded, {0, -210}, {300, 96}, {0.85f, 0.15f, 0.35f, 1},
                             "BINGO<i>!</i>");
  badge.GetComponent<Button>()->SetInteractable(true);
  PlayBadge(scene, Ref<Node>(badge));
}

}  // namespace engine
