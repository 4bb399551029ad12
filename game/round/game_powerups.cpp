// Game: the player's power-ups in a round. Every tapped daub fills one step of the three-step gauge;
// a full gauge offers one power-up drawn from the player's holdings (or a shop shortcut when they
// hold none); using it daubs free cells or puts an addon on every open card, or marks the round for
// the server's double exp or double payout; then the gauge cools down for 7 s.
//
// The offer and the cool-down routines remember the round serial they were started for, so a
// routine of an earlier round never touches the gauge of the next one.
#include <algorithm>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/card.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "platform/random.h"

namespace game {

namespace {

constexpr const char* POWERUP_NAMES[10] = {"chip_cell",     "coin_cell",    "chest_cell",  "exp_cell",
                                           "single_daub",   "double_daub",  "triple_daub", "double_exp",
                                           "double_payout", "instant_bingo"};

Animating* GaugeFill(engine::Ref<engine::Node>& gauge, engine::Image** image) {
  if (!gauge) return nullptr;
  engine::Node* fill = gauge->Find("Powerup BG");
  if (!fill) return nullptr;
  if (image) *image = fill->GetComponent<engine::Image>();
  return fill->GetComponent<Animating>();
}

void ShowCover(engine::Ref<engine::Node>& gauge, bool shown) {
  if (!gauge) return;
  if (engine::Node* cover = gauge->Find("Powerup BG/Powerup Off")) cover->SetActive(shown);
}

// The addon a power-up kind puts on the cards; None for the other kinds.
Cell::Addon AddonOf(Game::POWERUP powerup) {
  switch (powerup) {
    case Game::POWERUP::CHIP_CELL:
      return Cell::Addon::Chip;
    case Game::POWERUP::COIN_CELL:
      return Cell::Addon::Coin;
    case Game::POWERUP::CHEST_CELL:
      return Cell::Addon::Chest;
    case Game::POWERUP::EXP_CELL:
      return Cell::Addon::Exp;
    case Game::POWERUP::INSTANT_BINGO:
      return Cell::Addon::InstantBingo;
    default:
      return Cell::Addon::None;
  }
}

int32_t FreeDaubsOf(Game::POWERUP powerup) {
  switch (powerup) {
    case Game::POWERUP::SINGLE_DAUB:
      return 1;
    case Game::POWERUP::DOUBLE_DAUB:
      return 2;
    case Game::POWERUP::TRIPLE_DAUB:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

std::string Game::PowerupSpriteName(int32_t powerup) {
  if (powerup < 0 || powerup >= 10) return "";
  return std::string("powerup_") + POWERUP_NAMES[powerup];
}

void Game::FillPowerupGage() {
  if (_powerup_status != 0) return;
  engine::Image* image = nullptr;
  Animating* fill = GaugeFill(powerupGage, &image);
  if (image) image->SetColor(engine::Color::White());
  _powerup_gage = std::min(_powerup_gage + 1, POWERUP_STEPS);
  if (fill) fill->FillTo(0.5f, static_cast<float>(_powerup_gage) / POWERUP_STEPS, 0);
  if (_powerup_gage >= POWERUP_STEPS) GetNode().StartRoutine(EnablePowerup());
}

engine::Routine Game::EnablePowerup() {
  if (_powerup_status > 0) co_return;
  _powerup_status = 1;
  const int32_t round = _roundSerial;
  co_await engine::WaitSeconds{0.5f};
  if (round != _roundSerial || !powerupGage) co_return;
  OfferPowerup();
}

void Game::OfferPowerup() {
  PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/powerup_ready"), 1, 0);
  ShowCover(powerupGage, false);
  if (engine::Node* old = powerupGage->Find("Powerup")) old->Destroy();

  engine::Ref<Game> self(this);
  const int32_t index = _userData ? SelectRandom(_userData->powerups) : -1;
  _powerup_shop_offer = index < 0;
  std::function<void()> action;
  engine::Node* made = nullptr;
  if (index < 0) {
    action = [self] {
      if (!self) return;
      self->PlaySound(self->buttonSound, 1, 0);
      self->ShowShop(self->gameView, 3);
    };
    made = &CreateSpriteButton("Powerup", "bt_shop", {70, 70}, action, 0);
  } else {
    // The button finds itself by name when tapped: a handle captured before it exists would be empty.
    made = &CreateSpriteButton("Powerup", PowerupSpriteName(index), {70, 70}, nullptr, 0);
    engine::Ref<engine::Node> button(*made);
    if (auto* b = made->GetComponent<engine::Button>())
      b->AddOnClick([self, index, button] {
        if (self) self->OnPowerup(static_cast<POWERUP>(index), button);
      });
  }
  Place(*made, *powerupGage, {0, 0});
  made->SetScale(0);
  made->AddComponent<Animating>().Popup(0, 1, 2).PopLoop(2, 1, 1.2f, 0.9f, 1).ShakeLoop(2, 0, 20, -20, 2);
}

void Game::PowerupsBought() {
  // Only the shop shortcut (nothing held) is re-drawn; an offered power-up or a cool-down stays.
  if (!isPlaying || !_powerup_shop_offer || _powerup_status == 0 || !powerupGage) return;
  OfferPowerup();
}

void Game::OnPowerup(POWERUP powerup, engine::Ref<engine::Node> button) {
  if (!isPlaying) return;
  const auto k = static_cast<int32_t>(powerup);
  if (k < 0 || k >= 10 || !_userData || k >= static_cast<int32_t>(_userData->powerups.size())) return;
  PlaySound(powerupSound, 1, 0);
  if (button) button->Destroy();
  _userData->powerups[k] -= 1;
  UpdatePowerupTexts();

  auto& random = platform::TheRandom();
  const int32_t daubs = FreeDaubsOf(powerup);
  const Cell::Addon addon = AddonOf(powerup);
  for (auto& card : _cards) {
    if (!card || card->IsFullBingo()) continue;
    std::vector<int32_t> open = card->UndaubedCells();
    if (daubs > 0) {
      for (int32_t i = 0; i < daubs && !open.empty(); ++i) {
        int32_t at = random.Range(0, static_cast<int32_t>(open.size()) - 1);
        card->DaubFree(open[at] / BOARD_Y, open[at] % BOARD_Y);
        open.erase(open.begin() + at);
      }
      card->CheckCard();
    } else if (addon != Cell::Addon::None && !open.empty()) {
      std::vector<int32_t> empty;
      for (int32_t p : open)
        if (Cell* cell = card->GetCell(p / BOARD_Y, p % BOARD_Y); cell && cell->IsEmpty()) empty.push_back(p);
      const std::vector<int32_t>& taken = empty.empty() ? open : empty;
      int32_t p = taken[random.Range(0, static_cast<int32_t>(taken.size()) - 1)];
      if (Cell* cell = card->GetCell(p / BOARD_Y, p % BOARD_Y)) cell->Add(addon, Statics::GetReward(addon));
    }
  }

  if (boost_board && (powerup == POWERUP::DOUBLE_PAYOUT || powerup == POWERUP::DOUBLE_EXP)) {
    const bool payout = powerup == POWERUP::DOUBLE_PAYOUT;
    engine::Node& badge = CreateSpriteImage(payout ? "Powerup Double Payout" : "Powerup Double Exp",
                                            PowerupSpriteName(k), {0, 0}, 0);
    Place(badge, *boost_board, {payout ? 335.0f : 235.0f, W_HEIGHT / 2 - 60});
  }
  if (Statics::UserRoundData) Statics::UserRoundData->used_powerups[k] += 1;
  _powerup_shop_offer = false;
  GetNode().StartRoutine(CoolingPowerup());
}

engine::Routine Game::CoolingPowerup() {
  const int32_t round = _roundSerial;
  engine::Image* image = nullptr;
  if (Animating* fill = GaugeFill(powerupGage, &image)) fill->FillTo(POWERUP_COOLTIME, 0, 0);
  if (image) image->SetColor({1, 0.75f, 0, 1});
  ShowCover(powerupGage, true);
  co_await engine::WaitSeconds{POWERUP_COOLTIME};
  if (round != _roundSerial) co_return;
  _powerup_gage = 0;
  _powerup_status = 0;
}

void Game::UpdatePowerupTexts() {
  if (!_userData) return;
  const int64_t total = _userData->CountPowerups();
  std::erase_if(texts_powerup_count, [](const engine::Ref<Number>& n) { return !n; });
  for (auto& number : texts_powerup_count) number->SetNumber(total, 0);
  std::erase_if(texts_powerups, [](const TaggedText& t) { return !t.obj; });
  for (auto& text : texts_powerups)
    if (text.tag >= 0 && text.tag < static_cast<int32_t>(_userData->powerups.size()))
      text.obj->SetText(std::to_string(_userData->powerups[text.tag]));
}

}  // namespace game
