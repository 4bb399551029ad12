// Game: what a new level brings. After a settlement that raised the level the level-up popup shows
// its reward and leads to the new theme and the card counts the levels passed opened; in a room a
// card count that became available is claimed with "/user/unlockCard" and its reward shown.
//
// A settlement can gain several levels at once: everything opened on the way (above the level
// before the settlement, up to the new one) is announced, not only what the last level opened.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/audio/audio_device.h"
#include "engine/node.h"
#include "engine/particle_emitter.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "protocol/requests.h"

namespace game {

namespace {

// Announces what a gained level brings and lets the player claim a waiting card count. ShowLevelUp
// takes the "levelup" record out of _rewardData, asks FindLevelOpenings what lies between the old
// and the new level, and passes the answer along a chain of popups: level up, new theme, more
// cards. When nothing is left to announce, the chain hands over to CheckMoreResultPopups. The
// claim is a separate path: OnCardUnlock sends the request and ResultUnlockCard takes the
// "unlockcard" record out of the same _rewardData. Popups open under the view that is current at
// that moment.
const engine::Color TITLE_YELLOW(1, 0.922f, 0.016f);

// The placed node is returned so that a caller can go on to its Text component, for example to add
// an outline.
engine::Node& Label(engine::Node& parent, const std::string& text, int32_t size, engine::Vec2 box,
                    engine::Vec2 at, const std::string& font = Game::COMMON_FONT) {
  return Place(Game::CreateLabel(font, text, size, engine::Color::White(), box, 4, 1), parent, at);
}

// The caption is a child of the button, so scaling the returned node, as Delayed does, scales
// both.
engine::Node& Button(engine::Node& parent, const std::string& name, engine::Vec2 size, engine::Vec2 at,
                     const std::string& text, std::function<void()> action) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, "bt_green", size, std::move(action), 1), parent, at);
  Label(button, text, 32, size, {0, 2}, Game::BUTTON_FONT)
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
  return button;
}

// The popups of this file: a half-dark backdrop, the panel and its title on a plate.
std::shared_ptr<Popup> Open(Game& game, const std::string& name, const std::string& title, engine::Vec2 size,
                            float dim) {
  Popup::Look look;
  look.dim = dim;
  look.title_size = 40;
  look.title_color = TITLE_YELLOW;
  // An empty title gets a plate of zero size; the level-up and the claim popups use this.
  look.plate_size = title.empty() ? engine::Vec2{0, 0} : engine::Vec2{420, 60};
  engine::Ref<engine::Node> view = game.currentView;
  return Popup::Open(game, view.Get(), name, title, size, look);
}

// Null when the table is not loaded or the index is negative or past the end. The pointer leads
// into Statics::ThemeData itself, so the popups read it at once and their callbacks capture the
// index instead.
const protocol::ThemeData* ThemeAt(int32_t index) {
  if (!Statics::ThemeData || index < 0 || index >= static_cast<int32_t>(Statics::ThemeData->size()))
    return nullptr;
  return &(*Statics::ThemeData)[index];
}

// Scale 0 hides the node from the first frame; the Animating component then brings it in after the
// delay.
engine::Node& Delayed(engine::Node& node, float delay) {
  node.SetScale(0);
  node.AddComponent<Animating>().Popup(delay, 1, 1.2f);
  return node;
}

}  // namespace

// Looks at the levels above old_level up to and including level. The new theme is the first one
// after the current theme whose open_level falls in that range; the card counts come from the
// first theme of the whole table that has one there. An index of 0 with no cards means nothing was
// found. Going from 1 to 4 with current theme 1, a theme 2 opening at 3 gives newtheme_index 2,
// and card levels 2, 4, 7, 11 in theme 1 give cards 5 and 6.
Game::LevelOpenings Game::FindLevelOpenings(const std::vector<protocol::ThemeData>& themes, int32_t current,
                                            int32_t old_level, int32_t level) {
  LevelOpenings out;
  auto passed = [&](int32_t at) { return at > old_level && at <= level; };
  // The lower bound of 0 keeps a negative current from becoming a huge unsigned index.
  for (size_t i = static_cast<size_t>(std::max(current + 1, 0)); i < themes.size(); ++i)
    if (passed(themes[i].open_level)) {
      out.newtheme_index = static_cast<int32_t>(i);
      break;
    }
  // Stops at the first theme that yielded cards, so counts of different themes are not mixed in
  // one announcement.
  for (size_t i = 0; i < themes.size() && out.cards.empty(); ++i) {
    const auto& levels = themes[i].card_level;
    // Position k stands for k + 5 cards. The limit of four positions keeps the result within 5 to
    // 8, however long the list is.
    for (size_t k = 0; k < levels.size() && k < 4; ++k)
      if (levels[k] > 0 && passed(levels[k])) out.cards.push_back(static_cast<int32_t>(k) + 5);
    if (!out.cards.empty()) out.unlocktheme_index = static_cast<int32_t>(i);
  }
  return out;
}

// Does nothing unless a "levelup" record is waiting and the user data is there. The record is
// removed before the popup is built, so a second call does not show the same reward again.
void Game::ShowLevelUp() {
  auto record = std::find_if(_rewardData.begin(), _rewardData.end(), [](const protocol::RewardData& r) {
    return r.reason.value_or("") == "levelup";
  });
  if (record == _rewardData.end() || !_userData) return;
  // A copy, because erasing the record below invalidates the iterator, while the amounts are still
  // needed for the reward boxes.
  const protocol::RewardData reward = *record;
  _rewardData.erase(record);
  const int32_t level = _userData->level;
  // Announced from the level before the settlement (or the last one announced) up to this one.
  const int32_t from = std::min(_levelBeforeSettlement, level - 1);
  _levelBeforeSettlement = level;
  LevelOpenings opens;
  if (Statics::ThemeData) opens = FindLevelOpenings(*Statics::ThemeData, _theme, from, level);
  // Rebuilds the lobby tiles with the new level, so the theme is no longer drawn as locked when
  // the player gets there. Index 0 means no new theme.
  if (opens.newtheme_index > 0) UpdateThemeList(_theme);

  PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/levelup"), 1, 1);
  auto popup = Open(*this, "LevelUp", "", {600, 400}, 0.75f);
  engine::Node& panel = *popup->Panel();
  // The panel's own picture is made transparent, which leaves the frame, texts and rewards on the
  // dimmed backdrop.
  if (auto* image = panel.GetComponent<engine::Image>()) image->SetColor(engine::Color::Clear());
  engine::Node& lines =
      Place(CreateSpriteImage("Light Lines", "fx_rotate_line", {450, 450}, 0), panel, {0, 165});
  lines.AddComponent<Animating>().RotateLoop(90, 1);
  engine::Node& frame =
      Place(CreateSpriteImage("Level Frame", "frame_level", {150, 165}, 0), panel, {0, 160});
  Label(frame, std::to_string(level), 60, {150, 90}, {0, 0}, NUMBER_FONT);
  // The routine runs on the game's node, not on the popup, so it can outlive the popup and has to
  // check its parent after the wait.
  GetNode().StartRoutine(ShowStarBlink(1.2f, engine::Ref<engine::Node>(panel), {0, 160}));
  Label(panel, "LEVEL UP<i>!</i>", 50, {500, 70}, {0, 45}, BINGO_FONT)
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0.3f, 0.1f, 0.4f, 1), {1, -1}});
  Label(panel, "You've earned Level Up Reward:", 28, {500, 40}, {0, -15});
  const std::pair<const char*, int32_t> rewards[] = {{"icon_chip", reward.chip}, {"icon_coin", reward.coin}};
  // The two boxes appear after 1.5 and 2 seconds, and the collect button follows at 2.5. A box is
  // built for an amount of zero too.
  for (int k = 0; k < 2; ++k) {
    engine::Node& box =
        Delayed(Place(CreateSpriteImage(k == 0 ? "Chip Reward" : "Coin Reward", "reward_bg", {130, 140}, 1),
                      panel, {k == 0 ? -80.0f : 80.0f, -120}),
                1.5f + 0.5f * static_cast<float>(k));
    Place(CreateSpriteImage("Icon", rewards[k].first, {70, 70}, 0), box, {0, 15});
    Label(box, std::to_string(rewards[k].second), 30, {120, 40}, {0, -45}, NUMBER_FONT);
  }
  // The amounts are in the balances already (the settlement's account); COLLECT only moves on.
  Delayed(Button(panel, "Collect Button", {240, 60}, {0, -250}, "COLLECT", popup->Guard([opens](Game& g) {
            g.PlaySound(g.buttonSound, 1, 0);
            if (opens.newtheme_index > 0)
              g.ShowNewTheme(opens.newtheme_index, opens.unlocktheme_index, opens.cards);
            else if (!opens.cards.empty())
              g.ShowUnlockCard(opens.unlocktheme_index, opens.cards);
            else
              g.CheckMoreResultPopups();
          })),
          2.5f);
}

// The parent is taken by value as a Ref, since the coroutine goes on long after the call that
// started it has returned.
engine::Routine Game::ShowStarBlink(float delay, engine::Ref<engine::Node> parent, engine::Vec2 position) {
  co_await engine::WaitSeconds{delay};
  if (!parent) co_return;  // the popup went meanwhile
  // As a child of the panel, the emitter goes away together with the popup.
  engine::Node& node = GetScene().CreateNode("StarRotationParticle", parent.Get());
  node.SetLocalPosition(position);
  engine::ParticleSettings stars;
  stars.sprite = GetSprite("icon_star_0");
  stars.size = {28, 28};
  stars.color = engine::Color(1, 0.92f, 0.3f, 1);
  stars.life_min = 0.8f, stars.life_max = 1.4f;
  stars.speed_min = 120, stars.speed_max = 280;
  stars.drag = 0.6f;
  stars.spin_min = -180, stars.spin_max = 180;
  stars.scale_start = 1, stars.scale_end = 0.2f;
  stars.rate = 10, stars.duration = 1.5f;  // a burst, then a few more while the frame settles
  stars.destroy_when_done = true;
  auto& emitter = node.AddComponent<engine::ParticleEmitter>();
  emitter.Configure(stars);
  // These 24 stars come at once, in addition to the steady rate configured above.
  emitter.Burst(24);
  emitter.Play();
}

// An index without a theme skips the popup but still calls CheckMoreResultPopups, so the chain of
// result popups does not stall.
void Game::ShowNewTheme(int32_t newtheme_index, int32_t unlocktheme_index, std::vector<int32_t> cards) {
  const protocol::ThemeData* theme = ThemeAt(newtheme_index);
  if (!theme) {
    CheckMoreResultPopups();
    return;
  }
  auto popup = Open(*this, "NewTheme", "NEW THEME<i>!</i>", {600, 400}, 0.5f);
  engine::Node& panel = *popup->Panel();
  // Closing carries on with the card counts that were passed along, or with the remaining result
  // popups if there are none.
  popup->AddCloseButton([unlocktheme_index, cards](Game& g) {
    if (!cards.empty())
      g.ShowUnlockCard(unlocktheme_index, cards);
    else
      g.CheckMoreResultPopups();
  });
  Label(panel, "New Theme Opened:", 30, {500, 40}, {0, 90});
  Place(CreateImage("Title", "Images/Themes/title_" + theme->theme_name.value_or(""), {0, 0}, 0), panel,
        {0, 0});
  // Leaves the chain: the lobby opens at the new theme and the card popup is not shown on this
  // path.
  Button(panel, "New Theme Button", {300, 60}, {0, -140}, "CHECK IT NOW",
         popup->Guard(
             [newtheme_index](Game& g) {
               g.PlaySound(g.buttonSound, 1, 0);
               g.GoBackToMain(newtheme_index);
             },
             false));
}

// Needs a known theme and at least one count; otherwise the result popups simply go on.
void Game::ShowUnlockCard(int32_t theme_index, std::vector<int32_t> cards) {
  const protocol::ThemeData* theme = ThemeAt(theme_index);
  if (!theme || cards.empty()) {
    CheckMoreResultPopups();
    return;
  }
  auto popup = Open(*this, "UnlockCard", "MORE CARDS<i>!</i>", {600, 500}, 0.5f);
  engine::Node& panel = *popup->Panel();
  popup->AddCloseButton([](Game& g) { g.CheckMoreResultPopups(); });
  Label(panel, "Now, you can play more cards:", 30, {540, 40}, {0, 140});
  Place(CreateImage("Title", "Images/Themes/title_" + theme->theme_name.value_or(""), {0, 0}, 0), panel,
        {0, 50})
      .SetScale(0.85f);
  const auto n = static_cast<int32_t>(cards.size());
  // Centres the row around x = 0 with 140 between neighbours, which leaves a gap of 20 between
  // cards 120 wide. One card sits at 0, two at -70 and 70, three at -140, 0 and 140.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = cards[static_cast<size_t>(i)];
    engine::Node& card = Place(CreateSpriteImage("Card", "card_" + std::to_string(c), {120, 120}, 0), panel,
                               {static_cast<float>(2 * i - n + 1) * 70, -80});
    Label(card, std::to_string(c), 50, {120, 70}, {0, 0}, NUMBER_FONT)
        .GetComponent<engine::Text>()
        ->SetOutline({engine::Color(0.2f, 0.1f, 0.3f, 1), {1, -1}});
  }
  Button(panel, "Check Button", {300, 60}, {0, -190}, "CHECK IT NOW",
         popup->Guard(
             [theme_index](Game& g) {
               g.PlaySound(g.buttonSound, 1, 0);
               // Counts for the theme being played lead straight back to its room; another theme
               // has to be entered from the lobby.
               if (theme_index == g._theme)
                 g.GoBackToTheme();
               else
                 g.GoBackToMain(theme_index);
             },
             false));
}

// --- Claiming a card count in the room ---

void Game::OnCardUnlock(engine::Ref<engine::Node> unlockObject, engine::Ref<engine::Node> cardObject,
                        int32_t card) {
  // The request carries the theme's id, not its index, so without a table entry or user data
  // nothing is sent.
  const protocol::ThemeData* theme = ThemeAt(_theme);
  if (!_userData || !theme) return;
  SendRequest(protocol::requests::UnlockCard(_userData->user_id, theme->theme_id, card),
              [this, card, unlockObject, cardObject](int32_t result, const std::string&) {
                ResultUnlockCard(result, card, unlockObject, cardObject);
              });
}

void Game::ResultUnlockCard(int32_t result, int32_t card, engine::Ref<engine::Node> unlockObject,
                            engine::Ref<engine::Node> cardObject) {
  // Comes before the result check because the loading has to end for a refused claim as well.
  EndLoading();
  if (result <= 0) return;  // refused: the tap-to-unlock button stays
  // The answer's card records rebuilt the room when it was on screen (the count now a plain card
  // button); the buttons captured at the tap are swapped only when they still stand. The popup
  // goes on whatever view shows now.
  if (unlockObject && cardObject) {
    // Both references must still hold: when the room was rebuilt they are empty, and the new room
    // already shows the plain card button.
    unlockObject->Destroy();
    cardObject->SetActive(true);
  }
  auto record = std::find_if(_rewardData.begin(), _rewardData.end(), [](const protocol::RewardData& r) {
    return r.reason.value_or("") == "unlockcard";
  });
  if (record == _rewardData.end()) return;
  // Icon and amount are read before the record is erased. A record with three keys gives the key
  // icon and 3.
  const auto [icon, amount] = GetRewardImageQuantity(*record);
  _rewardData.erase(record);
  PlaySound(rewardSound, 1, 0);
  // The name differs from the "UnlockCard" popup of the level-up chain by its space, and lookups
  // by name rely on that.
  auto popup = Open(*this, "Unlock Card", "", {500, 320}, 0.5f);
  engine::Node& panel = *popup->Panel();
  Label(panel, "Now, you can play " + std::to_string(card) + " Cards.", 32, {460, 50}, {0, 100});
  // Without an icon the popup still tells which count is open and just leaves out the reward.
  if (!icon.empty()) {
    engine::Node& image = Place(CreateSpriteImage("Reward", icon, {100, 100}, 0), panel, {0, 10});
    Label(image, "+" + std::to_string(amount), 34, {160, 44}, {0, -70}, NUMBER_FONT);
  }
  // The reward is in the account already: COLLECT shows every counter it touched.
  Button(panel, "Collect Button", {240, 60}, {0, -110}, "COLLECT", popup->Guard([](Game& g) {
    g.PlaySound(g.buttonSound, 1, 0);
    g.RefreshDisplays();
  }));
}

}  // namespace game
