// Stand-ins until game/ui lands: views, labels, images and buttons built the way the widget factory
// builds them, and alert/confirmation dialogs with the same element names ("Alert", "Confirm",
// "Popup", "OK Button", "Cancel Button") but without animation. Delete this file (and its line in
// game/CMakeLists.txt) when game/ui defines ShowAlert, ShowConfirm and the factory, and switch the
// Pending* calls in core/ to CreateView, CreateLabel, CreateImage, CreateSpriteImage and
// CreateSpriteButton.
#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "game/core/game.h"

namespace game {

// The anchors span the parent from corner to corner and the size delta is zero, so the view takes
// its parent's whole area instead of a fixed size.
engine::Node& Game::PendingView(const std::string& name, int layer) {
  engine::Node& view = GetScene().CreateNode(name);
  view.AddComponent<engine::View>(layer);
  view.SetAnchors({0, 0}, {1, 1});
  view.SetSizeDelta({0, 0});
  return view;
}

// An empty name becomes "Text". A size of zero or less keeps the font size the Text component
// starts with. The node comes back without a parent set here, so the caller attaches and positions
// it.
engine::Node& Game::PendingLabel(const std::string& name, const std::string& font, const std::string& text,
                                 int size, engine::Color color, engine::Vec2 box, int anchor,
                                 float line_space) {
  engine::Node& node = GetScene().CreateNode(name.empty() ? "Text" : name);
  auto& label = node.AddComponent<engine::Text>(text);
  label.SetFont(font);
  if (size > 0) label.SetFontSize(size);
  label.SetBestFit(engine::BestFit::On);
  label.SetColor(color);
  label.SetAlignment(anchor);
  label.SetLineSpacing(line_space);
  node.SetSizeDelta(box);
  return node;
}

// With an empty file no sprite is set and the image is just its color over the given size, which
// is how both dialogs get their dimmed backdrop.
engine::Node& Game::PendingImage(const std::string& name, const std::string& file, engine::Vec2 size,
                                 engine::Color color) {
  engine::Node& node = GetScene().CreateNode(name.empty() ? "Image" : name);
  auto& image = node.AddComponent<engine::Image>();
  if (!file.empty()) image.SetSpriteFromPath(file);
  image.SetColor(color);
  // A zero size asks for the sprite's own size, so the sprite has to be set before this point. The
  // test is on the squared length: {240, 70} gives 62500 and is used as the size, while anything
  // shorter than 0.00001 counts as zero.
  if (size.SqrLength() < 1e-10f)
    image.SetNativeSize();
  else
    node.SetSizeDelta(size);
  return node;
}

// Works like PendingImage, with the same zero-size rule, but looks the sprite up by name instead
// of by path and also sets the image type.
engine::Node& Game::PendingSpriteImage(const std::string& name, const std::string& sprite, engine::Vec2 size,
                                       engine::Color color) {
  engine::Node& node = GetScene().CreateNode(name.empty() ? "Image" : name);
  auto& image = node.AddComponent<engine::Image>();
  if (!sprite.empty()) image.SetSpriteByName(sprite);
  image.SetColor(color);
  image.SetType(1);
  if (size.SqrLength() < 1e-10f)
    image.SetNativeSize();
  else
    node.SetSizeDelta(size);
  return node;
}

// The button sits on the same node as its image, so PendingSpriteImage must run first for
// GetComponent to find the graphic. An empty action is not registered, because calling an empty
// std::function throws; such a button simply has no handler.
engine::Node& Game::PendingSpriteButton(const std::string& name, const std::string& sprite, engine::Vec2 size,
                                        engine::Color color, std::function<void()> action) {
  engine::Node& node = PendingSpriteImage(name, sprite, size, color);
  auto& button = node.AddComponent<engine::Button>();
  button.SetTargetGraphic(node.GetComponent<engine::Image>());
  if (action) button.AddOnClick(std::move(action));
  return node;
}

// Builds the dialog from the outside in: backdrop, panel, then title, body and button under the
// panel, so destroying the backdrop removes everything. A null parent leaves the backdrop where
// CreateNode put it, and an empty callback makes OK only close the alert. The caution and close
// arguments have no effect here.
void Game::ShowAlert(engine::Ref<engine::Node> parent, const std::string& title, const std::string& body,
                     const std::string& ok, std::function<void()> callback, bool caution, bool close) {
  (void)caution;
  (void)close;
  PlaySound(closeSound, 1, 0);
  engine::Node& background = PendingImage("Alert", "", {S_WIDTH, S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.8f));
  // KeepLocal is used for each attachment, so the positions set afterwards are offsets within the
  // parent, not places on the screen.
  if (parent) background.SetParent(parent.Get(), engine::Placement::KeepLocal);
  engine::Node& panel = PendingSpriteImage("Popup", "popup", {560, 400}, engine::Color::White());
  panel.SetParent(&background, engine::Placement::KeepLocal);
  panel.SetLocalPosition(W_POSITION);
  engine::Node& titleLabel =
      PendingLabel("Title", COMMON_FONT, title, 45, {1, 1, 0.75f, 1}, {560, 80}, 4, 1.0f);
  titleLabel.SetParent(&panel, engine::Placement::KeepLocal);
  titleLabel.SetLocalPosition({0, 135});
  engine::Node& bodyLabel = PendingLabel("Body", COMMON_FONT, body, 32, {1, 1, 1, 0.8f}, {460, 200}, 3, 1.0f);
  bodyLabel.SetParent(&panel, engine::Placement::KeepLocal);
  bodyLabel.SetLocalPosition({0, 10});
  // The click comes long after this function has returned, so the handler holds a Ref it can test,
  // in case the backdrop has already gone along with the view it was attached to.
  engine::Ref<engine::Node> backgroundRef(background);
  engine::Node& button = PendingSpriteButton("OK Button", "bt_green", {240, 70}, engine::Color::White(),
                                             [this, backgroundRef, callback] {
                                               PlaySound(buttonSound, 1, 0);
                                               if (backgroundRef) backgroundRef->Destroy();
                                               // Runs after the backdrop's Destroy call, so a
                                               // callback that opens another dialog does so once
                                               // this one is already on its way out.
                                               if (callback) callback();
                                             });
  button.SetParent(&panel, engine::Placement::KeepLocal);
  button.SetLocalPosition({0, -130});
  PendingLabel("", BUTTON_FONT, ok, 35, {1, 1, 0.75f, 1}, {240, 50}, 4, 1.0f)
      .SetParent(&button, engine::Placement::KeepLocal);
}

// Same structure as ShowAlert, but with two buttons that share one callback: OK passes true and
// Cancel passes false. No sound plays on opening, only on a click.
void Game::ShowConfirm(engine::Ref<engine::Node> view, const std::string& title, const std::string& body,
                       const std::string& ok, const std::string& cancel, std::function<void(bool)> callback) {
  engine::Node& background =
      PendingImage("Confirm", "", {S_WIDTH, S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.8f));
  if (view) background.SetParent(view.Get(), engine::Placement::KeepLocal);
  engine::Node& panel = PendingSpriteImage("Popup", "popup", {560, 400}, engine::Color::White());
  panel.SetParent(&background, engine::Placement::KeepLocal);
  panel.SetLocalPosition(W_POSITION);
  engine::Node& titleLabel =
      PendingLabel("Title", COMMON_FONT, title, 45, {1, 1, 0.75f, 1}, {560, 80}, 4, 1.0f);
  titleLabel.SetParent(&panel, engine::Placement::KeepLocal);
  titleLabel.SetLocalPosition({0, 135});
  engine::Node& bodyLabel = PendingLabel("Body", COMMON_FONT, body, 32, {1, 1, 1, 0.8f}, {460, 200}, 3, 1.0f);
  bodyLabel.SetParent(&panel, engine::Placement::KeepLocal);
  bodyLabel.SetLocalPosition({0, 10});
  engine::Ref<engine::Node> backgroundRef(background);
  // Captures by reference because it is only called within this function. The click handler it
  // creates outlives the call, so that one copies the Ref, the callback and its own answer.
  auto add = [&](const char* name, const char* sprite, float x, const std::string& text, bool answer) {
    engine::Node& button = PendingSpriteButton(name, sprite, {240, 70}, engine::Color::White(),
                                               [this, backgroundRef, callback, answer] {
                                                 PlaySound(buttonSound, 1, 0);
                                                 if (backgroundRef) backgroundRef->Destroy();
                                                 if (callback) callback(answer);
                                               });
    button.SetParent(&panel, engine::Placement::KeepLocal);
    button.SetLocalPosition({x, -130});
    PendingLabel("", BUTTON_FONT, text, 35, {1, 1, 0.75f, 1}, {240, 50}, 4, 1.0f)
        .SetParent(&button, engine::Placement::KeepLocal);
  };
  // The buttons are 240 wide and centered at -125 and 125, so they cover -245 to -5 and 5 to 245:
  // a gap of 10 between them, inside the 560-wide panel.
  add("Cancel Button", "bt_blue", -125, cancel, false);
  add("OK Button", "bt_green", 125, ok, true);
}

}  // namespace game
