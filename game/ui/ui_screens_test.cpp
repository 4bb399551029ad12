// The toolkit's popups, a lobby-style top bar and the theme pager rendered through the software
// renderer with the generated art. Each case writes a PNG under <build>/screens/ui for a person to
// look at, and checks what a broken screen would show: text that does not fit its box, elements
// outside the screen, missing sprites.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/driver/driver.h"
#include "engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/widgets/scroll_area.h"
#include "game/core/game_test_fixture.h"
#include "game/ui/gage.h"
#include "game/ui/number.h"
#include "game/ui/page.h"
#include "game/ui/paging.h"
#include "game/ui/top_bar.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Shared ground for the cases: loads the sprite manifest, starts a headless engine, boots the game
// and gives each case an empty view to build on, then offers the picture and layout checks.
class UiScreens : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string manifest = std::string(CORVELLA_BINARY_DIR) + "/assets/manifest.json";
    // Skipping here also keeps the test body from running, while TearDown still runs, so it has to
    // cope with a set-up that stopped at this point.
    if (!fs::exists(manifest))
      GTEST_SKIP() << "no generated art at " << manifest << "; build corvella_assets";
    ASSERT_TRUE(engine::Resources::Instance().LoadManifest(manifest));
    engine::EngineOptions options;
    options.display = engine::DisplayMode::Headless;
    std::string error;
    _engine = engine::Engine::Create(options, &error);
    ASSERT_TRUE(_engine) << error;
    Boot();
    // The server check of the start is never answered here; its waiting overlay is not what these
    // pictures are about.
    if (_game->loadingView) _game->loadingView->SetActive(false);
    view = engine::Ref<engine::Node>(_game->CreateView("TestView", 30));
  }
  void TearDown() override {
    GameFixture::TearDown();
    // The resources are one shared instance, so the manifest loaded in SetUp would otherwise stay
    // in place for the next test of the process. They are cleared after the fixture's own
    // teardown, the reverse of the order in which they were set up.
    engine::Resources::Instance().Clear();
  }

  // Writes the frame and checks every shown label under `root` against its box.
  void Shoot(const std::string& name, engine::Node& root) {
    fs::path dir = fs::path(CORVELLA_BINARY_DIR) / "screens" / "ui";
    fs::create_directories(dir);
    engine::Driver driver(*_engine);
    driver.Frames(12);  // lets press tints settle; a screenshot redraws only after a change of frame
    // A failed assertion returns from Shoot alone: the label check is then skipped, but the
    // calling case carries on.
    ASSERT_TRUE(driver.Screenshot((dir / (name + ".png")).string()));
    ExpectLabelsFit(root);
  }
  static void ExpectLabelsFit(engine::Node& node) {
    // An inactive node ends the descent, so labels below it go unmeasured even if they are active
    // themselves.
    if (!node.IsActiveInHierarchy()) return;
    if (auto* text = node.GetComponent<engine::Text>(); text && !text->GetString().empty()) {
      // The text is refreshed before it is measured, so the size belongs to the string shown now.
      text->Refresh();
      engine::Vec2 box = node.GetSize(), block = text->RenderedSize();
      // One unit of slack allows for rounding: a label in a box 150 wide passes up to 151.
      EXPECT_LE(block.x, box.x + 1) << node.GetName() << " \"" << text->GetString()
                                    << "\" overflows sideways";
      EXPECT_LE(block.y, box.y + 1) << node.GetName() << " \"" << text->GetString() << "\" overflows upwards";
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) ExpectLabelsFit(node.GetChild(i));
  }
  // Every image under `node` that should show a sprite has one.
  static void ExpectSprites(engine::Node& node, const std::vector<std::string>& names) {
    // Names are matched over the whole subtree, inactive nodes included, and the search goes on
    // after a hit, so each node sharing a name is checked. A match without an Image returns from
    // the helper at once and leaves the later names unchecked.
    for (auto& name : names) {
      bool found = false;
      std::vector<engine::Node*> stack{&node};
      while (!stack.empty()) {
        engine::Node* n = stack.back();
        stack.pop_back();
        if (n->GetName() == name) {
          found = true;
          auto* image = n->GetComponent<engine::Image>();
          ASSERT_NE(image, nullptr) << name;
          EXPECT_NE(image->GetSprite(), nullptr) << name << " shows no sprite";
        }
        for (size_t i = 0; i < n->ChildCount(); ++i) stack.push_back(&n->GetChild(i));
      }
      // Without this, a name that matches no node would pass silently, since the checks above run
      // only on a match.
      EXPECT_TRUE(found) << name;
    }
  }
  // Takes half extents because world coordinates have their origin in the middle of the screen.
  // Two opposite corners describe the box only while the node is neither rotated nor mirrored.
  // Half a unit of rounding is tolerated at each edge.
  static void ExpectOnScreen(engine::Node& node, float halfWidth, float halfHeight) {
    engine::Rect local = node.LocalRect();
    engine::Vec2 lo = node.WorldMatrix().Apply(local.Min()), hi = node.WorldMatrix().Apply(local.Max());
    engine::Rect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    EXPECT_GE(r.x, -halfWidth - 0.5f) << node.GetName();
    EXPECT_GE(r.y, -halfHeight - 0.5f) << node.GetName();
    EXPECT_LE(r.x + r.w, halfWidth + 0.5f) << node.GetName();
    EXPECT_LE(r.y + r.h, halfHeight + 0.5f) << node.GetName();
  }

  // Parent for whatever a case puts on the screen; created anew in SetUp, after Boot, because
  // _game makes it.
  engine::Ref<engine::Node> view;
};

TEST_F(UiScreens, AlertWithCautionAndCloseButton) {
  _game->ShowAlert(view, "LOST CONNECTION!", "You've leaved CORVELLA too long to continue playing.",
                   "RESTART", nullptr, true, true);
  StepFrames(40);
  // at() throws if no such node exists, which fails the case instead of reading past the end of
  // the list.
  engine::Node& alert = *FindAll("Alert").at(0);
  ExpectSprites(alert, {"Popup", "Caution", "Close", "OK Button"});
  // The limits are halves of S_WIDTH and S_HEIGHT, matching the half extents the helper expects.
  ExpectOnScreen(*FindAll("Close").at(0), _game->S_WIDTH / 2, _game->S_HEIGHT / 2);
  Shoot("alert", alert);
}

// A server message of several sentences: the body shrinks into its box.
TEST_F(UiScreens, AlertWithALongBody) {
  _game->ShowAlert(view, "Failded to Login",
                   "Your session could not be restored because the account was signed in on another device "
                   "a moment ago, and the server refused this one to keep your chips safe. Please try later.",
                   "Try Later", nullptr, false, false);
  StepFrames(40);
  engine::Node& alert = *FindAll("Alert").at(0);
  auto* body = FindAll("Body").at(0)->GetComponent<engine::Text>();
  body->Refresh();
  EXPECT_LT(body->RenderedFontSize(), 32);
  Shoot("alert_long_body", alert);
}

// Shows two popups in turn within one case, so the first must be gone before the second is looked
// up by the same name.
TEST_F(UiScreens, Confirmations) {
  _game->ShowConfirm(view, "EXIT NOW?", "Are you sure? All your current winnings will be lost!", "EXIT",
                     "NO<i>!</i>", nullptr);
  StepFrames(40);
  engine::Node& exit = *FindAll("Confirm").at(0);
  ExpectSprites(exit, {"Popup", "Cancel Button", "OK Button"});
  Shoot("confirm", exit);
  // The lookup further down takes the first node named Confirm. Destroying this one and stepping a
  // frame keeps it from being found and pictured again; the reference must not be used afterwards.
  exit.Destroy();
  Step();

  // The rating question: colour and size tags, and stars the text font may lack.
  _game->ShowConfirm(view, "Rate Us<i>!</i>",
                     "Are you enjoying CORVELLA? Please rate CORVELLA<i>!</i>\n<color=#ffff00><size=50>"
                     "            \u2605\u2605\u2605\u2605\u2605</size></color>",
                     "RATE NOW", "LATER", nullptr);
  StepFrames(40);
  Shoot("confirm_rate_us", *FindAll("Confirm").at(0));
}

// A top bar laid out the way the lobby builds it, lifted over a popup with its buttons off.
TEST_F(UiScreens, TopBarOverAPopup) {
  const float W = _game->W_WIDTH, H = _game->W_HEIGHT;
  engine::Node& bar = _game->GetScene().CreateNode("TopBar");
  bar.SetSize({W, 90});
  // Attaches the child first and positions it second, so the coordinates count from the parent.
  // Returning the child lets a placed node serve as the parent of the next one.
  auto place = [](engine::Node& child, engine::Node& parent, engine::Vec2 at) -> engine::Node& {
    child.SetParent(&parent, engine::Placement::KeepLocal);
    child.SetLocalPosition(at);
    return child;
  };
  // 145 - W / 2 measures 145 in from the left edge. -44 + 45 converts an offset from the bar's
  // upper edge into one from its centre, 45 being half the bar's height of 90, which leaves 1.
  engine::Node& profile = place(Game::CreateSpriteButton("Profile", "bg_profile", {200, 32}, nullptr, 1), bar,
                                {145 - W / 2, -44 + 45});
  engine::Node& fill =
      place(Game::CreateSpriteImage("Level Gage", "gage_fill_blue", {195, 26}, 1), profile, {});
  // 195 repeats the width of the fill image created just above; keep the two equal.
  fill.AddComponent<Gage>().Init(195, 0.6f);
  engine::Node& frame =
      place(Game::CreateSpriteImage("Level Frame", "frame_level", {64, 70}, 1), profile, {-100, 0});
  place(Game::CreateLabel("Level", Game::NUMBER_FONT, "27", 30, engine::Color::White(), {50, 40}, 4, 1),
        frame, {});
  place(Game::CreateLabel("Name", Game::COMMON_FONT, "Guest 48213", 22, engine::Color::White(), {150, 30}, 4,
                          1),
        profile, {10, 0});
  // Collects the three Shop Buttons from the boxes and then the profile button, four in total, to
  // be handed to the bar as one group.
  std::vector<engine::Ref<engine::Button>> plus;
  // Builds one counter: a background with the icon centred on its left edge, a label and a plus
  // button. The label is 60 narrower than the box, so a width of 200 leaves 140 for the digits and
  // 120 leaves 60.
  auto box = [&](const char* icon, float x, float width, int64_t value, float plusAt) {
    engine::Node& b = place(Game::CreateSpriteImage("Box", "bg_number", {width, 50}, 1), bar, {x, -35 + 45});
    place(Game::CreateSpriteImage("Icon", icon, {50, 50}, 1), b, {-width / 2, 0});
    engine::Node& label =
        place(Game::CreateLabel(Game::NUMBER_FONT, "", 28, engine::Color::White(), {width - 60, 40}, 4, 1), b,
              {0, 0});
    // The label is created with no text of its own; the number shown comes from this component,
    // which is why it is set before the frames run.
    label.AddComponent<Number>().SetNumber(value, 0);
    engine::Node& p =
        place(Game::CreateSpriteButton("Shop Button", "bt_plus", {0, 0}, nullptr, 1), b, {plusAt, 0});
    plus.emplace_back(p.GetComponent<engine::Button>());
  };
  box("icon_chip", -140, 200, 1234567, 100);
  box("icon_coin", 140, 200, 8800, 100);
  box("icon_powerup", 380, 120, 12, 60);
  engine::Node& settings = place(Game::CreateSpriteButton("Settings Button", "bt_gray", {60, 60}, nullptr, 1),
                                 bar, {W / 2 - 50, 10});
  plus.emplace_back(profile.GetComponent<engine::Button>());
  // H / 2 - 45 puts the centre of the 90 high bar half its height below the top, so its upper edge
  // lies exactly on the screen's edge. The same position is expected again after ShowOver.
  auto& top = bar.AddComponent<TopBar>().Init(
      {engine::Ref<engine::Button>(settings.GetComponent<engine::Button>())}, plus, {0, H / 2 - 45},
      engine::Ref<engine::Button>(profile.GetComponent<engine::Button>()));

  engine::Node& popup =
      Game::CreateImage("Shop", "", {_game->S_WIDTH, _game->S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.8f), 0);
  popup.SetParent(view.Get(), engine::Placement::KeepLocal);
  popup.SetLocalPosition({});
  top.ShowOver(view.Get(), false, true);
  StepFrames(40);
  EXPECT_EQ(bar.GetLocalPosition(), (engine::Vec2{0, H / 2 - 45}));
  // Being the last child of the view means being drawn after the popup, so the dark backdrop does
  // not cover the bar.
  EXPECT_EQ(bar.GetSiblingIndex(), static_cast<int>(view->ChildCount()) - 1);
  Shoot("top_bar_over_popup", bar);
  // No frames are stepped between this call and the picture because Shoot runs twelve of its own
  // first.
  top.HideBelow(view.Get(), true, false);
  Shoot("top_bar", bar);
}

// The lobby's theme pager: five tiles 380 apart, the second one centred and enlarged.
TEST_F(UiScreens, ThemePager) {
  const float W = _game->W_WIDTH, H = _game->W_HEIGHT;
  // The mask is the visible window and also carries the scrolling and paging components; the
  // content node inside it is what moves.
  engine::Node& mask = _game->GetScene().CreateNode("Mask", view.Get());
  mask.SetSize({_game->S_WIDTH, H - 220});
  mask.AddComponent<engine::Mask>();
  engine::Node& content = _game->GetScene().CreateNode("Content", &mask);
  content.SetSize({W, H - 220});
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetContent(&content);
  scroll.SetVertical(false);
  auto& paging = mask.AddComponent<Paging>();
  engine::Node& prev = Game::CreateSpriteButton("Prev", "bt_prev", {0, 0}, nullptr, 1);
  engine::Node& next = Game::CreateSpriteButton("Next", "bt_next", {0, 0}, nullptr, 1);
  for (auto* arrow : {&prev, &next}) arrow->SetParent(view.Get(), engine::Placement::KeepLocal);
  prev.SetLocalPosition({-W / 2 + 95, 0});
  next.SetLocalPosition({W / 2 - 95, 0});
  // 190 is half the 380 between neighbouring tiles. Both arrows have to exist by now, since their
  // buttons are passed in.
  paging.InitPages(190, prev.GetComponent<engine::Button>(), next.GetComponent<engine::Button>(), true);
  std::vector<engine::Ref<engine::Node>> tiles;
  for (const char* theme : {"aurora", "bazaar", "canyon", "carnival", "glacier"}) {
    engine::Node& tile =
        Game::CreateImage("Theme Button", std::string("Images/Themes/main_") + theme, {260, 295}, 1);
    tile.AddComponent<Page>().SetView(view);
    engine::Node& frame = Game::CreateSpriteImage("Theme Frame", "frame_theme", {305, 340}, 1);
    frame.SetParent(&tile, engine::Placement::KeepLocal);
    // The tiles get no parent here; they are only gathered, in page order, for SetPages.
    tiles.emplace_back(tile);
  }
  // Pages are counted from one: 2 selects tiles[1], as the scale checks below confirm.
  paging.SetPages(tiles, 2);
  StepFrames(30);
  // Five tiles 380 apart around the centre lie at -760, -380, 0, 380 and 760. The second is at
  // -380, so the content has to move by +380 to bring it to the middle.
  EXPECT_FLOAT_EQ(content.GetLocalPosition().x, 380);
  EXPECT_NEAR(tiles[1]->GetScale().x, 1.2f, 1e-4);
  // A neighbour keeps its plain scale, which shows that the enlargement belongs to the selected
  // page alone.
  EXPECT_FLOAT_EQ(tiles[0]->GetScale().x, 1);
  Shoot("pager", *view);
}

}  // namespace
}  // namespace game
