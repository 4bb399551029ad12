// Game: the widget factory every screen is built with.
#include <cassert>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "game/core/game.h"

namespace game {

namespace {

// The static factory methods have no Game instance to ask, so they reach the scene through
// TheGame. It must be set before the first widget is built; the assert checks this in debug builds
// only.
engine::Scene& FactoryScene() {
  assert(Game::TheGame && "the widget factory builds in the running game's scene");
  return Game::TheGame->GetScene();
}

// A present, non-empty name names the element; otherwise it keeps the kind's default name.
engine::Node& NewElement(const std::string& name, const char* fallback) {
  // The node starts without a parent, at the top of the scene, so the caller has to attach it to a
  // view or panel.
  return FactoryScene().CreateNode(name.empty() ? fallback : name);
}

// Size by the common rule: (0, 0) is the sprite's native size; then the draw type.
void Shape(engine::Node& node, engine::Image& image, engine::Vec2 size, int32_t type) {
  // Compares the squared length, so anything shorter than 0.00001 counts as zero. Both sides have
  // to be zero for the native size: {0, 50} has a squared length of 2500 and is used as given.
  if (size.SqrLength() < 1e-10f)
    image.SetNativeSize();
  else
    node.SetSizeDelta(size);
  image.SetType(static_cast<int>(type));
}

// Common base of the image and button factories. The sprite is handed over when the component is
// made, because Shape may need it to work out the native size.
engine::Node& MakeImage(const std::string& name, const char* fallback,
                        std::shared_ptr<const engine::Sprite> sprite, engine::Vec2 size, engine::Color color,
                        int32_t type) {
  engine::Node& node = NewElement(name, fallback);
  auto& image = node.AddComponent<engine::Image>(std::move(sprite));
  image.SetColor(color);
  Shape(node, image, size, type);
  return node;
}

// A button is an image with a Button component on the same node. The image is both the area that
// takes the tap and the button's target graphic, so it is needed even when nothing is to be seen.
engine::Node& MakeButton(const std::string& name, std::shared_ptr<const engine::Sprite> sprite,
                         engine::Vec2 size, engine::Color color, std::function<void()> action, int32_t type) {
  engine::Node& node = MakeImage(name, "Button", std::move(sprite), size, color, type);
  auto& button = node.AddComponent<engine::Button>();
  button.SetTargetGraphic(node.GetComponent<engine::Image>());
  // An empty std::function throws when called, so it is never registered; the button then simply
  // has no click handler from here.
  if (action) button.AddOnClick(std::move(action));
  return node;
}

// An empty path means no picture and gives null without asking the resources. The result goes
// straight into MakeImage, which accepts a null sprite and builds a plain coloured rectangle.
std::shared_ptr<const engine::Sprite> FromPath(const std::string& file) {
  return file.empty() ? nullptr : engine::Resources::Instance().LoadSprite(file);
}

}  // namespace

engine::Node& Game::CreateView(const std::string& name, int32_t layer) {
  // Views are roots: the Game object has no parent, so "beside the Game object" is the scene's top.
  engine::Node& view = GetScene().CreateNode(name);
  view.AddComponent<engine::View>(static_cast<int>(layer));
  // Anchors in opposite corners make the node span the whole screen, and the size delta is what
  // gets added to that span. With a delta of zero the view is exactly as large as the screen and
  // follows its size.
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  return view;
}

// Gives null before an atlas has been set and for an empty name. The empty name is caught here so
// that it isn't looked up and recorded as a missing sprite; a name that is merely unknown is.
std::shared_ptr<const engine::Sprite> Game::GetSprite(const std::string& name) {
  if (!_spriteAtlas || name.empty()) return nullptr;
  return _spriteAtlas->GetSprite(name);
}

// Best fit is on for every label made here: font_size is the largest size allowed, and a text that
// is too long for label_size is drawn smaller. A size of 0 or less leaves the component's own
// defaults in place. Labels take no taps, so a caption can lie over a button without blocking it.
engine::Node& Game::CreateLabel(const std::string& font, const std::string& label, int32_t font_size,
                                engine::Color color, engine::Vec2 label_size, int32_t anchor,
                                float line_space) {
  engine::Node& node = FactoryScene().CreateNode("Text");
  auto& text = node.AddComponent<engine::Text>(label);
  text.SetFont(font);
  if (font_size > 0) text.SetFontSize(static_cast<int>(font_size));  // also the best-fit maximum
  text.SetBestFit(engine::BestFit::On);
  text.SetColor(color);
  text.SetAlignment(static_cast<int>(anchor));
  node.SetSizeDelta(label_size);
  text.SetLineSpacing(line_space);
  return node;
}

// Builds the label through the unnamed overload and then renames it. The name is passed on as it
// is, with no fallback for an empty one, unlike the names of images and buttons.
engine::Node& Game::CreateLabel(const std::string& name, const std::string& font, const std::string& label,
                                int32_t font_size, engine::Color color, engine::Vec2 label_size,
                                int32_t anchor, float line_space) {
  engine::Node& node = CreateLabel(font, label, font_size, color, label_size, anchor, line_space);
  node.SetName(name);
  return node;
}

// Without a colour the button is drawn in white. The action is moved along the chain of overloads,
// so it ends up in the button without being copied on the way.
engine::Node& Game::CreateButton(const std::string& name, const std::string& file, engine::Vec2 button_size,
                                 std::function<void()> action, int32_t type) {
  return CreateButton(name, file, button_size, engine::Color::White(), std::move(action), type);
}

// The picture is loaded by its path through the resources, where CreateSpriteButton looks its name
// up in the atlas. From there on both are built the same way.
engine::Node& Game::CreateButton(const std::string& name, const std::string& file, engine::Vec2 button_size,
                                 engine::Color color, std::function<void()> action, int32_t type) {
  return MakeButton(name, FromPath(file), button_size, color, std::move(action), type);
}

engine::Node& Game::CreateSpriteButton(const std::string& name, const std::string& sprite,
                                       engine::Vec2 button_size, std::function<void()> action, int32_t type) {
  return CreateSpriteButton(name, sprite, button_size, engine::Color::White(), std::move(action), type);
}

engine::Node& Game::CreateSpriteButton(const std::string& name, const std::string& sprite,
                                       engine::Vec2 button_size, engine::Color color,
                                       std::function<void()> action, int32_t type) {
  // An empty sprite name gives a plain hit area (invisible with a clear colour).
  return MakeButton(name, GetSprite(sprite), button_size, color, std::move(action), type);
}

engine::Node& Game::CreateImage(const std::string& name, const std::string& file, engine::Vec2 image_size,
                                int32_t type) {
  return CreateImage(name, file, image_size, engine::Color::White(), type);
}

engine::Node& Game::CreateImage(const std::string& name, const std::string& file, engine::Vec2 image_size,
                                engine::Color color, int32_t type) {
  // Images take taps: popups use full-screen ones as their tap-blocking backgrounds.
  return MakeImage(name, "Image", FromPath(file), image_size, color, type);
}

// For a sprite the caller already holds. A null one is allowed and gives a plain rectangle in the
// chosen colour.
engine::Node& Game::CreateSpriteImage(const std::string& name, std::shared_ptr<const engine::Sprite> sprite,
                                      engine::Vec2 image_size, int32_t type) {
  return CreateSpriteImage(name, std::move(sprite), image_size, engine::Color::White(), type);
}

engine::Node& Game::CreateSpriteImage(const std::string& name, std::shared_ptr<const engine::Sprite> sprite,
                                      engine::Vec2 image_size, engine::Color color, int32_t type) {
  return MakeImage(name, "Image", std::move(sprite), image_size, color, type);
}

engine::Node& Game::CreateSpriteImage(const std::string& name, const std::string& sprite,
                                      engine::Vec2 image_size, int32_t type) {
  return CreateSpriteImage(name, GetSprite(sprite), image_size, engine::Color::White(), type);
}

// A name the atlas can't resolve still yields a node, just without a sprite, so callers can place
// the result without checking it.
engine::Node& Game::CreateSpriteImage(const std::string& name, const std::string& sprite,
                                      engine::Vec2 image_size, engine::Color color, int32_t type) {
  return CreateSpriteImage(name, GetSprite(sprite), image_size, color, type);
}

// Ties the point (x, y) of the node to the same point of its parent, as fractions from the bottom
// left, so it keeps its distance when the parent is resized. With (1, 1) and an offset of (-10,
// -5), the node's top-right corner stays 10 left of and 5 below the parent's. The offset is set
// last, once the anchors and pivot it is measured between are in place.
void Game::AnchorPivotPosition(engine::Node& rectTransform, float x, float y, engine::Vec2 anchoredPosition) {
  rectTransform.SetAnchors({x, y}, {x, y});
  rectTransform.SetPivot({x, y});
  rectTransform.SetAnchoredPosition(anchoredPosition);
}

}  // namespace game
