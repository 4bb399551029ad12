// Game: sending gifts to friends and opening the gifts waiting. A send the server refuses changes
// nothing on screen (it refuses the whole list when one friend cannot take a gift); a successful
// one takes the friend list of the answer. Opening counts only with a positive result, and shows
// only the gift reward of that answer.
#include <algorithm>
#include <chrono>

#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/widgets/toggle.h"
#include "game/core/game.h"
#include "game/ui/animating.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/timer.h"
#include "platform/clock.h"
#include "protocol/requests.h"

namespace game {

namespace {

const engine::Color CREAM(1, 1, 0.749f, 1);
const engine::Color YELLOW(1, 0.922f, 0.016f, 1);
const engine::Color DARK_GREY(0.251f, 0.251f, 0.251f, 1);

// Finds the toggle of one friend's entry. Null means the index is out of range, the node has gone
// or it carries no toggle, so callers test the result. friend_object has to run parallel to
// _friendData, as the same index is used for both.
engine::Toggle* ToggleOf(const Game::GiftSelection& selection, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(selection.friend_object.size())) return nullptr;
  engine::Node* node = selection.friend_object[index].Get();
  return node ? node->GetComponent<engine::Toggle>() : nullptr;
}

// The start of the next UTC day.
platform::UtcTime NextUtcMidnight(platform::UtcTime now) {
  using namespace std::chrono;
  // floor<days> cuts off the time of day: Tuesday 17:20 gives Wednesday 00:00. Exactly midnight
  // gives the following midnight, so the result lies after now.
  return floor<days>(now) + days(1);
}

}  // namespace

// Keeps friend_list free of duplicates: switching on an index already listed, or off one that is
// not, changes nothing. New indexes go to the end, so the list keeps the order of selection.
void Game::AddFriend(GiftSelection& selection, int32_t friend_index, bool is_on) {
  auto& list = selection.friend_list;
  if (!is_on) {
    std::erase(list, friend_index);
  } else if (std::find(list.begin(), list.end(), friend_index) == list.end()) {
    list.push_back(friend_index);
  }
}

// Translates the selected indexes into ids, because the server knows friends by id. Indexes
// outside _friendData are skipped, and SendGift sends nothing if no id remains.
void Game::SendRequest(const std::shared_ptr<GiftSelection>& selection) {
  if (!selection || selection->friend_list.empty()) return;
  std::vector<std::string> tos;
  for (int32_t index : selection->friend_list)
    if (index >= 0 && index < static_cast<int32_t>(_friendData.size()))
      tos.push_back(_friendData[index].id.value_or(""));
  SendGift(tos, selection);
}

void Game::SendGift(const std::vector<std::string>& tos, const std::shared_ptr<GiftSelection>& selection) {
  if (tos.empty() || !_userData) return;
  engine::Ref<Game> self(this);
  // Held weakly, so a request in flight does not keep the selection alive after its owner has let
  // it go.
  std::weak_ptr<GiftSelection> weak = selection;
  // The request layer stores the answer's friend list before this runs.
  SendRequest(protocol::requests::SendGift(_userData->facebook_id.value_or(""), tos),
              [self, weak, tos](int32_t result, const std::string&) {
                if (!self) return;
                // Comes before the result test, so a refusal ends the loading state too.
                self->EndLoading();
                if (result <= 0) return;
                if (auto selection = weak.lock()) self->UpdateFriendList(tos, selection);
                self->PlaySound(self->giftSound, 1, 0);
              });
}

// Marks the friends in tos as sent to and locks their entries. It matches by id and not by the
// indexes picked earlier, since the answer may have replaced _friendData and changed its order.
void Game::UpdateFriendList(const std::vector<std::string>& tos,
                            const std::shared_ptr<GiftSelection>& selection) {
  if (!selection) return;
  for (size_t i = 0; i < _friendData.size(); ++i) {
    auto& a_friend = _friendData[i];
    if (std::find(tos.begin(), tos.end(), a_friend.id.value_or("")) == tos.end()) continue;
    // Raises 0 to 1 but keeps a higher count: 3 stays 3.
    a_friend.sent_today = std::max(a_friend.sent_today, 1);
    const auto index = static_cast<int32_t>(i);
    engine::Toggle* toggle = ToggleOf(*selection, index);
    if (!toggle) continue;
    toggle->SetIsOn(false);  // deselects through the toggle's listener
    toggle->SetInteractable(false);
    // The cover is placed on the toggle's node, so an entry with more than two children is taken
    // to have one already and gets no second.
    if (toggle->GetNode().ChildCount() <= 2) AddGiftCoolDown(selection, index);
  }
}

// Covers the entry with a half-transparent image and a countdown. When the time is up, the timer's
// handler makes the friend selectable again.
void Game::AddGiftCoolDown(const std::shared_ptr<GiftSelection>& selection, int32_t friend_index) {
  engine::Toggle* toggle = ToggleOf(*selection, friend_index);
  if (!toggle) return;
  engine::Node& cover =
      Place(CreateSpriteImage("Profile BG", "profile_bg", {90, 90}, engine::Color(1, 1, 1, 0.5f), 0),
            toggle->GetNode(), {0, 0});
  engine::Node& label =
      Place(CreateLabel("Time", COMMON_FONT, "00:00:00", 20, DARK_GREY, {100, 100}, 4, 1), cover, {0, 0});
  label.GetComponent<engine::Text>()->SetOutline({engine::Color::White(), {1, -1}});
  engine::Ref<Game> self(this);
  std::weak_ptr<GiftSelection> weak = selection;
  // Counts to the coming UTC midnight; the 24 hours passed with it are the longest such a wait can
  // be.
  cover.AddComponent<Timer>().SetTimer(
      "GiftCoolDown", NextUtcMidnight(platform::TheClock().NowUtc()), std::chrono::hours(24),
      [self, weak, friend_index](engine::Node& element) {
        auto selection = weak.lock();
        if (!self || !selection) return;
        // The friend list may have become shorter during the wait, so the index is tested again.
        if (friend_index < static_cast<int32_t>(self->_friendData.size()))
          self->_friendData[friend_index].sent_today = 0;
        if (engine::Toggle* toggle = ToggleOf(*selection, friend_index)) {
          toggle->SetInteractable(true);
          // Switching on selects the friend again through the toggle's listener, the reverse of
          // the step in UpdateFriendList.
          toggle->SetIsOn(true);
        }
        element.Destroy();
      },
      engine::Ref<engine::Text>(label.GetComponent<engine::Text>()), engine::Ref<engine::Image>(), "", "");
}

// Asks for the whole inbox in one request. Old gift rewards are removed before sending, because
// ShowGift takes the first reward with the reason "gift" that it finds.
void Game::OpenGift() {
  if (!_userData) return;
  std::vector<int32_t> ids;
  for (const auto& gift : _inboxData) ids.push_back(gift.id);
  // A gift reward left from an earlier answer must not show as this one's.
  std::erase_if(_rewardData, [](const protocol::RewardData& r) { return r.reason.value_or("") == "gift"; });
  engine::Ref<Game> self(this);
  SendRequest(protocol::requests::OpenGift(_userData->facebook_id.value_or(""), ids),
              [self](int32_t result, const std::string& message) {
                if (self) self->ShowGift(result, message);
              });
}

// A positive result shows the reward, 0 raises an alert and goes back to the social view, and a
// negative one just ends the loading state.
void Game::ShowGift(int32_t result, const std::string&) {
  EndLoading();
  if (result <= 0) {
    if (result == 0) {
      ShowAlert(currentView, "Failed to Open Gift<i>!</i>", "Gifts are unavailable now. Please try later.",
                "OK", nullptr, false, false);
      if (popupGifting) popupGifting->Destroy();
      ShowSocial(mainView);
    }
    return;
  }
  auto reward = std::find_if(_rewardData.begin(), _rewardData.end(),
                             [](const protocol::RewardData& r) { return r.reason.value_or("") == "gift"; });
  if (reward == _rewardData.end()) return;
  std::vector<std::pair<std::string, int32_t>> kinds;
  // Kinds with no amount are left out, so m below counts the icons drawn: 10 coins, 0 chips and 2
  // powerups give m = 2.
  if (reward->coin > 0) kinds.emplace_back("coin", reward->coin);
  if (reward->chip > 0) kinds.emplace_back("chip", reward->chip);
  if (reward->powerup > 0) kinds.emplace_back("powerup", reward->powerup);
  // Erased so that the same reward is not shown twice. The iterator is invalid afterwards, which
  // is why the amounts were copied into kinds first.
  _rewardData.erase(reward);
  const float m = static_cast<float>(kinds.size());

  PlaySound(rewardSound, 1, 1);
  engine::Node* parent = currentView ? currentView.Get() : nullptr;
  engine::Node& screen =
      CreateImage("Black Screen", "", {S_WIDTH, S_HEIGHT + 2}, engine::Color(0, 0, 0, 0.5f), 0);
  if (parent) Place(screen, *parent, {0, 0});
  engine::Node& container = Place(CreateView("Reward", 0), screen, W_POSITION);
  container.SetScale(0);
  GetScene().Tweens().Scale(container, 1, 0.4f).SetEase(engine::Ease::OutBack);
  for (size_t i = 0; i < kinds.size(); ++i) {
    const float fi = static_cast<float>(i);
    // Centres the row at 160 per icon: three kinds sit at -160, 0 and 160, two at -80 and 80, one
    // at 0. d runs 1, 1.5, 2 and is shared by ray, icon and sound, which keeps them together.
    const float x = (fi - (m - 1) / 2) * 160, d = 1 + 0.5f * fi;
    engine::Node& ray = Place(CreateSpriteImage("Effect Lay", "effect_ray", {0, 0}, 0), container, {x, 0});
    ray.SetScale(0);
    ray.AddComponent<Animating>().Popup(d, 1, 1.2f).RotateBy(10, 900, 1.5f + 0.5f * fi);
    engine::Node& icon =
        Place(CreateSpriteImage("Icon", "icon_" + kinds[i].first, {120, 120}, 0), container, {x, 0});
    icon.SetScale(0);
    icon.AddComponent<Animating>().Popup(d, 1, 1.2f);
    PlaySound(giftSound, 1, d);
    engine::Node& amount = Place(
        CreateLabel("Amount", NUMBER_FONT, std::to_string(kinds[i].second), 30, YELLOW, {200, 40}, 4, 1),
        icon, {0, -80});
    amount.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 0.5f), {1, -1}});
  }
  engine::Ref<Game> self(this);
  // The handler runs long after this function has returned, so it holds Refs it can test, not the
  // local references.
  engine::Ref<engine::Node> screenRef(screen), containerRef(container);
  engine::Node& button = Place(CreateSpriteButton(
                                   "Continue Button", "bt_green", {250, 60},
                                   [self, screenRef, containerRef] {
                                     // The screen lingers for 0.2 after the first press; the
                                     // IsDestroying test makes a second press in that time do
                                     // nothing.
                                     if (!self || !screenRef || screenRef->IsDestroying()) return;
                                     self->PlaySound(self->buttonSound, 1, 0);
                                     if (containerRef)
                                       self->GetScene().Tweens().Scale(*containerRef, 0, 0.2f);
                                     screenRef->Destroy(0.2f);
                                     if (self->popupGifting) self->popupGifting->Destroy(0.3f);
                                     self->ShowSocial(self->mainView);
                                     if (self->inboxCount)
                                       self->inboxCount->SetText(std::to_string(self->_inboxData.size()));
                                   },
                                   1),
                               container, {0, -180});
  button.SetScale(0);
  // Continues the icons' steps of 0.5: with three icons at 1, 1.5 and 2, the button gets 2.5.
  button.AddComponent<Animating>().Popup(1 + 0.5f * m, 1, 1.2f);
  Place(CreateLabel("Label", BUTTON_FONT, "CONTINUE", 35, CREAM, {250, 60}, 4, 1), button, {0, 0});

  // The inbox the answer carried is kept: gifts that arrived meanwhile stay listed.
  std::erase_if(texts_chip, [](const engine::Ref<Number>& n) { return !n; });
  // Refs whose counters have gone are dropped from both lists first, because the loops below
  // dereference each one untested.
  std::erase_if(texts_coin, [](const engine::Ref<Number>& n) { return !n; });
  if (_userData) {
    // The counters are set to the totals in _userData, not raised by the amounts shown, so they
    // agree with the stored state even if the reward was only part of the change.
    for (auto& n : texts_chip) n->SetNumber(_userData->chip, 1);
    for (auto& n : texts_coin) n->SetNumber(_userData->coin, 1);
  }
  UpdatePowerupTexts();
}

}  // namespace game
