// Game: the main lobby (top bar, theme tiles, bottom buttons, daily-bonus countdown) and the locks
// of its theme tiles.
#include <algorithm>
#include <chrono>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/widgets/scroll_area.h"
#include "game/core/game.h"
#include "game/ui/gage.h"
#include "game/ui/labeled_image.h"
#include "game/ui/number.h"
#include "game/ui/page.h"
#include "game/ui/paging.h"
#include "game/ui/place.h"
#include "game/ui/timer.h"
#include "game/ui/top_bar.h"
#include "game/ui/value_format.h"

namespace game {

namespace {

// Builds the lobby and keeps its theme tiles in step with the player's level. InitMainView creates
// the view, then the top bar, the paged tile list and the bottom row, and stores references to
// counters, gages and badges in the Game so that they can be refreshed later. UpdateThemeList
// rebuilds the tiles and records which themes were open; UpdateThemeLocks compares against that
// record and rebuilds when something changed. The view and the paging must be stored before the
// tiles are built, because the tile code reads both.
constexpr float TILE_HALF_WIDTH = 190;  // tiles sit 380 apart
const engine::Color GREY{0.5f, 0.5f, 0.5f, 1};
const engine::Color TIER_TINT{0.65f, 1, 0.8f, 1};

// Unlike a plain caption, the node gets a name here, so it can be found in the tree, and the
// caller chooses font and colour.
engine::Node& Label(const std::string& name, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Node& parent, engine::Vec2 at) {
  return Place(Game::CreateLabel(name, font, text, size, color, box, 4, 1), parent, at);
}

// Expects a node with a Text component; it is not checked.
void Outline(engine::Node& label, float opacity) {
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, opacity), {1, -1}});
}

// A press plays the button sound first, then acts, while the game stands.
std::function<void()> Pressed(Game& game, std::function<void(Game&)> action) {
  // The game is held through a Ref, so a press that arrives after the game is gone does nothing.
  return [self = engine::Ref<Game>(&game), action = std::move(action)] {
    if (!self) return;
    self->PlaySound(self->buttonSound, 1, 0);
    action(*self);
  };
}

// The view the top bar sits in: where its buttons open their popups.
engine::Ref<engine::Node> TopBarParent(Game& game) {
  // Without a placed top bar the current view stands in, so a popup still gets a parent.
  if (game._topBar && game._topBar->GetNode().GetParent())
    return engine::Ref<engine::Node>(game._topBar->GetNode().GetParent());
  return game.currentView;
}

// Share of a whole, held between 0 and 1. A whole of zero or less gives 0, which avoids a division
// by zero before user data or puzzle cells exist. With exp 250 between 240 and 420 the level gage
// gets 10 / 180, about 0.06.
float Fraction(int64_t part, int64_t whole) {
  return whole > 0 ? std::clamp(static_cast<float>(part) / static_cast<float>(whole), 0.0f, 1.0f) : 0.0f;
}

// The balances box of the top bar: icon, counter and the plus button to the shop's tab.
engine::Ref<Number> AddBalance(Game& game, engine::Node& bar, const char* name, const char* icon,
                               engine::Vec2 size, engine::Vec2 at, float plus_x, int64_t value, int32_t tab,
                               std::vector<engine::Ref<engine::Button>>& plus_buttons) {
  engine::Node& box = Place(Game::CreateSpriteImage(name, "bg_number", size, 1), bar, at);
  // The icon is set from the left edge of the box: at x = -88 for a box 200 wide and -48 for one
  // 120 wide.
  Place(Game::CreateSpriteImage("Icon", icon, {44, 44}, 0), box, {-size.x / 2 + 12, 0});
  engine::Node& count = Label("Count", Game::NUMBER_FONT, FormatThousands(value), 28, engine::Color::White(),
                              {size.x - 70, 40}, box, {0, 0});
  Outline(count, 0.4f);
  auto& number = count.AddComponent<Number>();
  // Gives the counter the same value the label was created with, so that later changes start from
  // the amount on display.
  number.SetNumber(value, 0);
  // The popup's parent is looked up at the press, not now, because the top bar may sit in another
  // view by then.
  engine::Node& plus =
      Place(Game::CreateSpriteButton("Shop Button", "bt_plus", {44, 44},
                                     Pressed(game, [tab](Game& g) { g.ShowShop(TopBarParent(g), tab); }), 0),
            box, {plus_x, 0});
  // Hands the plus button back to BuildTopBar, which passes them on together to the TopBar
  // component.
  plus_buttons.emplace_back(plus.GetComponent<engine::Button>());
  return engine::Ref<Number>(number);
}

// Creates the bar under the given view and registers its counters with the Game. The final Init
// gets the settings button apart from the others, so a new button has to be put into the list that
// fits it.
void BuildTopBar(Game& game, engine::Node& view) {
  const float W = game.W_WIDTH, H = game.W_HEIGHT;
  // Without user data a default record is shown, so the lobby can be built before the account is
  // known.
  const protocol::UserData user = game._userData.value_or(protocol::UserData{});
  engine::Node& bar = game.GetScene().CreateNode("TopBar", &view);
  bar.SetSizeDelta({W, H});
  bar.SetLocalPosition(game.W_POSITION);

  engine::Node& profile =
      Place(Game::CreateSpriteButton("Profile", "bg_profile", {200, 32},
                                     Pressed(game, [](Game& g) { g.ShowProfile(TopBarParent(g)); }), 1),
            bar, {145 - W / 2, H / 2 - 44});
  engine::Node& fill =
      Place(Game::CreateSpriteImage("Level Gage", "gage_fill_blue", {195, 24}, 1), profile, {0, 0});
  auto& gage = fill.AddComponent<Gage>().Init(195, 0, {2, 0});
  // Both sides are counted from the start of the current level, so the gage shows progress within
  // the level and not the total experience.
  gage.FillTo(1, Fraction(user.exp - user.exp_min, user.exp_max - user.exp_min));
  game.gages_level.emplace_back(gage);
  engine::Node& frame =
      Place(Game::CreateSpriteImage("Level", "frame_level", {64, 70}, 0), profile, {-100, 6});
  engine::Node& level = Label("Level Text", Game::NUMBER_FONT, std::to_string(user.level), 26,
                              engine::Color::White(), {56, 40}, frame, {0, 0});
  Outline(level, 0.5f);
  game.texts_level.emplace_back(level.GetComponent<engine::Text>());
  Outline(Label("Name", Game::COMMON_FONT, user.GetUserName(), 22, engine::Color::White(), {150, 30}, profile,
                {20, 0}),
          0.5f);

  std::vector<engine::Ref<engine::Button>> plus;
  // Put at the front, so the top bar's counter comes first whatever the list already holds.
  // AddBalance must not change this list itself, since the insert position may be taken before it
  // runs. The coin counter below follows the same rule.
  game.texts_chip.insert(game.texts_chip.begin(), AddBalance(game, bar, "Chips", "icon_chip", {200, 50},
                                                             {-140, H / 2 - 35}, 100, user.chip, 1, plus));
  game.texts_coin.insert(game.texts_coin.begin(), AddBalance(game, bar, "Coins", "icon_coin", {200, 50},
                                                             {140, H / 2 - 35}, 100, user.coin, 2, plus));
  // Appended at the end, unlike the chip and coin counters, so its place in the list depends on
  // what was added before.
  game.texts_powerup_count.push_back(AddBalance(game, bar, "Powerups", "powerup", {120, 50},
                                                {380, H / 2 - 35}, 60, user.CountPowerups(), 3, plus));
  engine::Node& settings =
      Place(Game::CreateSpriteButton("Settings Button", "bt_blue_circle", {60, 60},
                                     Pressed(game, [](Game& g) { g.ShowSetting(TopBarParent(g)); }), 0),
            bar, {W / 2 - 50, H / 2 - 35});
  Place(Game::CreateSpriteImage("Icon", "icon_settings", {40, 40}, 0), settings, {0, 0});

  // Holds the profile button followed by the three plus buttons collected while the balances were
  // built.
  TopBar::Buttons inactive{engine::Ref<engine::Button>(profile.GetComponent<engine::Button>())};
  inactive.insert(inactive.end(), plus.begin(), plus.end());
  auto& top = bar.AddComponent<TopBar>().Init(
      {engine::Ref<engine::Button>(settings.GetComponent<engine::Button>())}, inactive, game.W_POSITION,
      engine::Ref<engine::Button>(profile.GetComponent<engine::Button>()));
  // Stored last, when the bar is complete; from here on TopBarParent finds the view through it.
  game._topBar = engine::Ref<TopBar>(top);
}

// Shakes the event button for 1 s after every 5 s, for as long as it exists.
engine::Routine ShakeEvery5Seconds(engine::Ref<engine::Node> button) {
  // The shake is started but not awaited, so five seconds lie between the starts of two shakes,
  // not between the end of one and the next.
  while (button) {
    co_await engine::WaitSeconds{5};
    // Checked again because the button can be destroyed with the lobby during the wait.
    if (!button) co_return;
    button->GetScene().Tweens().ShakeRotation(*button, 1, 30, 10, 90, engine::ShakeFade::Out);
  }
}

// Fills the base from left to right with shop, quests, inbox and daily bonus, and puts the event
// button in the upper left corner. Popups opened here go to mainView directly, as these buttons
// belong to the lobby and do not move like the top bar.
void BuildBottomRow(Game& game, engine::Node& base) {
  const float W = game.W_WIDTH, H = game.W_HEIGHT;
  engine::Node& event = Place(Game::CreateSpriteButton("Event Button", "bt_gift", {85, 85},
                                                       Pressed(game, [](Game& g) { g.CheckEvent(); }), 0),
                              base, {60 - W / 2, H / 2 - 120});
  // Starts hidden; the reference stored next is how the rest of the game can reveal it.
  event.SetActive(false);
  game.eventButton = engine::Ref<engine::Node>(event);
  event.StartRoutine(ShakeEvery5Seconds(engine::Ref<engine::Node>(event)));

  // The row's centre line lies 50 above the lower edge, as y = 0 is the middle of the base.
  const float y = 50 - H / 2;
  Place(Game::CreateSpriteButton("Shop Button", "bt_shop", {91, 91},
                                 Pressed(game, [](Game& g) { g.ShowShop(g.mainView, 1); }), 0),
        base, {60 - W / 2, y});
  engine::Node& quest =
      Place(Game::CreateSpriteButton("Quest Button", "bt_quest", {91, 91},
                                     Pressed(game, [](Game& g) { g.CheckQuest(g.mainView); }), 0),
            base, {170 - W / 2, y});
  engine::Node& badge = Place(
      Game::CreateSpriteImage("Quest Badge", "round_17", {44, 44}, engine::Color(0.9f, 0.15f, 0.15f, 1), 1),
      quest, {34, 34});
  badge.GetComponent<engine::Image>()->SetShadow({engine::Color(0, 0, 0, 0.5f), {2, -2}});
  engine::Node& news = Label("Completed Quests", Game::NUMBER_FONT, std::to_string(game._questNews), 24,
                             engine::Color::White(), {40, 36}, badge, {0, 0});
  game.questNews = engine::Ref<LabeledImage>(
      badge.AddComponent<LabeledImage>().Init(engine::Ref<engine::Text>(news.GetComponent<engine::Text>())));
  // Comes after questNews is stored, so that the update can work on the badge just built.
  game.UpdateQuestBadge();

  const std::string facebook_id = game._userData ? game._userData->facebook_id.value_or("") : "";
  // The inbox appears if "FB" is among the listed sign-ins or the account already carries a
  // Facebook id.
  bool fb = std::find(game._auths.begin(), game._auths.end(), "FB") != game._auths.end();
  if (fb || !facebook_id.empty()) {
    engine::Node& inbox =
        Place(Game::CreateSpriteButton("Inbox Button", "bt_inbox", {76, 80},
                                       Pressed(game, [](Game& g) { g.ShowSocial(g.mainView); }), 0),
              base, {280 - W / 2, y});
    // The badge asks for more than the button does: a linked id and at least one entry, so a count
    // of 0 is not shown.
    if (!facebook_id.empty() && !game._inboxData.empty()) {
      engine::Node& count = Place(
          Game::CreateSpriteImage("Inbox Badge", "round_17", {48, 44}, engine::Color(1, 0.45f, 0.45f, 1), 1),
          inbox, {30, 32});
      engine::Node& text = Label("Inbox Count", Game::NUMBER_FONT, std::to_string(game._inboxData.size()), 24,
                                 engine::Color::White(), {44, 36}, count, {0, 0});
      game.inboxCount = engine::Ref<engine::Text>(text.GetComponent<engine::Text>());
    }
  }

  engine::Node& bonus =
      Place(Game::CreateSpriteButton("Daily Bonus Button", "bt_red", {220, 75},
                                     Pressed(game, [](Game& g) { g.ShowDailyBonus(g.mainView, 0); }), 1),
            base, {W / 2 - 130, y});
  game.bonusButton = engine::Ref<engine::Node>(bonus);
  Outline(
      Label("Title", Game::BUTTON_FONT, "DAILY BONUS", 26, engine::Color::White(), {200, 30}, bonus, {0, 18}),
      0.4f);
  engine::Node& gauge = Place(Game::CreateSpriteImage("Gage", "gage1_frame", {184, 34}, 1), bonus, {0, -12});
  engine::Node& bar = Place(Game::CreateSpriteImage("Bar", "gage1_bar", {180, 30}, 1), gauge, {0, 0});
  auto& gage = bar.AddComponent<Gage>().Init(180, 0, {2, 0});
  // Time left until the bonus, worked out from the game's own ticks and not from the device clock.
  auto left = game.dailyBonus_time - FromTicks(game.ticks);
  // Cut to at most eight characters to fit the gage; a shorter text is kept whole.
  engine::Node& time = Label("Timer", Game::NUMBER_FONT, FormatStandardRemaining(left).substr(0, 8), 22,
                             engine::Color::White(), {180, 30}, bonus, {0, -12});
  Outline(time, 0.5f);
  engine::Ref<engine::Text> label(time.GetComponent<engine::Text>());
  // The timer gets the label and the gage to update. Its callback changes the caption to "COLLECT"
  // and sets isDailyBonus; both targets are held as references and checked, since the lobby may be
  // rebuilt while the timer is pending.
  bonus.AddComponent<Timer>().SetTimer(
      "DailyBonus", game.dailyBonus_time, std::chrono::hours(23),
      [self = engine::Ref<Game>(&game), label](engine::Node&) {
        if (label) label->SetText("COLLECT");
        if (self) self->isDailyBonus = true;
      },
      label, engine::Ref<Gage>(gage), "", "");
}

// Special themes, type 1, are open at any level. The others open on reaching open_level itself:
// one with open_level 5 is locked at 4 and open at 5.
bool ThemeOpen(const protocol::ThemeData& theme, int32_t level) {
  return theme.type == 1 || level >= theme.open_level;
}

// The theme indices in tile order: the special themes, then the normal ones; other kinds are not listed.
std::vector<int32_t> TileOrder(const std::vector<protocol::ThemeData>& themes) {
  std::vector<int32_t> order;
  // Two passes keep the table's order within a kind: types 0, 1, 0 give the order 1, 0, 2. A
  // tile's place can therefore differ from its theme index, which is why the tile's actions
  // capture the index.
  for (int32_t type : {1, 0})
    for (int32_t i = 0; i < static_cast<int32_t>(themes.size()); ++i)
      if (themes[i].type == type) order.push_back(i);
  return order;
}

// One flag per theme in table order, not tile order. Without theme data the list is empty, and
// without user data level 0 is used. UpdateThemeList stores the result, and UpdateThemeLocks
// compares a fresh one with it.
std::vector<bool> OpenThemes(const Game& game) {
  std::vector<bool> open;
  if (!game._themeData) return open;
  const int32_t level = game._userData ? game._userData->level : 0;
  for (const auto& theme : *game._themeData) open.push_back(ThemeOpen(theme, level));
  return open;
}

// Builds one of three forms: a locked tile with its required level, a special tile with just a
// title, or an open tile with puzzle progress and tier. The open normal tile is the one that
// registers a gage and labels with the Game.
engine::Node& BuildTile(Game& game, int32_t index, const protocol::ThemeData& theme, int32_t level) {
  const std::string name = theme.theme_name.value_or("");
  const bool special = theme.type == 1;
  const bool open = ThemeOpen(theme, level);
  // Stays empty for a locked theme, whose button is switched off below as well.
  std::function<void()> action;
  if (special)
    action = Pressed(game, [index](Game& g) { g.OpenSpecialTheme(index); });
  else if (open)
    action = Pressed(game, [index](Game& g) { g.OpenTheme(index); });
  engine::Node& tile = Game::CreateButton("Theme Button", "Images/Themes/main_" + name, {260, 295},
                                          open ? engine::Color::White() : GREY, std::move(action), 0);
  if (!open) tile.GetComponent<engine::Button>()->SetInteractable(false);
  // Uses mainView, so InitMainView has to store the new view before the list is built.
  tile.AddComponent<Page>().SetView(game.mainView);
  Place(Game::CreateSpriteImage("Theme Frame", "frame_theme", {305, 340},
                                open ? engine::Color::White() : GREY, 1),
        tile, {0, 0});
  if (!open) {
    engine::Node& lock = Place(Game::CreateSpriteImage("Lock", "lock", {150, 150}, 0), tile, {0, 0});
    Outline(Label("Unlock Info", Game::BUTTON_FONT, "LEVEL " + std::to_string(theme.open_level), 32,
                  engine::Color::White(), {150, 40}, lock, {0, -50}),
            0.6f);
    // Ends here for a locked theme, so it has no entry in gages_puzzle and code that looks one up
    // must allow for that.
    return tile;
  }
  // Special themes share one title picture, while a normal theme has its own, chosen by name.
  engine::Node& title =
      Place(Game::CreateImage("Title", special ? "Images/Themes/title_planet" : "Images/Themes/title_" + name,
                              {0, 0}, 0),
            tile, {0, -85});
  title.SetScale(0.85f);
  if (special) return tile;

  engine::Node& puzzle = game.GetScene().CreateNode("Puzzle", &tile);
  puzzle.SetLocalPosition({0, 145});
  engine::Node& back = Place(Game::CreateSpriteImage("Gage BG", "gage_bg", {180, 40}, 1), puzzle, {0, 0});
  engine::Node& fill = Place(Game::CreateSpriteImage("Gage", "gage_fill_blue", {174, 28}, 1), back, {0, 0});
  const int32_t cells = static_cast<int32_t>(theme.puzzle.size());
  // A cell counts as collected when its value is above zero, whatever the value is. Three such
  // cells out of nine give the text "3 / 9" and a gage filled to a third; an empty puzzle gives "0
  // / 0" and an empty gage.
  const int32_t collected = static_cast<int32_t>(
      std::count_if(theme.puzzle.begin(), theme.puzzle.end(), [](int32_t v) { return v > 0; }));
  auto& gage = fill.AddComponent<Gage>().Init(174, Fraction(collected, cells), {3, 0});
  // Filed under the theme index, not the tile's place, so an update for a theme finds its gage.
  game.gages_puzzle[index] = engine::Ref<Gage>(gage);
  engine::Node& pieces =
      Label("Pieces", Game::NUMBER_FONT, std::to_string(collected) + " / " + std::to_string(cells), 22,
            engine::Color::White(), {170, 30}, back, {10, 0});
  Outline(pieces, 0.5f);
  // The label is kept with its theme index, as the list alone does not tell which theme a text
  // belongs to. The tier label below is stored the same way.
  game.texts_puzzle.emplace_back(engine::Ref<engine::Text>(pieces.GetComponent<engine::Text>()), index);
  engine::Node& tier =
      Place(Game::CreateSpriteImage("Tier BG", "frame_tier", {40, 45}, TIER_TINT, 0), back, {-90, 0});
  engine::Node& tier_text = Label("Tier", Game::NUMBER_FONT, std::to_string(theme.tier), 22,
                                  engine::Color::White(), {36, 36}, tier, {0, 0});
  Outline(tier_text, 0.5f);
  game.texts_tier.emplace_back(engine::Ref<engine::Text>(tier_text.GetComponent<engine::Text>()), index);
  return tile;
}

}  // namespace

// Can be called again: the previous view is removed at once, and the new one is built in an order
// that later steps depend on. The new view is stored first because tiles and bottom buttons refer
// to mainView.
void Game::InitMainView() {
  if (mainView) mainView->DestroyImmediate();
  engine::Node& view = CreateView("MainView", 10);
  mainView = engine::Ref<engine::Node>(view);
  engine::Node& background =
      Place(CreateImage("Background", "Images/Themes/background0", {0, 0}, 0), view, {0, 0});
  engine::Vec2 size = background.GetSize();
  // The larger of the two ratios makes the picture cover the screen with its proportions kept,
  // letting the other side run over the edge. A picture of 1000 by 800 on a screen of 1200 by 800
  // is scaled by 1.2. The size check avoids dividing by zero when no picture was loaded.
  if (size.x > 0 && size.y > 0) background.SetScale(std::max(S_WIDTH / size.x, S_HEIGHT / size.y));
  engine::Node& base =
      Place(CreateImage("Main Base", "", {W_WIDTH, W_HEIGHT}, engine::Color::Clear(), 0), view, W_POSITION);
  // The base is a full-size transparent image; without this it could take touches meant for what
  // lies behind it.
  base.GetComponent<engine::Image>()->SetRaycastTarget(false);

  // A bar that had been moved to another view was not removed along with the old lobby, and would
  // otherwise remain beside the new one.
  if (_topBar) _topBar->GetNode().DestroyImmediate();
  BuildTopBar(*this, view);

  // Clips the tiles to a strip 220 lower than the design height, which leaves room for the top bar
  // and the bottom row.
  engine::Node& mask =
      Place(CreateImage("Mask", "", {S_WIDTH, W_HEIGHT - 220}, engine::Color::Clear(), 0), base, {0, 0});
  mask.AddComponent<engine::Mask>();
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetVertical(false);
  engine::Node& content = GetScene().CreateNode("Content", &mask);
  content.SetSizeDelta({S_WIDTH, W_HEIGHT - 220});
  auto& paging = mask.AddComponent<Paging>();
  // The arrows get no action of their own here; they are handed to the paging, which needs the
  // Button components.
  auto arrow = [&](const char* name, const char* sprite, float x) -> engine::Button& {
    engine::Node& node = Place(CreateSpriteButton(name, sprite, {0, 0}, nullptr, 0), base, {x, 0});
    auto& button = *node.GetComponent<engine::Button>();
    button.Colors().disabled = engine::Color(1, 1, 1, 0);  // an arrow vanishes at its end of the list
    return button;
  };
  engine::Button& prev = arrow("Prev Button", "bt_prev", -W_WIDTH / 2 + 95);
  engine::Button& next = arrow("Next Button", "bt_next", W_WIDTH / 2 - 95);
  paging.InitPages(TILE_HALF_WIDTH, &prev, &next, true);
  // Must be set before UpdateThemeList runs, as that function returns early without a paging and
  // the list would stay empty.
  themePaging = engine::Ref<Paging>(paging);
  UpdateThemeList(_theme);

  BuildBottomRow(*this, base);
}

// Rebuilds the tile list from the current theme data and level, and shows the page asked for.
// Without a paging it just drops the old gages. Without theme data the list is empty, but the
// closing "coming soon" tile is still placed if the paging has its content node.
void Game::UpdateThemeList(int32_t theme_index) {
  for (auto& [index, gage] : gages_puzzle)
    if (gage) gage->GetNode().Destroy();
  // Cleared before the tiles are built, because BuildTile fills the map again for the open normal
  // themes.
  gages_puzzle.clear();
  if (!themePaging) return;
  std::vector<engine::Ref<engine::Node>> tiles;
  const int32_t level = _userData ? _userData->level : 0;
  if (_themeData)
    for (int32_t index : TileOrder(*_themeData))
      tiles.emplace_back(BuildTile(*this, index, (*_themeData)[index], level));
  // Remembers the open flags these tiles were drawn with; UpdateThemeLocks relies on this matching
  // what is on screen.
  _themeTilesOpen = OpenThemes(*this);
  // The page is passed as the theme index plus one; UpdateThemeLocks takes that one off again when
  // it reads the current page.
  themePaging->SetPages(tiles, theme_index + 1);

  engine::Node* content = themePaging->Content();
  if (!content) return;
  engine::Node& soon = Game::CreateImage("Theme Button", "Images/Themes/main_0", {260, 295},
                                         engine::Color(0.75f, 0.75f, 0.75f, 1), 0);
  // Placed by hand and not part of tiles, so it is not passed to the paging as a page. With three
  // tiles x is -(3 + 1) * 190 = -760, one step of 380 to the left of where a centred row of three
  // begins.
  Place(soon, *content, {-(static_cast<float>(tiles.size()) + 1) * TILE_HALF_WIDTH, 0});
  Place(CreateSpriteImage("Theme Frame", "frame_theme", {305, 340}, GREY, 1), soon, {0, 0});
  Outline(Label("Coming Soon", COMMON_FONT, "COMMING\nSOON<i>!</i>", 35, engine::Color::White(), {260, 120},
                soon, {0, 0}),
          0.6f);
}

// Moves to another page without rebuilding the tiles, and does nothing while there is no lobby
// list.
void Game::MoveThemeList(int32_t theme_index) {
  if (themePaging) themePaging->MovePages(theme_index + 1);
}

// Cheap to call after a change of level: nothing is rebuilt while the open flags stay the same. If
// a theme with open_level 5 is listed, going from 3 to 4 leaves its flag alone, and reaching 5
// flips it and rebuilds the list. A change in the number of themes also counts as a difference.
void Game::UpdateThemeLocks() {
  if (!mainView || !themePaging || OpenThemes(*this) == _themeTilesOpen) return;
  // Passes the page being viewed back in as an index, so the rebuild does not throw the player to
  // another place in the list.
  UpdateThemeList(themePaging->CurrentPage() - 1);
}

}  // namespace game
