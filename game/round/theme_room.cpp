// Game: the theme rooms (the normal room's card counts, the special room's bet and cards), the
// power-up shortage popup and leaving a room.
#include <algorithm>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/random.h"

namespace game {

namespace {

const engine::Color YELLOW{1, 0.922f, 0.016f, 1};
const engine::Color GREEN{0.65f, 0.96f, 0, 1};
const engine::Color CREAM{1, 1, 0.75f, 1};
const engine::Color PANEL_FRAME{1, 0.859f, 0.584f, 1};
const engine::Color PANEL_BUTTON{0.392f, 0.271f, 0.506f, 1};
// These limits bound both the arrow buttons and the test that decides whether an earlier choice is
// kept.
constexpr int32_t MAX_BET = 30;
constexpr int32_t MAX_SPECIAL_CARDS = 4;

engine::Node& Label(const std::string& name, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Node& parent, engine::Vec2 at,
                    int32_t anchor = 4) {
  return Place(Game::CreateLabel(name, font, text, size, color, box, anchor, 1), parent, at);
}

// The label must carry a Text component, as those made by Label do; the pointer is used without a
// test.
void Outline(engine::Node& label, float opacity) {
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, opacity), {1, -1}});
}

// A Ref can be tested before use, which is how a closure or registry that outlives the room
// notices that the text is gone.
engine::Ref<engine::Text> TextOf(engine::Node& label) {
  return engine::Ref<engine::Text>(label.GetComponent<engine::Text>());
}

// Turns a room action into a button handler. The game is held by Ref, so a press after it is gone
// does nothing; otherwise the click sound starts before the action runs. The action receives the
// game as its argument and needs no capture of its own.
std::function<void()> Pressed(Game& game, std::function<void(Game&)> action) {
  return [self = engine::Ref<Game>(&game), action = std::move(action)] {
    if (!self) return;
    self->PlaySound(self->buttonSound, 1, 0);
    action(*self);
  };
}

// White for 1 to 4 cards, yellow for 5 and 6, green from 7 up.
engine::Color CountColour(int32_t n) {
  return n <= 4 ? engine::Color::White() : n <= 6 ? YELLOW : GREEN;
}

// Null without a catalogue or for an index outside it, so callers must test the result. The
// pointer leads into the catalogue's own array and is good only as long as that array is neither
// replaced nor resized.
const protocol::ThemeData* Theme(const Game& game, int32_t index) {
  if (!game._themeData || index < 0 || index >= static_cast<int32_t>(game._themeData->size())) return nullptr;
  return &(*game._themeData)[index];
}

// A round button in a side panel: frame, button, title above the centre and the dark count plate.
engine::Node& SidePanel(Game& game, engine::Node& base, const char* name, float y, const std::string& title,
                        std::function<void(Game&)> action) {
  // Positions count from the centre of the base, so 140 - W_WIDTH / 2 puts the panel's centre 140
  // units in from the left edge. At a width of 210 the frame then starts 35 units from that edge.
  engine::Node& frame = Place(Game::CreateSpriteImage(name, "round_17", {210, 130}, PANEL_FRAME, 1), base,
                              {140 - game.W_WIDTH / 2, y});
  engine::Node& button = Place(Game::CreateSpriteButton("Button", "round_13", {200, 120}, PANEL_BUTTON,
                                                        Pressed(game, std::move(action)), 1),
                               frame, {0, 0});
  // An empty title leaves the space to the caller: PuzzlePanel places its own title off centre to
  // make room for the tier badge.
  if (!title.empty())
    Outline(Label("Title", Game::COMMON_FONT, title, 26, engine::Color::White(), {190, 36}, button, {0, 30}),
            0.5f);
  Place(Game::CreateSpriteImage("Count BG", "round_17", {180, 70}, engine::Color(0, 0, 0, 0.6f), 1), button,
        {0, -20});
  // The button is returned rather than the frame, so what callers add is placed relative to the
  // button's centre.
  return button;
}

// The count on a side panel's plate, a Number registered in `registry`.
void PanelCount(engine::Node& button, int64_t value, std::vector<engine::Ref<Number>>& registry) {
  engine::Node& label =
      Label("Count", Game::NUMBER_FONT, std::to_string(value), 30, YELLOW, {110, 50}, button, {-25, -20});
  auto& number = label.AddComponent<Number>();
  number.SetNumber(value, 0);
  // The registry entry is what lets code outside the room reach this plate when the value changes.
  registry.emplace_back(number);
}

void PowerupsAndKeys(Game& game, engine::Node& base, const char* items, const char* keys) {
  // Without an account a default record takes its place, so the room can still be built and the
  // plates show the defaults.
  const protocol::UserData user = game._userData.value_or(protocol::UserData{});
  engine::Node& powerups =
      SidePanel(game, base, items, 140, "POWER-UPS", [](Game& g) { g.ShowShop(g.themeView, 3); });
  PanelCount(powerups, user.CountPowerups(), game.texts_powerup_count);
  Place(Game::CreateSpriteImage("Icon", "icon_powerup", {50, 50}, 0), powerups, {50, -20});
  engine::Node& key = SidePanel(game, base, keys, 0, "KEY", [](Game& g) { g.ShowShop(g.themeView, 4); });
  engine::Node& count =
      Label("Count", Game::NUMBER_FONT, std::to_string(user.key), 30, YELLOW, {110, 50}, key, {-25, -20});
  // The key count is registered as plain text, unlike the power-up count above, which is a Number.
  game.texts_key.push_back(TextOf(count));
  Place(Game::CreateSpriteImage("Icon", "icon_key", {0, 0}, 0), key, {50, -20}).SetScale(0.5f);
}

engine::Node& CardTable(Game& game, engine::Node& base) {
  engine::Node& table = Place(Game::CreateSpriteImage("Card Table", "round_17", {710, 410},
                                                      engine::Color(0.392f, 0.271f, 0.506f, 0.5f), 1),
                              base, {100, 0});
  Place(Game::CreateSpriteImage("Line", "round_17_line", {710, 410}, 1), table, {0, 0});
  (void)game;
  return table;
}

engine::Node& HelpButton(Game& game, engine::Node& parent, const char* name, const char* sprite,
                         engine::Vec2 at, std::function<void(Game&)> action) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, {0, 0}, Pressed(game, std::move(action)), 0), parent, at);
  Outline(Label("Text", Game::BUTTON_FONT, "?", 35, engine::Color::White(), {50, 50}, button, {0, 0}), 0.4f);
  return button;
}

// The rating confirmation that may follow leaving a room.
void AskForRating(Game& game) {
  game.ShowConfirm(
      game.mainView, "Rate Us<i>!</i>",
      "Are you enjoying CORVELLA? Please rate CORVELLA<i>!</i>\n<color=#ffff00><size=50>            "
      "★★★★★</size></color>",
      "RATE NOW", "LATER", [self = engine::Ref<Game>(&game)](bool rate) {
        if (!rate || !self) return;
        // Accepting sets the flag in memory and in the saved preferences, so LeaveRoom stops
        // asking both now and after a restart that reads them back. LATER changes neither, and the
        // question may return.
        self->isReview = true;
        SecurityPlayerPrefs::SetBool(prefs_keys::IS_REVIEW, true);
        self->OnReview();
      });
}

void LeaveRoom(Game& game, bool special) {
  // Leaving happens on every path; what follows only decides whether to ask for a rating.
  game.GoBackToMain(game._theme);
  // Only a draw of 0 to 4 goes on, about one leave in twenty. Once the rating has been accepted
  // the test stops at isReview and no number is drawn.
  if (game.isReview || platform::TheRandom().Range(0, 99) > 4) return;
  if (special) {
    // The eleventh counted play is the first that qualifies.
    if (SecurityPlayerPrefs::GetInt(prefs_keys::PLAY_COUNT, 0) > 10) AskForRating(game);
    return;
  }
  // The store's review sheet once per installation; after that (or when it fails) the confirmation.
  const protocol::UserData user = game._userData.value_or(protocol::UserData{});
  // Both totals must be exceeded, so 26 cards with 11 bingos is the smallest account that
  // qualifies. The confirmation is shown from the callback, which may find the game gone.
  if (user.total_card > 25 && user.total_bingo > 10)
    game.OpenStoreReview([self = engine::Ref<Game>(&game)] {
      if (self) AskForRating(*self);
    });
}

// Builds a fresh room view for `theme_index` and returns its base; the room is shown by ShowRoom.
engine::Node& NewRoom(Game& game, int32_t theme_index, const protocol::ThemeData& theme, bool special) {
  // The top bar is taken off the old room before that view is destroyed; ShowRoom hands it to the
  // new one at the end.
  game.SetTopBarView(nullptr, true);
  if (game.themeView) game.themeView->DestroyImmediate();
  engine::Node& view = game.CreateView("ThemeView", 1);
  game.themeView = engine::Ref<engine::Node>(view);
  // Set before any panel is built, because PuzzlePanel and CardCount read it as the index of their
  // room. It also ends the comparison with the previous room, so Reuse and the test for keeping
  // the bet must run before NewRoom.
  game._theme = theme_index;
  engine::Node& background = Place(
      Game::CreateImage("Background", "Images/Themes/background_" + theme.theme_name.value_or(""), {0, 0}, 0),
      view, {0, 0});
  engine::Vec2 size = background.GetSize();
  // The larger ratio makes the picture cover the screen on both axes and overflow on one: 1280 x
  // 720 on a 1600 x 720 screen is scaled by 1.25 to 1600 x 900. A picture without a size is left
  // alone, since it would divide by zero.
  if (size.x > 0 && size.y > 0) background.SetScale(std::max(game.S_WIDTH / size.x, game.S_HEIGHT / size.y));
  engine::Node& base =
      Place(Game::CreateImage("Base", "", {game.W_WIDTH, game.W_HEIGHT}, engine::Color::Clear(), 0), view,
            special ? engine::Vec2{0, 0} : game.W_POSITION);
  // The clear base spans the whole window area and would otherwise count as a target for presses
  // itself.
  base.GetComponent<engine::Image>()->SetRaycastTarget(false);
  return base;
}

// The last step for new and reused rooms alike. Setting currentView matters beyond the display:
// ShowPowerupShortage opens its popup on it.
void ShowRoom(Game& game) {
  game.SetTopBarView(game.themeView, false);
  if (game.gameView) game.gameView->SetActive(false);
  if (game.mainView) game.mainView->SetActive(false);
  if (game.themeView) game.themeView->SetActive(true);
  game.currentView = game.themeView;
}

// Shows the standing room again when it already belongs to this theme, with its contents as they
// were left. If the view is gone the answer is false even for the same index, and the caller
// builds a new one.
bool Reuse(Game& game, int32_t theme_index) {
  if (!game.themeView || theme_index != game._theme) return false;
  ShowRoom(game);
  return true;
}

void PuzzlePanel(Game& game, engine::Node& base, const protocol::ThemeData& theme) {
  engine::Node& button = SidePanel(game, base, "Puzzles", -140, "",
                                   [](Game& g) { g.ShowPuzzle(g.themeView, g._theme, nullptr); });
  Outline(
      Label("Title", Game::COMMON_FONT, "PUZZLES", 26, engine::Color::White(), {150, 36}, button, {20, 30}),
      0.5f);
  engine::Node& tier =
      Place(Game::CreateSpriteImage("Tier BG", "frame_tier", {36, 40}, engine::Color(0.65f, 1, 0.8f, 1), 0),
            button, {-65, 30});
  engine::Node& tier_text = Label("Tier", Game::NUMBER_FONT, std::to_string(theme.tier), 22,
                                  engine::Color::White(), {34, 34}, tier, {0, 0});
  // Tier, sum, cap and pieces belong to a theme, so each text is registered with its theme index;
  // keys and power-ups belong to the account and need none.
  game.texts_tier.emplace_back(TextOf(tier_text), game._theme);
  // An entry above 0 counts as collected, so a puzzle of {1, 0, 2, 0} shows 2 and the cap "/4".
  const auto collected =
      std::count_if(theme.puzzle.begin(), theme.puzzle.end(), [](int32_t v) { return v > 0; });
  engine::Node& sum =
      Label("Sum", Game::NUMBER_FONT, std::to_string(collected), 30, YELLOW, {60, 50}, button, {-50, -20}, 5);
  game.texts_puzzle_sum.emplace_back(TextOf(sum), game._theme);
  engine::Node& cap = Label("Cap", Game::NUMBER_FONT, "/" + std::to_string(theme.puzzle.size()), 30, YELLOW,
                            {60, 50}, button, {10, -20}, 3);
  game.texts_puzzle_cap.emplace_back(TextOf(cap), game._theme);
  Place(Game::CreateSpriteImage("Icon", "icon_piece1", {50, 50}, 0), button, {50, -20});
  engine::Node& badge =
      Place(Game::CreateSpriteImage("Piece", "round_17", {48, 44}, engine::Color(1, 0.45f, 0.3f, 1), 1),
            button, {90, 50});
  engine::Node& piece = Label("Count", Game::NUMBER_FONT, std::to_string(theme.piece), 24,
                              engine::Color::White(), {44, 40}, badge, {0, 0});
  game.texts_piece.emplace_back(TextOf(piece), game._theme);
  // With no pieces the badge is only hidden. Its text is already registered, so a later count can
  // be written without rebuilding the panel.
  badge.SetActive(theme.piece > 0);
}

// One card count of the normal room: playable, locked at its unlock level, or waiting for its unlock.
void CardCount(Game& game, engine::Node& table, int32_t n, const protocol::ThemeData& theme, bool locked) {
  // The integer division gives each pair one column: 1 and 2 at x = -240, 3 and 4 at -80, 5 and 6
  // at 80, 7 and 8 at 240. Odd counts sit in the upper row at 50, even ones in the lower at -110.
  const engine::Vec2 at{static_cast<float>((n - 1) / 2) * 160 - 240, n % 2 == 1 ? 50.0f : -110.0f};
  const engine::Color colour = CountColour(n);
  const std::string sprite = "card_" + std::to_string(n);
  if (locked) {
    engine::Node& icon = Place(
        Game::CreateSpriteImage("Icon Cards", sprite, {0, 0}, engine::Color(0, 0, 0, 0.5f), 0), table, at);
    Place(Game::CreateSpriteImage("Lock", "icon_lock", {40, 40}, colour, 0), icon, {-54, -35});
    // The level list begins at five cards, so n = 5 reads entry 0 and n = 8 entry 3. A shorter
    // list gives 0 instead of a read past its end. Locking starts at five cards, which keeps the
    // index from going negative.
    const int32_t level = n - 5 < static_cast<int32_t>(theme.card_level.size()) ? theme.card_level[n - 5] : 0;
    Place(Game::CreateLabel("Unlock Info", Game::COMMON_FONT,
                            "Unlock at\nLv. <size=32>" + std::to_string(level) + "</size>", 27, colour,
                            {130, 64}, 4, 0.65f),
          icon, {26, -35});
    // A locked count is only a picture with its level; no button is made for it.
    return;
  }
  engine::Node& card =
      Place(Game::CreateSpriteButton("Card Button", sprite, {0, 0},
                                     Pressed(game,
                                             [n](Game& g) {
                                               // Receives the answer of the shortage popup: true
                                               // opens the same shop page as the POWER-UPS panel,
                                               // false starts the round with n cards. The popup
                                               // answers later, hence the Ref and its test.
                                               auto start = [self = engine::Ref<Game>(&g), n](bool buy) {
                                                 if (!self) return;
                                                 if (buy)
                                                   self->ShowShop(self->themeView, 3);
                                                 else
                                                   self->OnCard(n);
                                               };
                                               // Four power-ups are enough to start directly. With
                                               // three or fewer, or without an account, the warning
                                               // comes first.
                                               if (g._userData && g._userData->CountPowerups() > 3)
                                                 g.OnCard(n);
                                               else
                                                 g.ShowPowerupShortage(start);
                                             }),
                                     0),
            table, at);
  Outline(Label("Number", Game::NUMBER_FONT, std::to_string(n), 60, colour, {100, 80}, card, {0, 10}), 0.6f);
  engine::Node& cost = Place(Game::CreateSpriteImage("Cost BG", "bg_card", {120, 40}, 1), card, {0, -50});
  Place(Game::CreateSpriteImage("Chip", "icon_chip", {40, 40}, 0), card, {-40, -50});
  // The price grows with the count: 3 cards at 2 chips show 6.
  Label("Cost", Game::NUMBER_FONT, std::to_string(n * theme.cost), 25, colour, {80, 36}, card, {15, -50});
  (void)cost;

  // This map is keyed by theme index + 1, not by the index itself. Only counts from five up can
  // wait for an unlock, so smaller ones stay playable whatever the map holds.
  const auto waiting = game._userCardUnlockData.find(game._theme + 1);
  if (n < 5 || waiting == game._userCardUnlockData.end() ||
      std::find(waiting->second.begin(), waiting->second.end(), n) == waiting->second.end())
    return;
  // The playable button is already complete and only hidden; the unlock button takes its place,
  // and OnCardUnlock receives both.
  card.SetActive(false);
  engine::Ref<engine::Node> card_ref(card);
  // The handler needs a Ref to its own button, which does not exist while the handler is being
  // made. An empty shared Ref is captured now and filled below once the button stands; capturing a
  // plain Ref would copy the empty one.
  auto unlock_ref = std::make_shared<engine::Ref<engine::Node>>();
  engine::Node& unlock = Place(
      Game::CreateSpriteButton(
          "Unlock Button", sprite, {0, 0},
          Pressed(game, [unlock_ref, card_ref, n](Game& g) { g.OnCardUnlock(*unlock_ref, card_ref, n); }), 0),
      table, at);
  *unlock_ref = engine::Ref<engine::Node>(unlock);
  Outline(
      Label("ASAP-TapToUnlock", Game::BUTTON_FONT, "TAP TO\nUNLOCK", 26, YELLOW, {120, 80}, unlock, {0, 0}),
      0.7f);
}

}  // namespace

void Game::OpenTheme(int32_t theme_index) {
  const protocol::ThemeData* theme = Theme(*this, theme_index);
  if (!theme) return;
  // Special rooms are handed over, and OpenSpecialTheme hands every other type back. Both test the
  // same field for opposite results, so a call changes sides at most once.
  if (theme->type == static_cast<int32_t>(MODE::Special)) {
    OpenSpecialTheme(theme_index);
    return;
  }
  if (Reuse(*this, theme_index)) return;
  engine::Node& base = NewRoom(*this, theme_index, *theme, false);
  const float W = W_WIDTH, H = W_HEIGHT;
  engine::Node& back = Place(CreateSpriteButton("Back Button", "bt_green", {60, 60},
                                                Pressed(*this, [](Game& g) { LeaveRoom(g, false); }), 1),
                             base, {50 - W / 2, H / 2 - 35});
  Place(CreateSpriteImage("Icon", "icon_arrow_back", {42, 35}, 0), back, {0, 2});
  HelpButton(*this, base, "Theme Info", "bt_blue_circle", {50 - W / 2, 50 - H / 2},
             [](Game& g) { g.ShowRules(g.themeView); });
  PowerupsAndKeys(*this, base, "Items", "Keys");
  PuzzlePanel(*this, base, *theme);

  engine::Node& table = CardTable(*this, base);
  Outline(Label("Title", COMMON_FONT, "Select # of Cards", 35, engine::Color::White(), {500, 50}, table,
                {0, 165}),
          0.5f);
  HelpButton(*this, table, "Pattern Button", "bt_green_circle", {305, 155},
             [](Game& g) { g.ShowPatterns(g.themeView); });
  // Without an account the level counts as 0, so any positive unlock level locks its count.
  const int32_t level = _userData ? _userData->level : 0;
  bool locked = false;
  for (int32_t n = 1; n <= 8; ++n) {
    // Locks carry upward: after the first locked count all higher ones are locked without a
    // comparison. With levels 2, 4, 7, 11 and a player at level 5, counts 5 and 6 are open, 7 is
    // locked because 5 < 7, and 8 follows. A count beyond the end of the list adds no lock of its
    // own.
    if (n >= 5 && !locked) {
      const size_t at = static_cast<size_t>(n - 5);
      locked = at < theme->card_level.size() && level < theme->card_level[at];
    }
    CardCount(*this, table, n, *theme, locked);
  }
  ShowRoom(*this);
}

void Game::OpenSpecialTheme(int32_t theme_index) {
  const protocol::ThemeData* theme = Theme(*this, theme_index);
  if (!theme) return;
  if (theme->type != static_cast<int32_t>(MODE::Special)) {
    OpenTheme(theme_index);
    return;
  }
  // Has to precede NewRoom, which destroys the standing room. A reused room also keeps its
  // selectors as they are.
  if (Reuse(*this, theme_index)) return;
  // A room rebuilt for the same theme (after a round) keeps the player's choice.
  if (theme_index != _theme || _bet < 1 || _bet > MAX_BET || _card < 1 || _card > MAX_SPECIAL_CARDS) {
    // One value out of range, or another theme, resets both, so the selectors always start inside
    // their limits.
    _bet = 1;
    _card = 2;
  }
  engine::Node& base = NewRoom(*this, theme_index, *theme, true);
  const float W = W_WIDTH, H = W_HEIGHT;
  engine::Node& back = Place(CreateSpriteButton("Back To Main", "bt_green", {60, 60},
                                                Pressed(*this, [](Game& g) { LeaveRoom(g, true); }), 1),
                             base, {50 - W / 2, H / 2 - 35});
  engine::Node& arrows =
      Label("Text", "Fonts/Coiny-Regular", "<<", 45, engine::Color::White(), {60, 40}, back, {0, 4});
  arrows.SetScale({1, 1.5f});
  HelpButton(*this, base, "Info Button", "bt_blue_circle", {50 - W / 2, 50 - H / 2},
             [](Game& g) { g.ShowRules(g.themeView); });
  PowerupsAndKeys(*this, base, "Item", "Key");
  engine::Node& collection = SidePanel(*this, base, "Collections", -140, "COLLECTION",
                                       [](Game& g) { g.ShowCollection(g.themeView, nullptr); });
  // SidePanel names every inner button "Button"; this gives the node a name of its own.
  collection.SetName("Collection Button");
  Place(CreateSpriteImage("Icon", "icon_collection_" + theme->theme_name.value_or(""), {0, 0}, 0), collection,
        {0, -20})
      .SetScale(0.5f);

  engine::Node& table = CardTable(*this, base);
  HelpButton(*this, table, "Info Button", "bt_green_circle", {-305, 155},
             [](Game& g) { g.ShowPatterns(g.themeView); });

  // PLAY with its cost.
  engine::Node& play = Place(CreateSpriteButton("Play Button", "bt_green", {220, 60},
                                                Pressed(*this, [](Game& g) { g.OnPlay(); }), 1),
                             table, {200, -155});
  Outline(Label("Text", BUTTON_FONT, "PLAY", 35, CREAM, {120, 50}, play, {-45, 0}), 0.4f);
  Place(CreateSpriteImage("Chip", "icon_chip", {36, 36}, 0), play, {20, 0});
  // Left empty on purpose: `show` fills this text and the other values of the choice once all of
  // them exist.
  auto cost = TextOf(Label("Cost", NUMBER_FONT, "", 30, YELLOW, {50, 40}, play, {70, 0}, 5));
  Outline(cost->GetNode(), 0.5f);

  // The rewards per bingo count.
  engine::Node& box = Place(CreateSpriteImage("Box", "round_17_line", {400, 240}, 1), table, {-130, 0});
  Outline(Label("Title", BUTTON_FONT, "BINGO REWARD", 30, engine::Color::White(), {380, 40}, box, {0, 150}),
          0.5f);
  struct Tile {
    const char* name;
    engine::Vec2 at, size;
    engine::Color colour;
  };
  // The order must match BET_RATES, because `show` looks up each rate by the tile's position.
  // Moving a tile without its rate would show the wrong reward.
  const Tile tiles[] = {{"SINGLE", {-122, -50}, {116, 90}, {1, 0, 0, 1}},
                        {"DOUBLE", {0, -50}, {116, 90}, {1, 0.5f, 0, 1}},
                        {"TRIPLE", {122, -50}, {116, 90}, {1, 0.75f, 0, 1}},
                        {"SUPER BINGO", {0, 50}, {360, 90}, YELLOW}};
  std::vector<engine::Ref<engine::Text>> rewards;
  for (const Tile& t : tiles) {
    engine::Node& tile = Place(CreateSpriteImage("Reward", "round_8", t.size, t.colour, 1), box, t.at);
    Outline(Label("Name", BINGO_FONT, t.name, 22, engine::Color::White(), {t.size.x, 30}, tile, {0, 30}),
            0.5f);
    Place(CreateSpriteImage("Chip", "icon_chip", {32, 32}, 0), tile, {-30, -10});
    engine::Node& value =
        Label("Value", COMMON_FONT, "", 30, engine::Color::White(), {60, 40}, tile, {30, -10});
    Outline(value, 0.5f);
    rewards.push_back(TextOf(value));
  }

  // Bet and cards selectors.
  engine::Node& bet = Place(CreateSpriteImage("Bet", "bg_number", {150, 60}, 1), table, {200, -70});
  Outline(Label("Title", BUTTON_FONT, "BET", 28, engine::Color::White(), {150, 36}, bet, {0, 50}), 0.5f);
  Place(CreateSpriteImage("Chip", "icon_chip", {36, 36}, 0), bet, {-40, 0});
  auto bet_text = TextOf(Label("Value", NUMBER_FONT, "", 30, engine::Color::White(), {80, 40}, bet, {15, 0}));
  engine::Node& cards =
      Place(CreateSpriteImage("Cards", "card_" + std::to_string(_card), {0, 0}, 0), table, {200, 70});
  Outline(Label("Title", BUTTON_FONT, "CARDS", 28, engine::Color::White(), {150, 36}, cards, {0, 90}), 0.5f);
  auto cards_text = TextOf(Label("Value", NUMBER_FONT, "", 50, PANEL_BUTTON, {100, 70}, cards, {0, -10}));
  engine::Ref<engine::Node> cards_ref(cards);

  engine::Ref<Game> self(this);
  // Writes the choice; a bet change also pops the reward values.
  auto show = std::make_shared<std::function<void(bool)>>([self, cost, rewards, bet_text, cards_text,
                                                           cards_ref](bool bet_changed) {
    // The arrow handlers keep this closure alive through a shared pointer, so the game and each
    // text are tested before they are written.
    if (!self) return;
    // Two cards at a bet of 3 cost 6 chips.
    if (cost) cost->SetText(std::to_string(self->_card * self->_bet));
    if (bet_text) bet_text->SetText(std::to_string(self->_bet));
    if (cards_text) cards_text->SetText(std::to_string(self->_card));
    if (cards_ref)
      cards_ref->GetComponent<engine::Image>()->SetSprite(GetSprite("card_" + std::to_string(self->_card)));
    for (size_t i = 0; i < rewards.size(); ++i) {
      if (!rewards[i]) continue;
      rewards[i]->SetText(std::to_string(BET_RATES[i] * self->_bet));
      // Rewards depend on the bet alone, so a change of cards rewrites the same values without
      // animation. A new bet shrinks each value to nothing and lets it grow back in 0.3 s, with
      // the slight overshoot of OutBack.
      if (bet_changed) {
        engine::Node& node = rewards[i]->GetNode();
        node.SetScale(0);
        self->GetScene().Tweens().Scale(node, 1, 0.3f).SetEase(engine::Ease::OutBack);
      }
    }
  });
  // Builds each of the four arrows. The pointer to member selects _bet or _card, and the sign of
  // `delta` selects both the picture and the direction.
  auto step = [this, show](const char* name, engine::Node& parent, float x, int32_t Game::*field,
                           int32_t delta, int32_t low, int32_t high) {
    engine::Node& button = Place(CreateSpriteButton(name, delta < 0 ? "bt_prev" : "bt_next", {0, 0},
                                                    Pressed(*this,
                                                            [field, delta, low, high, show](Game& g) {
                                                              int32_t value =
                                                                  std::clamp(g.*field + delta, low, high);
                                                              // At either end the clamp returns the old value, for
                                                              // example 30 + 1 becomes 30 again, and the press
                                                              // changes nothing beyond its click sound.
                                                              if (value == g.*field) return;
                                                              // Stored before `show` runs, since `show` reads the
                                                              // choice from the game and not from its argument.
                                                              g.*field = value;
                                                              (*show)(field == &Game::_bet);
                                                            }),
                                                    0),
                                 parent, {x, 0});
    button.SetScale(0.7f);
  };
  step("Prev Button", bet, -100, &Game::_bet, -1, 1, MAX_BET);
  step("Next Button", bet, 100, &Game::_bet, 1, 1, MAX_BET);
  step("Prev Button", cards, -100, &Game::_card, -1, 1, MAX_SPECIAL_CARDS);
  step("Next Button", cards, 100, &Game::_card, 1, 1, MAX_SPECIAL_CARDS);
  (*show)(false);
  // Comes last, when all texts hold their values.
  ShowRoom(*this);
}

// Warns about a low stock before a round. The callback gets true from BUY NOW and false from
// CONTINUE; the caller decides what either means.
void Game::ShowPowerupShortage(std::function<void(bool)> callback) {
  Popup::Look look;
  look.dim = 0.25f;
  look.title_size = 40;
  look.title_color = YELLOW;
  look.plate_size = {500, 60};
  // Opens on the current view, which ShowRoom has set to the room.
  auto popup =
      Popup::Open(*this, currentView.Get(), "PowerupShortage", "POWER-UP SHORTAGE<i>!</i>", {580, 420}, look);
  engine::Node& panel = *popup->Panel();
  Place(CreateSpriteImage("Icon", "icon_powerup", {120, 120}, 0), panel, {0, 50});
  Place(CreateLabel("Text", COMMON_FONT,
                    "You may need more Power Ups! Buy more before rounds, or continue new round?", 27, CREAM,
                    {480, 120}, 4, 0.8f),
        panel, {0, -55});
  // These buttons do not go through Pressed, so each action plays its own sound: the click for
  // buying, the closing sound for going on.
  auto button = [&](const char* name, const char* sprite, float x, const char* text,
                    std::function<void()> action) {
    engine::Node& node =
        Place(CreateSpriteButton(name, sprite, {240, 60}, std::move(action), 1), panel, {x, -150});
    Outline(Label("Text", BUTTON_FONT, text, 32, CREAM, {220, 50}, node, {0, 0}), 0.3f);
  };
  // The back key dismisses the warning: no shop, no round.
  popup->SetBackAction([](Game& g) { g.PlaySound(g.closeSound, 0.3f, 0); });
  button("Buy Button", "bt_green", 130, "BUY NOW", popup->Guard([callback](Game& g) {
    g.PlaySound(g.buttonSound, 1, 0);
    // Tested because calling an empty std::function throws.
    if (callback) callback(true);
  }));
  button("Continue Button", "bt_blue", -130, "CONTINUE",
         popup->Guard(
             [callback](Game& g) {
               g.PlaySound(g.closeSound, 1, 0);
               if (callback) callback(false);
             },
             false));
}

}  // namespace game
