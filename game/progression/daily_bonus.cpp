// Game: the daily bonus popup and its collection, the free chips of a shop video, and the chips that
// fly to the top bar when either is credited.
#include <chrono>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "game/ui/timer.h"
#include "game/ui/value_format.h"
#include "platform/clock.h"
#include "protocol/requests.h"

namespace game {

namespace {

// A collected bonus sends up five chips whatever the amount credited; CollectFreeChip instead
// passes its own chip count to FlyChips.
constexpr int32_t BONUS_CHIPS_FLYING = 5;
const engine::Color BOX_TITLE{1, 0.92f, 0.55f, 1};

engine::Node& Label(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Vec2 at) {
  engine::Node& label = Place(Game::CreateLabel(font, text, size, color, box, 4, 1), parent, at);
  return label;
}

// A chip icon with an amount beside it, centred on `at`.
void ChipAmount(engine::Node& parent, int32_t amount, int32_t size, engine::Color color, engine::Vec2 at) {
  // Both parts are placed relative to the centre: with at.x = 80 the icon goes to 40 and the
  // number to 100.
  Place(Game::CreateSpriteImage("Icon", "icon_chip", {36, 36}, 0), parent, {at.x - 40, at.y});
  Label(parent, Game::NUMBER_FONT, FormatThousands(amount), size, color, {90, 40}, {at.x + 20, at.y});
}

// Everything inside is placed relative to the box, so moving the box by its centre keeps icon,
// title and amount together.
void AmountBox(engine::Node& panel, const std::string& icon, const std::string& title, int32_t amount,
               engine::Vec2 at) {
  engine::Node& box = Place(Game::CreateSpriteImage("Box", "popup_box", {200, 240}, 1), panel, at);
  Place(Game::CreateSpriteImage("Icon", icon, {100, 100}, 0), box, {0, 45});
  Label(box, Game::BUTTON_FONT, title, 24, BOX_TITLE, {190, 30}, {0, -30});
  ChipAmount(box, amount, 30, engine::Color::White(), {0, -80});
}

// The top bar's chip icon, where credited chips land; none when the lobby has no top bar.
engine::Node* TopBarChipIcon(Game& game) {
  // The first chip counter is taken as the top bar's, and its icon is looked up by name under the
  // same parent as the number.
  if (game.texts_chip.empty() || !game.texts_chip[0]) return nullptr;
  engine::Node* box = game.texts_chip[0]->GetNode().GetParent();
  return box ? box->Find("Icon") : nullptr;
}

}  // namespace

// Works out the four figures of the popup for display; CollectDailyBonus sends none of them, so
// the credited sum is the server's decision.
DailyBonusAmounts DailyBonusAmounts::Of(int32_t level,
                                        const std::vector<protocol::PuzzleRewardData>& rewards) {
  DailyBonusAmounts amounts;
  // Integer division raises the base in steps of ten levels: levels 1 to 9 give 12, level 10 gives
  // 16 and level 25 gives 2 * 4 + 12 = 20.
  amounts.base = (level / 10) * 4 + 12;
  for (const auto& reward : rewards)
    if (reward.reward_type.value_or("") == "dailychip") amounts.bonus += reward.reward_quantity;
  amounts.total = amounts.base + amounts.bonus;
  // The video adds a fifth, rounded down: a total of 28 becomes 28 + 5 = 33, and 12 becomes 14.
  amounts.video = amounts.total + amounts.total / 5;
  return amounts;
}

// A positive delay builds nothing yet: it queues a second call with delay 0, which does the
// building. That call passes the same guard, so a bonus collected during the wait, or a view that
// has gone, opens no popup.
void Game::ShowDailyBonus(engine::Ref<engine::Node> view, float delay) {
  if (!isDailyBonus || !view) return;
  if (delay > 0) {
    // The popup scales in once the lobby has been seen for a moment.
    _jobs.emplace_back(
        delay,
        [self = engine::Ref<Game>(this), view] {
          if (self && view) self->ShowDailyBonus(view, 0);
        },
        *view);
    return;
  }
  // An earlier popup is replaced, so that popupDailyBonus refers to the one popup that
  // ResetDailyBonus has to close.
  if (popupDailyBonus) popupDailyBonus->Destroy();
  // Without user data the level counts as 1, which shows a base of 12.
  auto amounts = DailyBonusAmounts::Of(_userData ? _userData->level : 1, _puzzleRewardData);

  Popup::Look look;
  look.dim = 0.5f;
  look.plate_size = {400, 70};
  auto popup = Popup::Open(*this, view.Get(), "Daily Bonus", "DAILY BONUS", {760, 500}, look);
  popupDailyBonus = engine::Ref<engine::Node>(popup->Root());
  engine::Node& panel = *popup->Panel();
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({0, 215});

  AmountBox(panel, "icon_dailychip", "BASE CHIPS", amounts.base, {-150, 45});
  Label(panel, BINGO_FONT, "+", 80, engine::Color::White(), {80, 90}, {0, 45});
  AmountBox(panel, "icon_piece1", "PUZZLE BONUS", amounts.bonus, {150, 45});

  // Pressing the button leaves the popup open. It closes in ResetDailyBonus once the server has
  // accepted, so a refusal can still be shown over it.
  engine::Node& collect = Place(CreateSpriteButton(
                                    "Collect Button", "bt_green", {280, 70},
                                    [self = engine::Ref<Game>(this)] {
                                      if (!self) return;
                                      self->PlaySound(self->buttonSound, 1, 0);
                                      self->CollectDailyBonus(0);
                                    },
                                    1),
                                panel, {-190, -150});
  Label(collect, BUTTON_FONT, "COLLECT", 28, engine::Color::White(), {140, 40}, {-60, 0});
  ChipAmount(collect, amounts.total, 28, engine::Color::White(), {80, 0});

  Label(panel, BUTTON_FONT, "OR", 26, engine::Color::White(), {50, 40}, {-15, -150});

  // Created without a click handler, because the handler needs the video component, which can be
  // added only once the button exists.
  engine::Node& ad =
      Place(CreateSpriteButton("Rewarded Ad Button", "bt_green", {320, 70}, nullptr, 1), panel, {175, -150});
  Place(CreateSpriteImage("Video", "video", {50, 40}, 0), ad, {-130, 0});
  Label(ad, BUTTON_FONT, "<size=20>WATCH AD &</size>\nCOLLECT", 26, engine::Color::White(), {130, 60},
        {-40, 0});
  ChipAmount(ad, amounts.video, 28, engine::Color::White(), {100, 0});
  auto& video = ad.AddComponent<RewardedAdsScript>();
  // Loading starts as the popup opens, to give the video time to arrive before the player presses;
  // a press that comes too early gets the "Not Ready" alert.
  video.LoadAd();
  ad.GetComponent<engine::Button>()->AddOnClick(
      [self = engine::Ref<Game>(this), video = engine::Ref(&video), view] {
        if (!self || !video) return;
        self->PlaySound(self->buttonSound, 1, 0);
        if (!video->IsLoaded()) {
          self->ShowAlert(view, "Not Ready", "Ad is not ready yet. Please try a little later.", "OK", nullptr,
                          false, false);
          return;
        }
        // The request goes out from the video's own callback, and a video that was not earned
        // sends nothing and leaves the popup as it was.
        video->ShowAd([self](bool earned) {
          if (self && earned) self->CollectDailyBonus(1);
        });
      });

  Label(panel, COMMON_FONT, "Collect Again in 23 Hours", 22, engine::Color::White(), {500, 30}, {0, -215});
}

// Sends the user and whether a video was watched: 1 means yes, any other value no. The answer is
// handled in ResetDailyBonus.
void Game::CollectDailyBonus(int32_t adWatched) {
  if (!_userData) return;
  SendRequest(protocol::requests::CollectDailyBonus(_userData->user_id, adWatched == 1),
              [self = engine::Ref<Game>(this)](int32_t result, const std::string& message) {
                if (self) self->ResetDailyBonus(result, message);
              });
}

void Game::ResetDailyBonus(int32_t result, const std::string& message) {
  // Comes before the result is looked at, so the loading view ends for a refusal as well.
  EndLoading();
  // A refused collection credited nothing: the popup stays, the countdown and the reminder keep the
  // server's time.
  if (result <= 0) {
    if (!message.empty() && popupDailyBonus)
      ShowAlert(popupDailyBonus, "DAILY BONUS", message, "OK", nullptr, false, false);
    return;
  }
  PlaySound(chipDropSound, 1, 0);
  // The chips start from the bonus button's gauge; if there is no button or gauge, they start from
  // the centre of the screen.
  engine::Ref<engine::Node> from;
  if (bonusButton) from = engine::Ref<engine::Node>(bonusButton->Find("Gage"));
  if (popupDailyBonus) popupDailyBonus->Destroy();
  popupDailyBonus = {};

  // The next bonus is due when the server says (the request layer took it from this answer).
  if (SecurityPlayerPrefs::IsInstalled())
    SecurityPlayerPrefs::SetString(prefs_keys::HOURLY, FormatDateTime(dailyBonus_time));
  // The total is the one the server's answer left in the user data, not the old total plus the
  // popup's amount.
  const int64_t chips = _userData ? _userData->chip : 0;
  for (size_t i = 0; i < texts_chip.size(); ++i) {
    if (!texts_chip[i]) continue;
    if (i == 0) {
      texts_chip[i]->Popup(1, 1.5f);
      // The first chip needs one second to reach the top bar, so this counter waits 1.2 seconds
      // before it takes the new total. The other counters change at once.
      texts_chip[i]->SetNumber(chips, 1.2f);
    } else {
      texts_chip[i]->SetNumber(chips, 0);
    }
  }
  engine::Vec2 start = from ? from->GetWorldPosition() : Popup::Centre(*this);
  FlyChips(start, BONUS_CHIPS_FLYING);

  // From here on ShowDailyBonus returns at its first check.
  isDailyBonus = false;
  if (bonusButton)
    if (auto* timer = bonusButton->GetComponent<Timer>()) timer->ResetTimer(dailyBonus_time);
  // The cast drops the fraction of a second, so the reminder may come up to a second before the
  // bonus is due: 82,768.7 seconds become 82,768.
  auto left =
      std::chrono::duration_cast<std::chrono::seconds>(dailyBonus_time - platform::TheClock().NowUtc());
  SendNotification(1, left.count(), "⭐Daily Bonus is ready!!", "▶️Come back to Corvella⭐!");
}

// The request carries the amount, but the counters show the total from the user data after the
// answer. On a refusal just the loading view ends; no counter moves and no chip flies.
void Game::CollectFreeChip(int32_t chips) {
  if (!_userData) return;
  SendRequest(protocol::requests::CollectFreeChip(_userData->user_id, chips),
              [self = engine::Ref<Game>(this), chips](int32_t result, const std::string&) {
                if (!self) return;
                self->EndLoading();
                if (result <= 0) return;
                self->PlaySound(self->chipDropSound, 1, 0);
                const int64_t total = self->_userData ? self->_userData->chip : 0;
                for (size_t i = 0; i < self->texts_chip.size(); ++i) {
                  if (!self->texts_chip[i]) continue;
                  self->texts_chip[i]->SetNumber(total, 0);
                  if (i == 0) self->texts_chip[i]->Popup(1, 1.5f);
                }
                self->FlyChips(Popup::Centre(*self) + engine::Vec2{340, -145}, chips);
              });
}

// Chip i leaves 0.2 * i seconds after the call, flies for one second, then fades and grows for a
// quarter of a second while the credit sound plays. With five chips the last leaves at 0.8, lands
// at 1.8 and is destroyed at 2.8 seconds. Without a top bar icon nothing happens.
void Game::FlyChips(engine::Vec2 from, int32_t count) {
  engine::Node* target = TopBarChipIcon(*this);
  // The climb stops at the current view, or at the topmost node if the view is not among the
  // ancestors. The chips hang there rather than inside the top bar's own box.
  engine::Node* layer = target ? target->GetParent() : nullptr;
  while (layer && layer->GetParent() && layer != currentView.Get()) layer = layer->GetParent();
  if (!target || !layer) return;
  const engine::Vec2 to = target->GetWorldPosition();
  for (int32_t i = 0; i < count; ++i) {
    const float start = 0.2f * static_cast<float>(i);
    engine::Node& chip = CreateSpriteImage("Flying Chip", "icon_chip", {50, 50}, 0);
    chip.SetParent(layer, engine::Placement::KeepLocal);
    // The chip is put on the target for a moment to read that point in the layer's local
    // coordinates, which the move needs; then it goes back to its start.
    chip.SetWorldPosition(to);
    const engine::Vec2 end = chip.GetLocalPosition();
    chip.SetWorldPosition(from);
    auto& tweens = GetScene().Tweens();
    tweens.Move(chip, end, 1).SetDelay(start).SetLink(chip);
    tweens.Fade(chip, 0, 0.25f).SetDelay(start + 1).SetLink(chip);
    tweens.Scale(chip, 1.5f, 0.25f).SetDelay(start + 1).SetLink(chip);
    GetNode().StartRoutine(PlaySoundDelayed(creditSound, 1, start + 1));
    chip.Destroy(start + 2);
  }
}

}  // namespace game
