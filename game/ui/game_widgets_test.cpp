/*
 * Checks what the widget factory promises the screens built with it: default names, native or
 * given sizes, colours, label fitting, and which widgets take a tap. The fixture boots a game,
 * because the factory builds in the running game's scene, and registers a sprite of known size for
 * the lookups. Taps go through the scene's event system, so that stacking order and hit areas are
 * tested as well as the handlers. The last test covers the holders that pair an image or button
 * with its label.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/button.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/labeled_button.h"
#include "game/ui/labeled_image.h"

namespace game {
namespace {

class WidgetFactoryTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Boot();
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "test_ball";
    // An uneven size that no default is likely to share, so a match proves that the native size
    // was used.
    sprite->size = {37, 21};
    engine::Resources::Instance().AddSprite("test_ball", sprite);
  }
  // Presses and releases at the same point and lets the scene find the target, where calling Click
  // on a button would bypass whatever covers it.
  void Tap(engine::Vec2 at) {
    auto& events = _engine->GetScene().Events();
    events.PointerDown(at);
    events.PointerUp(at);
  }
};

TEST_F(WidgetFactoryTest, ViewsAreFullScreenRootsAtTheirLayer) {
  engine::Node& view = _game->CreateView("TestView", 42);
  EXPECT_EQ(view.GetParent(), nullptr);
  EXPECT_EQ(view.GetComponent<engine::View>()->GetSortingLayer(), 42);
  // The size comes from the stretched anchors alone, as CreateView gives the view a size delta of
  // zero.
  EXPECT_EQ(view.GetSize(), _engine->GetScene().ScreenSize());
}

TEST_F(WidgetFactoryTest, ImagesTakeNativeSizeForZeroAndAtlasLookupsNeedAName) {
  // Draw type 1 is Sliced, as checked below. The zero size makes the image take the sprite's 37 by
  // 21.
  engine::Node& native = Game::CreateSpriteImage("Ball", "test_ball", {0, 0}, 1);
  EXPECT_EQ(native.GetName(), "Ball");
  EXPECT_EQ(native.GetParent(), nullptr);
  EXPECT_EQ(native.GetSize(), (engine::Vec2{37, 21}));
  auto* image = native.GetComponent<engine::Image>();
  EXPECT_EQ(image->GetType(), engine::ImageType::Sliced);
  EXPECT_EQ(image->GetColor(), engine::Color::White());
  EXPECT_TRUE(image->IsRaycastTarget());

  engine::Node& sized =
      Game::CreateSpriteImage("", Game::GetSprite("test_ball"), {100, 50}, {1, 0, 0, 0.5f}, 3);
  EXPECT_EQ(sized.GetName(), "Image");  // an empty name leaves the default
  EXPECT_EQ(sized.GetSize(), (engine::Vec2{100, 50}));
  EXPECT_EQ(sized.GetComponent<engine::Image>()->GetSprite()->name, "test_ball");
  EXPECT_EQ(sized.GetComponent<engine::Image>()->GetColor(), (engine::Color{1, 0, 0, 0.5f}));

  auto& resources = engine::Resources::Instance();
  // Forgets misses from booting, so that the list below reflects these two lookups alone.
  resources.ClearMissing();
  EXPECT_EQ(Game::GetSprite(""), nullptr);
  EXPECT_TRUE(resources.Missing().empty());  // not even asked
  // The counterpart to the empty name: a real miss does get recorded, which shows that the empty
  // list above means something.
  EXPECT_EQ(Game::GetSprite("no_such_sprite"), nullptr);
  EXPECT_FALSE(resources.Missing().empty());
}

TEST_F(WidgetFactoryTest, LabelsBestFitUpToTheirSizeAndNeverTakeTaps) {
  // The font size of 0 is the case under test: SetFontSize is skipped, so the best-fit maximum
  // keeps its default. The named label below passes 45 and gets 45 for both.
  engine::Node& unnamed =
      Game::CreateLabel(Game::NUMBER_FONT, "1,234", 0, engine::Color::White(), {200, 40}, 4, 1);
  auto* text = unnamed.GetComponent<engine::Text>();
  EXPECT_EQ(text->GetBestFit(), engine::BestFit::On);
  EXPECT_EQ(text->GetBestFitMax(), engine::Text::DEFAULT_BEST_FIT_MAX);  // size 0 keeps the default
  EXPECT_FALSE(text->IsRaycastTarget());

  engine::Node& named =
      Game::CreateLabel("Title", Game::COMMON_FONT, "SHOP", 45, {1, 1, 0.75f, 1}, {560, 80}, 3, 1.2f);
  text = named.GetComponent<engine::Text>();
  EXPECT_EQ(named.GetName(), "Title");
  EXPECT_EQ(text->GetString(), "SHOP");
  EXPECT_EQ(text->GetFont(), Game::COMMON_FONT);
  EXPECT_EQ(text->GetFontSize(), 45);
  EXPECT_EQ(text->GetBestFitMax(), 45);
  EXPECT_EQ(text->GetAlignment(), 3);
  EXPECT_FLOAT_EQ(text->GetLineSpacing(), 1.2f);
  EXPECT_EQ(named.GetSize(), (engine::Vec2{560, 80}));
}

TEST_F(WidgetFactoryTest, InvisibleSpriteButtonStillTakesTapsAndImagesBlockWhatLiesBelow) {
  engine::Node& view = _game->CreateView("TapView", 500);  // above the loading overlay
  int clicks = 0;
  // No sprite and a clear colour: nothing is drawn, yet the 300 by 200 area has to react.
  engine::Node& hit = Game::CreateSpriteButton(
      "Start Button", "", {300, 200}, engine::Color::Clear(), [&] { ++clicks; }, 1);
  // New widgets start at local position (0, 0), and KeepLocal carries that over, so the button
  // lands in the middle of the view, where the taps go.
  hit.SetParent(&view, engine::Placement::KeepLocal);
  EXPECT_EQ(hit.GetComponent<engine::Image>()->GetSprite(), nullptr);
  Tap({0, 0});
  EXPECT_EQ(clicks, 1);

  // A label on top lets the tap through; a (transparent) image on top takes it.
  Game::CreateLabel("Caption", Game::BUTTON_FONT, "TAP", 30, engine::Color::White(), {300, 200}, 4, 1)
      .SetParent(&view, engine::Placement::KeepLocal);
  // The caption covers the whole button and was added after it, so the second click proves that
  // labels are passed over.
  Tap({0, 0});
  EXPECT_EQ(clicks, 2);
  // Added last and larger than the button, so it lies on top and covers it completely. Being
  // transparent makes no difference: the count stays at 2.
  Game::CreateImage("Blocker", "", {400, 400}, engine::Color::Clear(), 0)
      .SetParent(&view, engine::Placement::KeepLocal);
  Tap({0, 0});
  EXPECT_EQ(clicks, 2);

  // Neither a picture that can't be found nor a null action stops the button from being built, and
  // its image is still the target graphic.
  engine::Node& plain = Game::CreateButton("File Button", "Images/no_such_picture", {80, 40}, nullptr, 0);
  EXPECT_NE(plain.GetComponent<engine::Button>(), nullptr);
  EXPECT_EQ(plain.GetComponent<engine::Button>()->GetTargetGraphic(), plain.GetComponent<engine::Image>());
}

TEST_F(WidgetFactoryTest, AnchorPivotPositionPinsToAPointOfTheParent) {
  engine::Node& parent = Game::CreateImage("Panel", "", {400, 200}, 0);
  engine::Node& child = Game::CreateImage("Badge", "", {40, 40}, 0);
  child.SetParent(&parent, engine::Placement::KeepLocal);
  Game::AnchorPivotPosition(child, 1, 1, {-10, -5});
  EXPECT_EQ(child.GetAnchorMin(), (engine::Vec2{1, 1}));
  EXPECT_EQ(child.GetAnchorMax(), (engine::Vec2{1, 1}));
  EXPECT_EQ(child.GetPivot(), (engine::Vec2{1, 1}));
  // The parent's top-right corner is at (200, 100) from its centre; adding the offset (-10, -5)
  // gives (190, 95). The local position is that of the pivot, here the child's own top-right
  // corner.
  EXPECT_EQ(child.GetLocalPosition(), (engine::Vec2{190, 95}));  // its top-right corner 10, 5 inside
  parent.SetSizeDelta({600, 300});
  // The corner has moved to (300, 150), and the same offset gives (290, 145) without another call.
  EXPECT_EQ(child.GetLocalPosition(), (engine::Vec2{290, 145}));  // stays with the corner
}

TEST_F(WidgetFactoryTest, LabeledHoldersKeepTheirPartsAndShowOrHideBoth) {
  engine::Node& ball = Game::CreateSpriteImage("Ball", "test_ball", {0, 0}, 1);
  engine::Node& number =
      Game::CreateLabel(Game::NUMBER_FONT, "12", 30, engine::Color::White(), {60, 40}, 4, 1);
  // The holder is given its label but finds the image on its own node.
  auto& labeled =
      ball.AddComponent<LabeledImage>().Init(engine::Ref<engine::Text>(number.GetComponent<engine::Text>()));
  EXPECT_EQ(labeled.Image(), ball.GetComponent<engine::Image>());
  EXPECT_EQ(labeled.Label(), number.GetComponent<engine::Text>());
  // The number was never made a child of the ball, so hiding the ball wouldn't hide it; the holder
  // has to switch both nodes.
  labeled.SetEnable(false);
  EXPECT_FALSE(ball.IsActiveSelf());
  EXPECT_FALSE(number.IsActiveSelf());
  labeled.SetEnable(true);
  EXPECT_TRUE(number.IsActiveSelf());

  engine::Node& buttonNode = Game::CreateSpriteButton("Buy Button", "test_ball", {200, 70}, nullptr, 1);
  engine::Node& caption =
      Game::CreateLabel(Game::BUTTON_FONT, "BUY", 35, engine::Color::White(), {200, 50}, 4, 1);
  auto& button = buttonNode.AddComponent<LabeledButton>().Init(
      engine::Ref<engine::Text>(caption.GetComponent<engine::Text>()));
  EXPECT_EQ(button.Button(), buttonNode.GetComponent<engine::Button>());
  EXPECT_EQ(button.Image(), buttonNode.GetComponent<engine::Image>());
  EXPECT_EQ(button.Label(), caption.GetComponent<engine::Text>());
  // The outline is a property of the text, so this accessor returns the same component as Label.
  EXPECT_EQ(button.LabelOutline(), caption.GetComponent<engine::Text>());
  // An empty reference and a node without a Button are both allowed; the accessors then return
  // null, which callers have to expect.
  auto& bare = Game::CreateSpriteImage("Bare", "test_ball", {0, 0}, 1).AddComponent<LabeledButton>().Init({});
  EXPECT_EQ(bare.Label(), nullptr);
  EXPECT_EQ(bare.Button(), nullptr);
}

}  // namespace
}  // namespace game
