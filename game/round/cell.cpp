/*
 * Runs one cell of a card: it collects addons, takes one daub and later changes its stamp for a
 * claimed bingo. Add fills three parallel lists (icon, kind, reward); Mark stamps the cell, plays
 * the addon rewards, books the earnings in Statics::UserRoundData and sets isMarked. Bingo works
 * only after that and starts a timer, which Update counts down to swap the stamp. Init must come
 * first, since sprite names are built from its theme.
 */
#include "game/round/cell.h"

#include <algorithm>

#include "engine/audio/audio_device.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "game/core/game.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"

namespace game {

namespace {

constexpr float UNDAUBED_ADDON_ALPHA = 0.3f;

// The icons and labels sit on the cell button; they must not take its taps.
engine::Image& Attached(engine::Node& node, engine::Node& parent) {
  node.SetParent(&parent, engine::Placement::KeepLocal);
  auto* image = node.GetComponent<engine::Image>();
  image->SetRaycastTarget(false);
  return *image;
}

}  // namespace

// Add builds the icon sprite names from these, Collection excepted, so changing a name changes the
// sprite that is looked up.
std::string Cell::AddonName(Addon addon) {
  switch (addon) {
    case Addon::None:
      return "none";
    case Addon::Coin:
      return "coin";
    case Addon::Chip:
      return "chip";
    case Addon::Exp:
      return "exp";
    case Addon::Chest:
      return "chest";
    case Addon::Key:
      return "key";
    case Addon::Piece:
      return "piece";
    case Addon::Collection:
      return "collection";
    case Addon::InstantBingo:
      return "instantbingo";
  }
  return "none";
}

void Cell::Init(const std::string& theme, int32_t x, int32_t y, engine::Ref<engine::Text> numberText) {
  _theme = theme;
  _x = x;
  _y = y;
  _numberText = std::move(numberText);
}

// Daubs the cell once; a second call returns false and earns nothing. `bingo` only keeps the cell
// from being raised above its siblings.
bool Cell::Mark(bool free, bool bingo) {
  if (isMarked) return false;
  engine::Node& node = GetNode();

  engine::Node& stamp = Game::CreateSpriteImage(free ? "Free Stamp" : "Stamp",
                                                (free ? "stamp_free_" : "stamp_") + _theme, {0, 0}, 0);
  _stampImage = engine::Ref<engine::Image>(Attached(stamp, node));
  if (_numberText) {
    // A tapped normal stamp keeps its number, in white and raised above the stamp just added;
    // other stamps hide it.
    if (!free && _theme == "normal") {
      _numberText->SetColor(engine::Color::White());
      _numberText->GetNode().SetAsLastSibling();
    } else {
      _numberText->SetAlpha(0);
    }
  }

  // One reward label per kind: a second addon of a kind the cell already holds earns nothing.
  std::vector<Addon> shown;
  for (size_t k = 0; k < _addons.size(); ++k) {
    bool firstOfKind = std::find(shown.begin(), shown.end(), _addons[k]) == shown.end();
    shown.push_back(_addons[k]);
    ShowAddonReward(k, free, firstOfKind);
  }
  // A tapped daub earns one experience point on its own; an Exp addon's label already counts it.
  if (!free && !HasAddon(Addon::Exp)) {
    engine::Node& label = FloatingLabel("+1 XP", {120, 80}, {0, 30});
    label.GetComponent<engine::Text>()->SetOutline({engine::Color::Black(), {1, -1}});
    label.AddComponent<Animating>().Popup(0, 1, 1.2f).MoveBy(1, {0, 20}, 0).FadeOut(0.1f, "Text", 0.9f);
    label.Destroy(2);
  }

  if (!bingo) node.SetAsLastSibling();
  AddEarnings(free);
  isMarked = true;
  return true;
}

// Each addon starts 0.5 seconds after the one before: for k = 1 the icon pops at 0.7 and is
// destroyed at 2.5. A repeated kind gets an empty label, yet still the sound and the AddCollection
// call.
void Cell::ShowAddonReward(size_t k, bool free, bool firstOfKind) {
  float d = 0.5f * static_cast<float>(k);
  if (engine::Node* icon = _addonObjects[k].Get()) {
    icon->GetComponent<Animating>()
        ->Popup(d + 0.2f, 1.2f, 2)
        .FadeTo(0.1f, 1, "Image", d)
        .ScaleTo(0.1f, 0, d + 1);
    icon->Destroy(d + 2);
  }

  int32_t r = _rewards[k];
  std::string text;
  engine::Color outline = engine::Color::Black();
  if (firstOfKind) {
    switch (_addons[k]) {
      case Addon::Coin:
        text = "+" + std::to_string(r) + " Coins";
        outline = {0.3f, 0.3f, 0};
        break;
      case Addon::Exp:
        // The tap's own point is folded in: a reward of 2 shows +3 when tapped and +2 on a free
        // daub.
        text = "+" + std::to_string(free ? r : r + 1) + " XP";
        outline = {0, 1, 0};
        break;
      case Addon::Chip:
        text = "+" + std::to_string(r) + " Chips";
        outline = {1, 0, 0};
        break;
      default:
        break;
    }
  }
  engine::Node& label = FloatingLabel(text, {200, 80}, {0, 10});
  label.GetComponent<engine::Text>()->SetOutline({outline, {1, -1}});
  label.AddComponent<Animating>()
      .Popup(d + 0.2f, 1, 1.2f)
      .MoveBy(1, {0, 20}, d + 0.2f)
      .FadeOut(0.1f, "Text", d + 1.1f);
  label.Destroy(d + 2);

  if (Game::TheGame) {
    Game::TheGame->PlaySound(engine::AudioDevice::Current().LoadClip("Sounds/item"), 1, 0);
    Game::TheGame->AddCollection(d + 1);
  }
}

engine::Node& Cell::FloatingLabel(const std::string& text, engine::Vec2 size, engine::Vec2 position) {
  engine::Node& label = Game::CreateLabel(Game::NUMBER_FONT, text, 25, engine::Color::White(), size, 4, 1);
  label.SetParent(&GetNode(), engine::Placement::KeepLocal);
  label.SetLocalPosition(position);
  label.SetScale(0);  // until its pop starts
  return label;
}

// Adds the configured amount once per kind held, not the reward shown on the label. Without a
// configuration the default values apply, and a tap still earns its own point.
void Cell::AddEarnings(bool free) const {
  auto& round = Statics::UserRoundData;
  if (!round) return;
  protocol::RoundConfigData config = Statics::RoundConfigData.value_or(protocol::RoundConfigData{});
  if (HasAddon(Addon::Chip)) round->earned_chip += config.chip_cell;
  if (HasAddon(Addon::Coin)) round->earned_coin += config.coin_cell;
  if (HasAddon(Addon::Exp)) round->earned_exp += config.exp_cell;
  if (HasAddon(Addon::Chest)) round->earned_chest += config.chest_cell;
  if (HasAddon(Addon::Key)) round->earned_key += config.key_cell;
  if (HasAddon(Addon::Piece)) round->earned_piece += config.piece_cell;
  if (!free) round->earned_exp += 1;
}

bool Cell::Add(Addon addon, int32_t reward) {
  if (addon == Addon::None) return true;
  std::string sprite = addon == Addon::Collection ? "icon_collection_" + _theme : "icon_" + AddonName(addon);
  engine::Vec2 size = GetNode().GetSize();
  // A 78 x 73 cell gets an icon of 69 x 69.
  float side = std::min(size.x, size.y) - 4;
  engine::Node& icon = Game::CreateSpriteImage("Collection", sprite, {side, side},
                                               engine::Color(1, 1, 1, UNDAUBED_ADDON_ALPHA), 0);
  Attached(icon, GetNode());
  icon.SetScale(2);
  icon.AddComponent<Animating>().ScaleTo(0.5f, 1, 0);
  // The three lists share one index, which ShowAddonReward relies on, so they must grow together.
  _addonObjects.emplace_back(icon);
  _addons.push_back(addon);
  _rewards.push_back(reward);
  // The new icon was added above the number; this puts the number back on top.
  if (_numberText) _numberText->GetNode().SetAsLastSibling();
  return true;
}

bool Cell::HasAddon(Addon addon) const {
  // None asks whether the cell holds any addon at all.
  if (addon == Addon::None) return !_addons.empty();
  return std::find(_addons.begin(), _addons.end(), addon) != _addons.end();
}

// isBingo is set at once, while the sprite changes only when the delay has run out in Update.
bool Cell::Bingo(float delay) {
  if (!isMarked) return false;
  _bingoTimer = delay;
  isBingo = true;
  return true;
}

// The timer fires at exactly 0 and is negative when idle. The clamp makes that comparison exact:
// 0.1 with steps of 0.04 goes to 0.06, 0.02 and 0, then the timer is set to -1, so the swap
// happens once.
void Cell::Update(float dt) {
  if (_bingoTimer > 0) _bingoTimer = std::max(0.0f, _bingoTimer - dt);
  if (_bingoTimer != 0) return;
  _bingoTimer = -1;
  std::string sprite = "stamp_bingo_" + _theme;
  if (_stampImage) {
    _stampImage->SetSprite(Game::GetSprite(sprite));
    _stampImage->SetNativeSize();
  } else {
    engine::Node& stamp = Game::CreateSpriteImage("Stamp", sprite, {0, 0}, 0);
    _stampImage = engine::Ref<engine::Image>(Attached(stamp, GetNode()));
  }
  if (_numberText) _numberText->SetAlpha(0);
}

}  // namespace game
