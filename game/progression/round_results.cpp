// Game: the results of a round. The results popup counts up what the round earned, adds the bingo
// payouts, opens the earned chests with keys, settles the round with the server and then leads
// through the follow-up popups (puzzle, level-up, new theme, more cards) back to the room.
//
// The server is the authority: the popup shows what the client counted, and once the settlement is
// answered every counter shows the account the server sent. A settlement lost in transport is
// offered again with the identical report (the server answers a resend of the same round again,
// crediting nothing) or left for the room.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/audio/audio_device.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/gage.h"
#include "game/ui/image_animation.h"
#include "game/ui/labeled_image.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/random.h"
#include "protocol/requests.h"

namespace game {

namespace {

const engine::Color TITLE_YELLOW(1, 0.922f, 0.016f);

// Returns null when the themes are not loaded or the index is out of range. The pointer leads into
// the shared list and should not be kept across a wait, since the list can be replaced; OpenChest
// looks it up anew for every chest.
const protocol::ThemeData* CurrentTheme(const Game& game) {
  if (!Statics::ThemeData || game._theme < 0 ||
      game._theme >= static_cast<int32_t>(Statics::ThemeData->size()))
    return nullptr;
  return &(*Statics::ThemeData)[game._theme];
}

engine::Node& Label(engine::Node& parent, const std::string& name, const std::string& font,
                    const std::string& text, int32_t size, engine::Color color, engine::Vec2 box,
                    engine::Vec2 at) {
  return Place(Game::CreateLabel(name, font, text, size, color, box, 4, 1), parent, at);
}

// A counter of the winnings box: a Number on its label, starting at 0.
engine::Ref<Number> Counter(engine::Node& parent, engine::Vec2 at) {
  // The caller passes the icon as the parent. OpenChest relies on that: it takes the counter's
  // parent as the place its items fly to.
  engine::Node& label =
      Label(parent, "Count", Game::NUMBER_FONT, "0", 35, engine::Color::White(), {120, 45}, at);
  label.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.6f), {1, -1}});
  auto& number = label.AddComponent<Number>();
  number.SetNumber(0, 0);
  return engine::Ref<Number>(number);
}

// A green or blue button of the popup with its label, growing in after `delay`.
engine::Node& PopupButton(engine::Node& parent, const std::string& name, const std::string& sprite,
                          engine::Vec2 size, engine::Vec2 at, const std::string& text,
                          std::function<void()> action, float delay) {
  engine::Node& button =
      Place(Game::CreateSpriteButton(name, sprite, size, std::move(action), 1), parent, at);
  Label(button, "Text", Game::BUTTON_FONT, text, 35, engine::Color::White(), size, {0, 2})
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
  // Starts at scale 0, so the button cannot be seen until its delay has passed.
  button.SetScale(0);
  button.AddComponent<Animating>().ScaleTo(0.5f, 1, delay);
  return button;
}

// Switches the direct children that have a Button and passes over the others. A null row is
// accepted because callers hold it by a Ref that may have expired.
void SetInteractable(engine::Node* buttons, bool on) {
  if (!buttons) return;
  for (size_t i = 0; i < buttons->ChildCount(); ++i)
    if (auto* button = buttons->GetChild(i).GetComponent<engine::Button>()) button->SetInteractable(on);
}

int32_t CollectedCells(const protocol::ThemeData& theme) {
  return static_cast<int32_t>(
      std::count_if(theme.puzzle.begin(), theme.puzzle.end(), [](int32_t c) { return c > 0; }));
}

}  // namespace

// --- The popup ---

void Game::ShowResults() {
  // Builds the popup in one go and leaves its timing to delays: the cards at 0.5, the bingos at
  // 2.5, then the chest and the buttons. The round data is changed on the way, as bingo payouts
  // are added to it, and SendResults later reports those same figures.
  auto round = Statics::UserRoundData;
  const protocol::ThemeData* theme = CurrentTheme(*this);
  if (!round || !theme || !gameView) {
    GoBackToTheme();  // nothing to show or settle: never leave the player on the round screen
    return;
  }
  PlaySound(clapSound, 1, 0);
  // A shop left open from the round is closed before the results appear, with the top bar's view
  // reset first.
  if (popupShop) {
    SetTopBarView(nullptr, true);
    popupShop->Destroy();
    popupShop.Reset();
  }
  // Clears what the round left in the view but keeps its first two children. Going backwards keeps
  // the indexes right while children are removed.
  for (size_t i = gameView->ChildCount(); i > 2; --i) gameView->GetChild(i - 1).Destroy();
  // A report kept from an earlier round would otherwise be sent again in place of this one,
  // because SendResults builds a report just when none is stored.
  _settling = false;
  _settlement.reset();

  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = TITLE_YELLOW;
  look.plate_size = {600, 60};
  auto popup = Popup::Open(*this, gameView.Get(), "Results", "GAME OVER<i>!</i>", {700, 570}, look);
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({0, 225});
  engine::Node& panel = *popup->Panel();
  engine::Node& root = *popup->Root();

  // The winnings: experience, coins, chips, keys and the room's collectible.
  engine::Node& box = Place(CreateSpriteImage("Winnings", "popup_box", {600, 130}, 1), panel, {0, 100});
  Label(box, "Title", COMMON_FONT, "WINNINGS", 28, engine::Color::White(), {300, 40}, {0, 80});
  // The order fixes the meaning of the counter indexes used below: 0 experience, 1 coins, 2 chips,
  // 3 keys and, in normal and special rooms, 4 for the collectible.
  std::vector<std::string> icons = {"icon_exp", "icon_coin", "icon_chip", "icon_key"};
  if (theme->type == static_cast<int32_t>(MODE::Normal)) icons.push_back("icon_piece1");
  if (theme->type == static_cast<int32_t>(MODE::Special))
    icons.push_back("icon_collection_" + theme->theme_name.value_or(""));
  std::vector<engine::Ref<Number>> counters;
  for (size_t k = 0; k < icons.size(); ++k) {
    // Spaces the icons 120 apart from the left: -240, -120, 0, 120 and, with a fifth, 240.
    const float x = -240.0f + 120.0f * static_cast<float>(k);
    engine::Node& icon = Place(CreateSpriteImage("Icon", icons[k], {60, 60}, 0), box, {x, 10});
    counters.push_back(Counter(icon, {0, -50}));
  }
  // Kept as members so that UpdateResults can correct the figures once the server has answered.
  result_exp = counters[0], result_coin = counters[1], result_chip = counters[2], result_key = counters[3];
  // A room without a collectible has four counters. The key counter then stands in, so the index
  // stays within the list.
  result_piece = counters.size() > 4 ? counters[4] : counters[3];

  // The row of result boxes, centred: cards, bingos, chests and a slot for each doubling used.
  const bool bingo = !round->bingo_rank.empty();
  const bool chest = round->earned_chest > 0;
  // Counts the places needed so that the row can be centred. A round with a bingo and a chest but
  // no doubling has 1 + 1 + 1 = 3.
  const int32_t slots =
      1 + (bingo ? 1 : 0) + (chest ? 1 : 0) +
      (bingo && round->used_powerups[static_cast<size_t>(POWERUP::DOUBLE_PAYOUT)] > 0 ? 1 : 0) +
      (round->used_powerups[static_cast<size_t>(POWERUP::DOUBLE_EXP)] > 0 ? 1 : 0);
  // Places are 170 apart around the centre. With 3 slots, index 0 gives 85 * (1 - 3) = -170, index
  // 1 gives 0 and index 2 gives 170.
  auto slot = [slots](int32_t i) { return engine::Vec2(85.0f * static_cast<float>(2 * i + 1 - slots), -75); };
  // Adds a box at the given slot. It stays at scale 0 until `delay`, so the boxes come up one
  // after another although all are created now.
  auto resultBox = [&](const std::string& name, int32_t i, float delay) -> engine::Node& {
    engine::Node& b = Place(CreateSpriteImage(name, "popup_box", {160, 200}, engine::Color(1, 1, 1, 0.5f), 1),
                            panel, slot(i));
    b.SetScale(0);
    b.AddComponent<Animating>().Popup(delay, 1, 1.2f);
    return b;
  };
  engine::Node& cards = resultBox("Cards", 0, 0.5f);
  engine::Node& card =
      Place(CreateSpriteImage("Card", "card_" + std::to_string(_card), {120, 120}, 0), cards, {0, 0});
  Label(card, "Count", NUMBER_FONT, std::to_string(_card), 45, engine::Color::White(), {120, 60}, {0, 0})
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color(0.2f, 0.1f, 0.3f, 1), {1, -1}});

  // Each step of the count names the counters it moves; they may be gone by then.
  auto countTo = [counters](std::shared_ptr<UserRoundData> at, bool only_coin_chip) {
    return [counters, at, only_coin_chip] {
      auto set = [](const engine::Ref<Number>& n, int64_t v) {
        if (n) n->SetNumberWithAnimation(v, 0);
      };
      set(counters[1], at->earned_coin);
      set(counters[2], at->earned_chip);
      // The bingo step changes coins and chips alone, so the other counters are not set a second
      // time.
      if (only_coin_chip) return;
      set(counters[0], at->earned_exp);
      set(counters[3], at->earned_key);
      if (counters.size() > 4) set(counters[4], at->earned_piece);
    };
  };
  // Works on a copy of the round. The payouts are added to `round` a few lines on, before this job
  // runs; with the live data the first count would already include them and the bingo step would
  // have nothing to add.
  _jobs.emplace_back(0.5f, countTo(std::make_shared<UserRoundData>(*round), false), root);

  if (bingo) {
    engine::Node& bingos = resultBox("Bingo", 1, 2.5f);
    engine::Node& mark = Place(CreateSpriteImage("Bingo", "bingo", {120, 120}, 0), bingos, {0, 10});
    Label(mark, "Count", NUMBER_FONT, std::to_string(round->bingo_rank.size()), 45, engine::Color::White(),
          {120, 60}, {0, -40})
        .GetComponent<engine::Text>()
        ->SetOutline({engine::Color(0.2f, 0.1f, 0.3f, 1), {1, -1}});
    const auto [coins, chips] = BingoPayout(round->bingo_rank, theme->payout_coin, theme->payout_chip);
    // The payouts go into the shared round data, so the later copy, the chest rewards and the
    // settlement report all build on them.
    round->earned_coin += coins;
    round->earned_chip += chips;
    _jobs.emplace_back(2.5f, countTo(std::make_shared<UserRoundData>(*round), true), root);
  }

  // The number of boxes placed so far. It serves both as the chest's slot index and as the base
  // for the delays.
  const int32_t shown = bingo ? 2 : 1;
  engine::Node& buttons = Place(GetScene().CreateNode("Buttons"), panel, {0, -225});
  engine::Ref<engine::Node> buttonsRef(buttons);
  // The buttons are disabled before the request goes out, so a second press cannot settle the
  // round twice.
  auto settle = [this, buttonsRef] {
    PlaySound(buttonSound, 1, 0);
    SetInteractable(buttonsRef.Get(), false);
    SendResults();
  };
  // Without chests a single CONTINUE ends the popup. Its delay is 2 * 1 - 1 = 1 after the cards
  // alone, or 2 * 2 - 1 = 3 with a bingo box, half a second after that box.
  if (!chest) {
    PopupButton(buttons, "Continue Button", "bt_green", {300, 70}, {0, 0}, "CONTINUE", settle,
                2.0f * static_cast<float>(shown) - 1);
    return;
  }
  // The chest and its two buttons share this delay: 2.5 when just the cards come before it, 4.5
  // when there is a bingo box too.
  const float at = 2.0f * static_cast<float>(shown) + 0.5f;
  engine::Node& chests = resultBox("Chest", shown, at);
  engine::Node& image = Place(CreateSpriteImage("Chest", "chest_closed", {120, 120}, 0), chests, {0, 0});
  engine::Node& badge = Place(CreateSpriteImage("Badge", "bg_number", {0, 0}, 0), image, {0, -40});
  badge.SetScale(0.65f);
  engine::Node& left = Label(badge, "Count", NUMBER_FONT, std::to_string(round->earned_chest), 40,
                             engine::Color::White(), {80, 60}, {0, 0});
  auto& labeled =
      image.AddComponent<LabeledImage>().Init(engine::Ref<engine::Text>(*left.GetComponent<engine::Text>()));
  engine::Ref<LabeledImage> chestRef(labeled);

  engine::Node& open = PopupButton(
      buttons, "Open Chest Button", "bt_green", {380, 70}, {100, 0}, "OPEN CHEST",
      [this, buttonsRef, chestRef, counters] {
        PlaySound(buttonSound, 1, 0);
        auto data = Statics::UserRoundData;
        // Everything is looked up again at the press, since the round, the user or the popup's
        // nodes may have gone since the button was made.
        if (!data || !_userData || !chestRef || !buttonsRef) return;
        // All earned chests are opened together, one key for each. With 2 keys and 3 chests none
        // is opened and the shop comes up; the buttons stay active, so the player can buy keys and
        // press again.
        if (_userData->key < data->earned_chest) {
          ShowShop(gameView, 4);  // the keys tab; the popup stays as it is
          return;
        }
        // Disables SKIP as well, so the round cannot be settled while chests are still adding to
        // it.
        SetInteractable(buttonsRef.Get(), false);
        if (auto* picture = chestRef->Image()) picture->SetSprite(GetSprite("chest_open"));
        // The rays shine from behind the chest, in its box.
        engine::Node& chestNode = chestRef->GetNode();
        engine::Node* box = chestNode.GetParent();
        engine::Node& light = Place(CreateSpriteImage("Light", "", {0, 0}, 0), box ? *box : chestNode,
                                    chestNode.GetLocalPosition() + engine::Vec2(0, 45));
        auto& rays = light.AddComponent<ImageAnimation>();
        rays.SetSprite("Images/light", true);
        rays.Play(2, true);
        light.SetSiblingIndex(0);
        // The routine runs on the game's node, not on the popup, so it is not bound to the popup's
        // life. OpenChest therefore tests its references and the round after its waits.
        GetNode().StartRoutine(OpenChest(chestRef, buttonsRef, counters[0], counters[1], counters[2],
                                         counters[3], counters.size() > 4 ? counters[4] : counters[3]));
      },
      at);
  engine::Node& plate = Place(CreateSpriteImage("Cost", "bg_card", {110, 44}, 1), open, {120, 0});
  Place(CreateSpriteImage("Key", "icon_key", {36, 36}, 0), plate, {-28, 0});
  Label(plate, "Count", NUMBER_FONT, "-" + std::to_string(round->earned_chest), 26, engine::Color::White(),
        {60, 40}, {15, 0});
  // Skipping settles at once. No key is spent, and the report then shows fewer chests opened than
  // earned.
  PopupButton(buttons, "Skip Button", "bt_blue", {180, 70}, {-200, 0}, "SKIP", settle, at);
}

// Sums the payout over the player's bingos, where rank 0 is the best. Coins depend on the rank and
// chips are a flat amount for each bingo. Ranks {0, 2, 7} with 15 coins and 2 chips give 75 + 22 +
// 15 = 112 coins and 6 chips.
std::pair<int64_t, int64_t> Game::BingoPayout(const std::vector<int32_t>& ranks, int32_t payout_coin,
                                              int32_t payout_chip) {
  int64_t coins = 0, chips = 0;
  // Widened to 64 bits before multiplying, so five times a large payout cannot overflow a 32-bit
  // value.
  const int64_t c = payout_coin;
  for (int32_t r : ranks) {
    // Rank 0 pays five times the base, rank 1 three times, rank 2 one and a half times and later
    // ranks the base itself. The half is rounded down: 3 * 15 / 2 = 22.
    coins += r == 0 ? 5 * c : r == 1 ? 3 * c : r == 2 ? (3 * c) / 2 : c;
    chips += payout_chip;
  }
  return {coins, chips};
}

// --- Chests ---

engine::Routine Game::OpenChest(engine::Ref<LabeledImage> chest, engine::Ref<engine::Node> buttons,
                                engine::Ref<Number> text_exp, engine::Ref<Number> text_coin,
                                engine::Ref<Number> text_chip, engine::Ref<Number> text_key,
                                engine::Ref<Number> text_piece) {
  // This copy of the shared pointer keeps the round data alive across the waits. Comparing it with
  // Statics::UserRoundData later shows whether another round has replaced it.
  auto round = Statics::UserRoundData;
  if (!round || !_userData) co_return;
  // The keys for all chests are taken at once, before the first one opens. Keys found inside go to
  // round->earned_key and do not change this balance.
  _userData->key -= round->earned_chest;  // one key a chest; the settlement reports the opened ones
  for (auto& keys : texts_key)
    if (keys) keys->SetText(std::to_string(_userData->key));
  PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/chest_open"), 1, 0);
  co_await engine::WaitSeconds{1};
  // A copy with default values when no configuration is loaded. Being a copy, it stays the same
  // through all the waits of the loop.
  const auto config = Statics::RoundConfigData.value_or(protocol::RoundConfigData{});
  auto& random = platform::TheRandom();
  // Tested again after each wait: the loop ends when the popup has closed, when another round has
  // begun, or when every earned chest is open.
  while (chest && round == Statics::UserRoundData && round->opened_chest < round->earned_chest) {
    const protocol::ThemeData* theme = CurrentTheme(*this);
    // The draw picks the kind of reward by its range: below 208 experience, below 416 coins, below
    // 624 chips, below 832 keys, and from 832 up puzzle pieces. A draw of 500 gives chips.
    int32_t b = random.Range(0, 999);
    // Pieces for a full last tier are worth nothing: draw again until something else comes out.
    for (int32_t guard = 0; b >= 832 && theme && guard < 1000; ++guard) {
      // Tiers count from 1, so the last one equals the number of entries in _puzzleData.
      const bool last_tier = theme->tier == static_cast<int32_t>(_puzzleData.size());
      // Pieces already placed, pieces held and pieces won this round all count. On 25 cells, 20
      // placed, 3 held and 2 won make 25, so one more piece would have no cell left.
      const bool full = CollectedCells(*theme) + theme->piece + round->earned_piece >=
                        static_cast<int32_t>(theme->puzzle.size());
      // Pieces are fine on any earlier tier or while cells remain, so the draw stands. The guard
      // bounds the redraws at 1000, so an unlucky or scripted generator cannot hang the game.
      if (!last_tier || !full) break;
      b = random.Range(0, 999);
    }
    std::string icon;
    engine::Ref<Number> counter;
    int64_t total = 0;
    if (b < 208) {
      round->earned_exp += config.chest_exp;
      icon = "icon_exp", counter = text_exp, total = round->earned_exp;
    } else if (b < 416) {
      // The two limits are put in order first, so a configuration with them swapped still gives a
      // usable range.
      const int32_t low = std::min(config.chest_coin_min, config.chest_coin_max);
      const int32_t high = std::max(config.chest_coin_min, config.chest_coin_max);
      round->earned_coin += random.Range(low, high);
      icon = "icon_coin", counter = text_coin, total = round->earned_coin;
    } else if (b < 624) {
      round->earned_chip += config.chest_chip;
      icon = "icon_chip", counter = text_chip, total = round->earned_chip;
    } else if (b < 832) {
      round->earned_key += config.chest_key;
      icon = "icon_key", counter = text_key, total = round->earned_key;
    } else {
      round->earned_piece += config.chest_piece;
      icon = "icon_piece1", counter = text_piece, total = round->earned_piece;
    }
    // The counter gets the round's running total, not the amount from this chest. The reward is in
    // the round data already, so it counts even if the counter has gone.
    if (counter) counter->SetNumberWithAnimation(total, 1);
    engine::Node& item = Place(CreateSpriteImage("Item", icon, {60, 60}, 0), chest->GetNode(), {0, 20});
    auto& motion = item.AddComponent<Animating>();
    motion.Popup(0, 1, 1.2f);
    if (counter) {
      // Onto the counter's icon (the counter's parent), in the chest's coordinates.
      engine::Node* target = counter->GetNode().GetParent();
      if (target) motion.MoveTo(0.5f, item.GetParent()->WorldToLocal(target->GetWorldPosition()), 1);
    }
    motion.FadeOut(0.5f, "Image", 1.5f).ScaleTo(0.5f, 1.5f, 1.5f);
    // The item lives longer than the wait of 2 at the end of the pass, so it can still exist while
    // the next chest opens.
    item.Destroy(4);
    // Raised after the reward has been added. This count ends the loop, gives the number left on
    // the badge and goes into the settlement report.
    ++round->opened_chest;
    if (auto* badge = chest->Label())
      badge->SetText(std::to_string(round->earned_chest - round->opened_chest));
    PlaySound(bellSound, 1, 0);
    co_await engine::WaitSeconds{2};
  }
  // If the popup has closed or another round has started, its buttons must be left alone.
  if (!buttons || round != Statics::UserRoundData) co_return;
  // One CONTINUE in the place of the two buttons.
  engine::Node& row = *buttons;
  // Testing before the decrement lets the unsigned index reach 0 without wrapping, and an empty
  // row is simply skipped.
  for (size_t i = row.ChildCount(); i-- > 0;) row.GetChild(i).Destroy();
  engine::Node& next = PopupButton(
      row, "Continue Button", "bt_green", {300, 70}, {0, 0}, "CONTINUE",
      [this, buttons] {
        PlaySound(buttonSound, 1, 0);
        SetInteractable(buttons.Get(), false);
        SendResults();
      },
      0);
  // PopupButton leaves the button at scale 0; this one replaces buttons the player was just
  // looking at, so it is set to full size before its own motion is added.
  next.SetScale(1);
  next.AddComponent<Animating>().Popup(0, 1, 1.2f);
}

// --- Settlement ---

void Game::SendResults() {
  // Sends the round's report, or goes straight to the follow-up popups when there is no round or
  // it is already settled. CONTINUE, SKIP and the RETRY of a failed settlement all end up here.
  auto round = Statics::UserRoundData;
  if (!round || round->claimed) {
    CheckMoreResultPopups();
    return;
  }
  const protocol::ThemeData* theme = CurrentTheme(*this);
  if (!_userData || !theme) return;
  if (!_settlement) {
    // Built once: a retry after a lost answer resends exactly this report.
    protocol::requests::EndRoundReport r;
    r.user_id = _userData->user_id;
    r.theme_id = theme->theme_id;
    r.card = _card;
    r.bingo = static_cast<int32_t>(round->bingo_rank.size());
    // By now these totals include the bingo payouts and whatever the opened chests gave.
    r.earned_chip = round->earned_chip;
    r.earned_coin = round->earned_coin;
    r.earned_exp = round->earned_exp;
    r.earned_key = round->earned_key;
    r.earned_piece = round->earned_piece;
    r.earned_chest = round->earned_chest;
    r.opened_chest = round->opened_chest;
    r.used_chip = round->used_chip;
    r.used_powerups = round->used_powerups;
    r.play_count = _userData->play_count;
    _settlement = std::make_shared<const protocol::requests::EndRoundReport>(r);
    // The level and balances before the settlement are stored along with the report, not at every
    // attempt. After a retry, UpdateResults still measures what was credited from the same
    // starting point.
    _levelBeforeSettlement = _userData->level;
    _chipBeforeSettlement = _userData->chip;
    _coinBeforeSettlement = _userData->coin;
  }
  // Raised before the call, so that whatever ends the request can lower it again afterwards.
  _settling = true;
  // A false return means the request was not sent. The callback cannot be counted on then, so the
  // failure is handled here.
  if (!SendRequest(protocol::requests::EndRound(*_settlement),
                   [this](int32_t result, const std::string& message) { UpdateResults(result, message); })) {
    _settling = false;
    SettlementFailed();
  }
}

// Offers to send again or to leave. _settlement is kept, so RETRY goes through SendResults with
// the stored report and does not build another.
void Game::SettlementFailed() {
  _settling = false;
  ShowConfirm(currentView, "Connection Error", "Your results could not be sent.", "RETRY", "BACK",
              [this](bool retry) {
                if (retry) {
                  SendResults();
                  return;
                }
                // Leaving goes through the job queue, so the view is not taken down from within
                // the confirm popup's own callback.
                _jobs.emplace_back(0, [this] { GoBackToTheme(); });
              });
}

void Game::UpdateResults(int32_t result, const std::string& message) {
  (void)message;
  _settling = false;
  EndLoading();
  auto round = Statics::UserRoundData;
  if (result > 0 && round) {
    // Marks the round as settled, so another call to SendResults moves on to the follow-up popups
    // and sends nothing.
    round->claimed = true;
    RefreshDisplays();  // (the request layer has re-evaluated the lobby's locks with the account)
    // What the server credited can be more than was counted (doubled payouts, a special room's bet
    // rates): the popup's counters then end on the credited figure, never on a smaller one.
    if (_userData && _settlement) {
      // Level-up rewards are in the new balance too but were not won in the round, so they are
      // summed here and taken off below.
      int64_t level_chip = 0, level_coin = 0;
      for (const auto& reward : _rewardData)
        if (reward.reason.value_or("") == "levelup") level_chip += reward.chip, level_coin += reward.coin;
      const protocol::ThemeData* theme = CurrentTheme(*this);
      // A special room charges its lowest bet (1 a card) at the start and the rest at the settlement.
      const int64_t stake_due = theme && theme->type == static_cast<int32_t>(MODE::Special)
                                    ? _settlement->used_chip - _settlement->card
                                    : 0;
      // What the round itself earned. With 100 chips before, 122 now, no level-up, and 2 cards
      // that used 10 chips in a special room, 8 were charged at the settlement: 122 - 100 - 0 + 8
      // = 30. A counter ending at 25 is then raised to 30.
      const int64_t chips = _userData->chip - _chipBeforeSettlement - level_chip + stake_due;
      const int64_t coins = _userData->coin - _coinBeforeSettlement - level_coin;
      if (result_chip && chips > result_chip->Target()) result_chip->SetNumber(chips, 0);
      if (result_coin && coins > result_coin->Target()) result_coin->SetNumber(coins, 0);
    }
  }
  // Reached after a refusal as well, so the player is led on from the popup even when nothing was
  // credited.
  CheckMoreResultPopups();
}

// Writes the account and the themes' progress to all registered labels and gauges. The lists are
// cleared of vanished elements first, which is what lets the loops after that use their entries
// without a test.
void Game::RefreshDisplays() {
  if (!_userData) return;
  const auto& u = *_userData;
  auto live = [](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return !e; }), list.end());
  };
  live(texts_chip), live(texts_coin), live(texts_key), live(texts_level), live(gages_level),
      live(texts_powerup_count);
  for (auto& n : texts_chip) n->SetNumber(u.chip, 0);
  for (auto& n : texts_coin) n->SetNumber(u.coin, 0);
  for (auto& t : texts_key) t->SetText(std::to_string(u.key));
  for (size_t i = texts_powerup_count.size(); i-- > 0;)
    texts_powerup_count[i]->SetNumber(u.CountPowerups(), 0);
  // Tagged entries are cleared by their `obj`. The tag is an index: the kind of power-up in
  // texts_powerups, the theme in the other lists.
  auto tagged = [](std::vector<TaggedText>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const TaggedText& e) { return !e.obj; }),
               list.end());
  };
  tagged(texts_powerups), tagged(texts_tier), tagged(texts_piece), tagged(texts_puzzle_sum),
      tagged(texts_puzzle_cap);
  for (auto& e : texts_powerups) {
    // A tag outside the held power-ups is skipped and its label keeps its text.
    if (e.tag < 0 || e.tag >= static_cast<int32_t>(u.powerups.size())) continue;
    const int32_t held = u.powerups[static_cast<size_t>(e.tag)];
    auto* number = e.obj->GetNode().GetComponent<Number>();
    // A label with a Number is set just when the amount differs, so one that is already right is
    // not disturbed. A label without a Number gets plain text.
    if (number && number->Current() != held)
      number->SetNumber(held, 0);
    else if (!number)
      e.obj->SetText(std::to_string(held));
  }
  // Returns null for an index outside the loaded themes, and the loops below then leave that label
  // as it is.
  auto theme = [](int32_t index) -> const protocol::ThemeData* {
    if (!Statics::ThemeData || index < 0 || index >= static_cast<int32_t>(Statics::ThemeData->size()))
      return nullptr;
    return &(*Statics::ThemeData)[index];
  };
  for (auto& e : texts_tier)
    if (const auto* t = theme(e.tag)) e.obj->SetText(std::to_string(t->tier));
  for (auto& e : texts_piece)
    if (const auto* t = theme(e.tag)) e.obj->SetText(std::to_string(t->piece));
  for (auto& e : texts_puzzle_sum)
    if (const auto* t = theme(e.tag)) e.obj->SetText(std::to_string(CollectedCells(*t)));
  for (auto& e : texts_puzzle_cap)
    if (const auto* t = theme(e.tag)) e.obj->SetText("/" + std::to_string(t->puzzle.size()));
  // The gauge shows the way through the current level: with limits 100 and 300, an experience of
  // 150 gives 50 / 200 = 0.25. A span of zero or less shows an empty gauge and avoids the
  // division.
  const int64_t span = u.exp_max - u.exp_min;
  const float rate = span > 0 ? static_cast<float>(u.exp - u.exp_min) / static_cast<float>(span) : 0.0f;
  for (auto& g : gages_level) g->SetFillRate(rate);
  for (auto& t : texts_level) t->SetText(std::to_string(u.level));
}

// --- After the settlement ---

void Game::CheckMoreResultPopups() {
  // Picks the next step after the settlement and is called again when the puzzle popup closes.
  // Each call takes the first that applies: the puzzle, the level-up, or the way back to the room.
  auto round = Statics::UserRoundData;
  const protocol::ThemeData* theme = CurrentTheme(*this);
  // The puzzle popup returns while pieces wait to be placed and a cell can take them; one closed
  // without placing any does not hold the player either.
  if (round && theme && round->earned_piece > 0 && theme->piece > 0 && CanPlacePieces(_theme) &&
      theme->piece != _puzzleShownPieces) {
    // Remembers the count before opening the popup. If it closes with the same number still held,
    // the check above fails and the sequence moves on. If 3 pieces became 1 and a cell is free,
    // the popup opens once more.
    _puzzleShownPieces = theme->piece;
    ShowPuzzle(gameView, _theme, [this] { CheckMoreResultPopups(); });
    return;
  }
  for (const auto& reward : _rewardData)
    if (reward.reason.value_or("") == "levelup") {
      ShowLevelUp();
      return;
    }
  // Cleared once nothing is left to show, so that the same number of pieces after the next round
  // opens the puzzle again.
  _puzzleShownPieces = -1;
  // The return to the room is delayed by 1 and tied to the game view. If that view is already
  // gone, nothing is scheduled.
  if (gameView)
    _jobs.emplace_back(
        1, [this] { GoBackToTheme(); }, *gameView);
}

// Finds the first kind with an amount, like RewardShown in quests.cpp, but in another order: here
// the daily chips and coins come before keys and power-ups. For 1 key and 2 daily chips this gives
// "icon_dailychip" and 2, where RewardShown gives "icon_key" and 1.
std::pair<std::string, int32_t> Game::GetRewardImageQuantity(const protocol::RewardData& reward) {
  const std::pair<const char*, int32_t> order[] = {
      {"icon_chip", reward.chip},
      {"icon_coin", reward.coin},
      {"icon_dailychip", reward.dailychip},
      {"icon_dailycoin", reward.dailycoin},
      {"icon_key", reward.key},
      {"icon_powerup", reward.powerup},
      {"powerup_signle_daub", reward.powerup_signle_daub},
      {"powerup_double_daub", reward.powerup_double_daub},
      {"powerup_triple_daub", reward.powerup_triple_daub},
      {"powerup_instant_bingo", reward.powerup_instant_bingo},
  };
  for (const auto& [sprite, amount] : order)
    if (amount > 0) return {sprite, amount};
  // An empty name with 0 tells the caller that the record holds nothing to show; RewardShown
  // returns a fallback icon in that case.
  return {"", 0};
}

}  // namespace game
