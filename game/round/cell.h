// Cell: one cell button of a player's card. It carries the stamp style of its room, its addons
// (icons with their kinds and reward amounts), whether it is daubed and whether it belongs to a
// claimed pattern. The cell's node (a child of the card) owns the stamp, the icons and the floating
// reward labels; the Card drives the cell, the cell adds its daub's earnings to the round's record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ref.h"

namespace engine {
class Image;
class Node;
class Text;
}  // namespace engine

namespace game {

class Cell : public engine::Component {
 public:
  enum class Addon : int32_t {
    None = 0,
    Coin = 1,
    Chip = 2,
    Exp = 3,
    Chest = 4,
    Key = 5,
    Piece = 6,
    Collection = 7,
    InstantBingo = 8,
  };
  // "coin" for Coin ...: icons are "icon_" + this name ("icon_collection_" + style for Collection).
  static std::string AddonName(Addon addon);

  // `theme` is the stamp style ("normal", or a special room's theme_name).
  void Init(const std::string& theme, int32_t x, int32_t y, engine::Ref<engine::Text> numberText);
  // Daubs the cell (a free daub from a power-up or a tap); false when it was daubed already.
  bool Mark(bool free, bool bingo);
  // Puts an addon on the cell (None does nothing); a cell may hold several.
  bool Add(Addon addon, int32_t reward);
  // For None: whether the cell holds any addon; otherwise whether it holds one of that kind.
  bool HasAddon(Addon addon) const;
  bool IsEmpty() const { return !isMarked && _addons.empty(); }
  // On a daubed cell: it belongs to a claimed pattern and turns into the bingo stamp after `delay`.
  bool Bingo(float delay);

  void Update(float dt) override;
  const char* TypeName() const override { return "Cell"; }

  int32_t X() const { return _x; }
  int32_t Y() const { return _y; }
  const std::string& Theme() const { return _theme; }
  const std::vector<Addon>& Addons() const { return _addons; }
  const std::vector<int32_t>& Rewards() const { return _rewards; }
  engine::Image* StampImage() const { return _stampImage.Get(); }
  engine::Text* NumberText() const { return _numberText.Get(); }

  bool isMarked = false;
  bool isBingo = false;

 private:
  void ShowAddonReward(size_t k, bool free, bool firstOfKind);
  engine::Node& FloatingLabel(const std::string& text, engine::Vec2 size, engine::Vec2 position);
  void AddEarnings(bool free) const;

  std::string _theme;
  int32_t _x = 0, _y = 0;
  float _bingoTimer = -1;
  engine::Ref<engine::Image> _stampImage;
  engine::Ref<engine::Text> _numberText;
  std::vector<engine::Ref<engine::Node>> _addonObjects;
  std::vector<Addon> _addons;
  std::vector<int32_t> _rewards;
};

}  // namespace game
