// Game: the daily quests popup, its rows, the claim popup (plain or doubled after a video) and the
// claim's answer.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/scroll_area.h"
#include "game/core/game.h"
#include "game/ui/gage.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "game/ui/timer.h"
#include "game/ui/value_format.h"
#include "protocol/requests.h"

namespace game {

namespace {

// The visible list is 420 high, so four rows of 100 show in full and part of a fifth hints that
// there is more to scroll.
constexpr float ROW_WIDTH = 700, ROW_HEIGHT = 100, LIST_HEIGHT = 420, BELOW_LAST_ROW = 10;
const engine::Color DARK{0.1f, 0.1f, 0.1f, 1};

engine::Node& Label(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Vec2 at, int32_t anchor = 4) {
  return Place(Game::CreateLabel(font, text, size, color, box, anchor, 1), parent, at);
}

// The dim is the same for the quest popups; they differ in the plate behind the title, and the two
// claim popups pass a zero size.
Popup::Look QuestLook(engine::Vec2 plate) {
  Popup::Look look;
  look.dim = 0.5f;
  look.plate_size = plate;
  return look;
}

// std::tolower is undefined for negative values other than EOF, so the characters go through
// unsigned char first.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Builds the sprite name from the quest's type, so "Bingo" gives "icon_bingo". A type without a
// sprite, or no type at all, falls back to "icon_quest" when the lookup fails.
std::string QuestIcon(const protocol::UserQuestData& quest) {
  std::string name = "icon_" + Lower(quest.type.value_or(""));
  return Game::GetSprite(name) ? name : "icon_quest";
}

// rfind with position 0 is a prefix test. "powerup_double_daub" already is a sprite name and stays
// as it is, while "coin" becomes "icon_coin".
std::string RewardIcon(const std::string& reward_type) {
  return reward_type.rfind("powerup_", 0) == 0 ? reward_type : "icon_" + reward_type;
}

// The progress a gauge shows: a quest needing no steps is full.
float QuestFill(const protocol::UserQuestData& quest) {
  // Also keeps the division below from a zero divisor.
  if (quest.step <= 0) return 1;
  // Progress can run past the goal: 3 of 4 gives 0.75, and 7 of 5 is held at 1.
  return std::clamp(static_cast<float>(quest.progress) / static_cast<float>(quest.step), 0.0f, 1.0f);
}

// The icon and amount of a reward record: its first kind with an amount, in the record's order.
std::pair<std::string, int32_t> RewardShown(const protocol::RewardData& reward) {
  // The order decides what is shown when a record holds several kinds. With 50 coins and 1 key the
  // result is "icon_coin" and 50, and the key is left out.
  const std::pair<const char*, int32_t> kinds[] = {
      {"icon_chip", reward.chip},
      {"icon_coin", reward.coin},
      {"icon_key", reward.key},
      {"icon_powerup", reward.powerup},
      {"icon_dailychip", reward.dailychip},
      {"icon_dailycoin", reward.dailycoin},
      {"powerup_signle_daub", reward.powerup_signle_daub},
      {"powerup_double_daub", reward.powerup_double_daub},
      {"powerup_triple_daub", reward.powerup_triple_daub},
      {"powerup_instant_bingo", reward.powerup_instant_bingo},
  };
  for (const auto& [icon, amount] : kinds)
    if (amount > 0) return {icon, amount};
  // A record without a positive amount still yields a sprite name, so the caller can draw its
  // popup, with "+0".
  return {"icon_quest", 0};
}

// Shared by both row shapes. The caller gives the position: 290 on a row in progress, and 175 on a
// finished one, where the button or the "Claimed" box takes the right end.
engine::Node& RewardBox(engine::Node& row, const protocol::UserQuestData& quest, engine::Vec2 at) {
  engine::Node& box = Place(
      Game::CreateSpriteImage("Reward", "reward1_bg", {90, 70}, engine::Color(1, 1, 1, 0.75f), 1), row, at);
  Place(Game::CreateSpriteImage("Icon", RewardIcon(quest.reward_type.value_or("")), {50, 50}, 0), box,
        {0, 8});
  Label(box, Game::NUMBER_FONT, FormatThousands(quest.reward_quantity), 20, engine::Color::White(), {86, 24},
        {0, -24});
  return box;
}

// Wraps a button's action with the click sound. The handler keeps a Ref that is tested at the
// press, and passes the game in as an argument, so actions need not capture a raw pointer that
// could outlive it.
std::function<void()> Pressed(Game& game, std::function<void(Game&)> action) {
  return [self = engine::Ref<Game>(&game), action = std::move(action)] {
    if (!self) return;
    self->PlaySound(self->buttonSound, 1, 0);
    action(*self);
  };
}

}  // namespace

// Asks the server for the quests and then opens the popup from _questData, not from the callback's
// arguments. The list therefore has to be filled by the time the callback runs. Without a user
// nothing is sent.
void Game::CheckQuest(engine::Ref<engine::Node> view) {
  if (!_userData) return;
  SendRequest(protocol::requests::GetQuest(_userData->user_id), [self = engine::Ref<Game>(this), view](
                                                                    int32_t result, const std::string&) {
    if (!self) return;
    self->EndLoading();
    // An accepted answer with an empty list ends in the same alert as a failed one.
    if (result >= 1 && !self->_questData.empty())
      self->ShowQuest(view);
    else
      self->ShowAlert(view, "No Quest", "No quest available now.", "CLOSE", nullptr, false, false);
  });
}

void Game::ShowQuest(engine::Ref<engine::Node> view) {
  // Checked here as well, so the popup can be opened directly without going through CheckQuest
  // first.
  if (_questData.empty()) {
    ShowAlert(view, "No Quest", "No quest available now.", "CLOSE", nullptr, false, false);
    return;
  }
  auto popup = Popup::Open(*this, view.Get(), "Quest", "DAILY QUEST", {760, 530}, QuestLook({360, 70}));
  engine::Node& frame = *popup->Panel();
  // Shifts the title plate to the left, which frees the right side of the top edge for the reset
  // timer placed at 230.
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({-120, 230});
  popup->AddCloseButton();

  engine::Node& timer = Place(GetScene().CreateNode("Timer"), frame, {230, 232});
  Place(CreateSpriteImage("Icon", "icon_timer", {36, 40}, 0), timer, {-95, 0});
  Label(timer, COMMON_FONT, "Resets In", 20, engine::Color::White(), {100, 24}, {-30, 10});
  engine::Node& left = Label(timer, NUMBER_FONT, "-", 22, engine::Color::White(), {140, 28}, {-10, -12});
  // Held as a Ref because the timer's end callback writes to this label and tests first whether it
  // still exists.
  engine::Ref<engine::Text> label(left.GetComponent<engine::Text>());
  timer.AddComponent<Timer>().SetTimer(
      "QuestReset", dailyQuest_time, std::chrono::hours(23),
      [label](engine::Node&) {
        if (label) label->SetText("TIME OUT<i>!</i>");
      },
      label, engine::Ref<engine::Image>(), "", "");

  engine::Node& mask = Place(GetScene().CreateNode("Quest List"), frame, {0, -25});
  mask.SetSizeDelta({ROW_WIDTH, LIST_HEIGHT});
  mask.AddComponent<engine::Mask>();
  engine::Node& panel = GetScene().CreateNode("Panel", &mask);
  panel.SetSizeDelta({ROW_WIDTH, LIST_HEIGHT});
  // Anchor and pivot are both at the top centre of the mask. Rows go down from y = 0 into negative
  // values, and a taller panel grows downwards without moving the first row.
  AnchorPivotPosition(panel, 0.5f, 1, {0, 0});
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetHorizontal(false);
  scroll.SetContent(&panel);
  RefreshQuestList(engine::Ref<engine::Node>(panel), engine::Ref<engine::Node>(mask));
}

void Game::RefreshQuestList(engine::Ref<engine::Node> panel, engine::Ref<engine::Node> mask) {
  if (!panel) return;
  // Goes from the last child to the first, so the remaining indexes stay right even if a destroyed
  // child leaves the list at once.
  for (size_t i = panel->ChildCount(); i > 0; --i) panel->GetChild(i - 1).Destroy();
  float y = 0;
  // `i` is the position in _questData and also counts the quests skipped below. The claim button
  // passes it on, so it must not be replaced by a count of visible rows.
  for (int32_t i = 0; i < static_cast<int32_t>(_questData.size()); ++i) {
    const auto& quest = _questData[static_cast<size_t>(i)];
    // Quests of another term are left out before `y` moves, so they leave no gap in the list.
    if (quest.term != 1) continue;
    // A received quest counts as finished even if its completed field is not set.
    const bool done = quest.completed > 0 || quest.received > 0;
    // `y` is the row's top edge and the position is its centre, so the rows lie at -50, -150, -250
    // and so on.
    engine::Node& row =
        Place(CreateSpriteImage("Item#" + std::to_string(i + 1), done ? "shop_box_light" : "shop_box",
                                {ROW_WIDTH, ROW_HEIGHT}, 1),
              *panel, {0, y - ROW_HEIGHT / 2});
    y -= ROW_HEIGHT;
    Place(CreateSpriteImage("Icon", QuestIcon(quest), {70, 70}, 0), row, {-300, 0});
    engine::Node& title = Label(row, COMMON_FONT, quest.title.value_or(""), 32, engine::Color::White(),
                                {360, 40}, {-70, 20}, 3);
    title.GetComponent<engine::Text>()->SetOutline({engine::Color(0, 0, 0, 1), {1, -1}});
    Label(row, COMMON_FONT, quest.description.value_or(""), 20, DARK, {360, 28}, {-70, -12}, 3);
    // A row takes one of three forms: in progress with a gauge and "progress/step", finished with
    // a Claim button and a dot, or claimed with a gray box. The first form ends the pass here.
    if (!done) {
      engine::Node& gauge = Place(CreateSpriteImage("Gage", "gage1_frame", {172, 17}, 1), row, {-160, -36});
      engine::Node& bar = Place(CreateSpriteImage("Bar", "gage1_bar", {170, 15}, 1), gauge, {0, 0});
      bar.AddComponent<Gage>().Init(170, QuestFill(quest), {1, 0});
      Label(gauge, NUMBER_FONT, std::to_string(quest.progress) + "/" + std::to_string(quest.step), 14,
            engine::Color::White(), {170, 17}, {0, 0});
      RewardBox(row, quest, {290, 0});
      continue;
    }
    RewardBox(row, quest, {175, 0});
    if (quest.received <= 0) {
      // The handler carries the list's panel and mask along the whole claim, so that the answer
      // can rebuild these same rows.
      engine::Node& claim =
          Place(CreateSpriteButton(
                    "Claim Button", "bt_green", {110, 70},
                    Pressed(*this, [panel, mask, i](Game& g) { g.OnClaimQuest(panel, mask, i); }), 1),
                row, {285, 0});
      Label(claim, BUTTON_FONT, "Claim", 26, engine::Color::White(), {100, 40}, {0, 0});
      // Puts the dot just inside the row's upper left corner: -700 / 2 + 8 = -342 across and 100 /
      // 2 - 8 = 42 up.
      Place(CreateSpriteImage("Dot", "dot", {24, 24}, 0), row, {-ROW_WIDTH / 2 + 8, ROW_HEIGHT / 2 - 8});
    } else {
      engine::Node& claimed = Place(CreateSpriteImage("Claimed", "bt_gray", {110, 70}, 1), row, {285, 0});
      Label(claimed, BUTTON_FONT, "Claimed", 24, engine::Color::White(), {100, 40}, {0, 0});
    }
  }
  // The panel is at least as tall as the mask. Six rows give 600 + 10 = 610 and scroll; three give
  // 310 and are raised to 420.
  panel->SetSizeDelta({ROW_WIDTH, std::max(LIST_HEIGHT, -y + BELOW_LAST_ROW)});
  if (mask)
    if (auto* scroll = mask->GetComponent<engine::ScrollArea>()) scroll->SetVerticalNormalizedPosition(1);
}

void Game::OnClaimQuest(engine::Ref<engine::Node> panel, engine::Ref<engine::Node> mask, int32_t index) {
  // The index was fixed when the row was drawn, and _questData may have become shorter since.
  if (index < 0 || index >= static_cast<int32_t>(_questData.size())) return;
  // A copy, so what the popup shows does not depend on the list staying unchanged while it is
  // built.
  const auto quest = _questData[static_cast<size_t>(index)];
  auto popup = Popup::Open(*this, currentView.Get(), "Claim Quest Reward", "Quest Completed!", {500, 360},
                           QuestLook({0, 0}));
  popup->AddCloseButton();
  engine::Node& body = *popup->Panel();
  // Passed along to the answer, which closes this popup. It is a Ref because the player may close
  // the popup before the answer comes.
  engine::Ref<engine::Node> claimBg(popup->Root());
  if (engine::Node* title = popup->Title()) title->SetLocalPosition({0, 135});
  Place(CreateSpriteImage("Icon", RewardIcon(quest.reward_type.value_or("")), {100, 100}, 0), body, {0, 50});
  Label(body, NUMBER_FONT, "+" + std::to_string(quest.reward_quantity), 36, engine::Color::White(), {200, 44},
        {0, -20});

  engine::Node& claim = Place(
      CreateSpriteButton("Claim Button", "bt_green", {200, 90},
                         Pressed(*this, [claimBg, panel, mask, index](
                                            Game& g) { g.ClaimQuestReward(claimBg, panel, mask, index, 1); }),
                         1),
      body, {-110, -110});
  Label(claim, BUTTON_FONT, "Claim", 30, engine::Color::White(), {180, 44}, {0, 0});

  // Created without an action. Its handler is added further down, because it needs the ad
  // component that is attached to this very button.
  engine::Node& twice =
      Place(CreateSpriteButton("Double Claim Button", "bt_purple", {200, 90}, nullptr, 1), body, {110, -110});
  Place(CreateSpriteImage("Video", "video", {44, 36}, 0), twice, {-60, 0});
  Label(twice, BUTTON_FONT, "Claim\nx2", 26, engine::Color::White(), {110, 70}, {20, 0});
  auto& video = twice.AddComponent<RewardedAdsScript>();
  // Loading starts as the popup opens, which gives the video some time before the player presses
  // the button.
  video.LoadAd();
  twice.GetComponent<engine::Button>()->AddOnClick(
      [self = engine::Ref<Game>(this), video = engine::Ref(&video), claimBg, panel, mask, index] {
        if (!self || !video) return;
        self->PlaySound(self->buttonSound, 1, 0);
        // Without a loaded video nothing is claimed; the claim popup stays, and the plain Claim
        // button can still be used.
        if (!video->IsLoaded()) {
          self->ShowAlert(self->currentView, "Not Ready", "Ad is not ready yet. Please try a little later.",
                          "OK", nullptr, false, false);
          return;
        }
        // The doubled claim is sent just when the ad reports the reward as earned. A video that
        // ends without it sends nothing and leaves the popup open.
        video->ShowAd([self, claimBg, panel, mask, index](bool earned) {
          if (self && earned) self->ClaimQuestReward(claimBg, panel, mask, index, 2);
        });
      });
}

void Game::ClaimQuestReward(engine::Ref<engine::Node> claimBg, engine::Ref<engine::Node> panel,
                            engine::Ref<engine::Node> mask, int32_t index, int32_t multiplier) {
  // The index is checked again, since a whole video may have played since the popup opened and the
  // list can have changed meanwhile.
  if (!_userData || index < 0 || index >= static_cast<int32_t>(_questData.size())) return;
  // Marks where this claim's reward records can begin. ResultClaimQuest searches from this
  // position, so a "completequest" record left by an earlier answer is not taken for this one.
  const size_t before = _rewardData.size();
  // The server is told the quest's id, not its index in the local list, together with the
  // multiplier: 1 for a plain claim, 2 after a video.
  SendRequest(
      protocol::requests::ClaimQuestReward(_userData->user_id, _questData[static_cast<size_t>(index)].id,
                                           multiplier),
      [self = engine::Ref<Game>(this), claimBg, panel, mask, before](int32_t result, const std::string&) {
        if (self) self->ResultClaimQuest(result, claimBg, panel, mask, before);
      });
}

void Game::ResultClaimQuest(int32_t result, engine::Ref<engine::Node> claimBg,
                            engine::Ref<engine::Node> panel, engine::Ref<engine::Node> mask,
                            size_t rewardsBefore) {
  EndLoading();
  // The claim popup closes whatever the result. After a refusal the player is back at the list,
  // whose rows are left as they were.
  if (claimBg) claimBg->Destroy();
  if (result <= 0) return;
  // Only a record this answer brought counts; an older one is some earlier answer's.
  auto found = std::find_if(
      _rewardData.begin() + static_cast<std::ptrdiff_t>(std::min(rewardsBefore, _rewardData.size())),
      _rewardData.end(),
      [](const protocol::RewardData& r) { return r.reason.value_or("") == "completequest"; });
  // The start of the search is capped at the list's length: with 3 records before the request and
  // 2 now, it begins at the end and finds nothing. Then there is no amount to show and the method
  // stops.
  if (found == _rewardData.end()) return;
  // Must come before the erase, which invalidates `found`. The icon name and the amount are copies
  // and stay usable.
  const auto [icon, amount] = RewardShown(*found);
  // Taking the record out keeps later searches of the list from meeting it again.
  _rewardData.erase(found);

  PlaySound(rewardSound, 1, 0);
  auto popup =
      Popup::Open(*this, currentView.Get(), "Quest Reward", "Reward Claimed!", {420, 320}, QuestLook({0, 0}));
  popup->AddCloseButton();
  if (engine::Node* title = popup->Title()) title->SetLocalPosition({0, 115});
  Place(CreateSpriteImage("Icon", icon, {100, 100}, 0), *popup->Panel(), {0, 20});
  Label(*popup->Panel(), NUMBER_FONT, "+" + std::to_string(amount), 36, engine::Color::White(), {200, 44},
        {0, -70});

  // Every counter the reward may have touched: chips, coins, keys and the power-ups of each kind.
  if (_userData) {
    // Counters belong to views that may have closed. Dead references are removed first because the
    // loops below use the entries without testing them.
    std::erase_if(texts_chip, [](const engine::Ref<Number>& n) { return !n; });
    for (auto& n : texts_chip) n->SetNumber(_userData->chip, 0);
    std::erase_if(texts_coin, [](const engine::Ref<Number>& n) { return !n; });
    for (auto& n : texts_coin) n->SetNumber(_userData->coin, 0);
    std::erase_if(texts_key, [](const engine::Ref<engine::Text>& t) { return !t; });
    for (auto& t : texts_key) t->SetText(std::to_string(_userData->key));
    UpdatePowerupTexts();
  }
  // Draws the rows anew from _questData as it stands after the answer. If the quest popup is gone,
  // the null panel makes this do nothing.
  RefreshQuestList(panel, mask);
}

}  // namespace game
