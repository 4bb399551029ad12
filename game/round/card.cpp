/*
 * Builds a bingo card out of engine nodes and turns daubs into claimed bingos. Init lays out the
 * header, cells and plate and wires each cell button to OnCellTap; a daub there goes on to
 * CheckBingo, which appends newly complete patterns to _bingos, and CallBingo, which claims them
 * from the front. BingoCalled is both the number of claims and the index of the next code to
 * claim, so codes may only be appended. Power-ups take a second path: DaubFree for each cell, then
 * CheckCard once. Init must run before any of this.
 */
#include "game/round/card.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/round/bingo_code.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/labeled_button.h"
#include "platform/random.h"

namespace game {

namespace {

constexpr engine::Color CELL_TINT{1, 0.95f, 0.75f};
constexpr engine::Color NUMBER_GREY{0.318f, 0.318f, 0.318f};
constexpr engine::GraphicEffect RED_OUTLINE{{1, 0, 0, 1}, {1, -1}};
const char* const LETTERS = "BINGO";

engine::Node& Child(engine::Node& node, engine::Node& parent, engine::Vec2 position) {
  node.SetParent(&parent, engine::Placement::KeepLocal);
  node.SetLocalPosition(position);
  return node;
}

engine::Text& Label(engine::Node& parent, const std::string& text, int32_t size, engine::Color color,
                    engine::Vec2 box) {
  engine::Node& label = Game::CreateLabel(Game::COMMON_FONT, text, size, color, box, 4, 1);
  Child(label, parent, {0, 0});
  return *label.GetComponent<engine::Text>();
}

// The frame sprite of a cell: the card's outer corners are rounded.
std::string CellSprite(int32_t i, int32_t last, const char* left, const char* right) {
  if (i == 0) return std::string("cell") + left;
  if (i == last) return std::string("cell") + right;
  return "cell";
}

}  // namespace

bool Card::Init(Game& game, int32_t theme, int32_t cardNumber, int32_t x, int32_t y) {
  _game = engine::Ref<Game>(game);
  _theme = theme;
  _cardNumber = cardNumber;
  _x = x;
  _y = y;
  const auto& themes = Statics::ThemeData;
  // A theme index outside the list, or no list at all, leaves room null, and the card falls back
  // to a normal room with the "normal" stamps.
  const protocol::ThemeData* room =
      themes && theme >= 0 && theme < static_cast<int32_t>(themes->size()) ? &(*themes)[theme] : nullptr;
  _type = room ? room->type : NORMAL;
  MAX_BINGO = _type == SPECIAL ? 4 : 1;
  _bingos.clear();
  _numbers.assign(x, std::vector<int32_t>(y, 0));
  _cells.assign(x, std::vector<engine::Ref<Cell>>(y));
  std::string style = _type == SPECIAL && room ? room->theme_name.value_or("") : "normal";

  engine::Node& card = GetNode();
  // The click handlers capture this handle and test it before use, so a click with the card gone
  // does nothing.
  engine::Ref<Card> self(this);
  for (int32_t i = 0; i < x; ++i) {
    std::vector<int32_t> numbers = DealColumn(i, y);
    float cx = static_cast<float>(2 * i + 1 - x) * 40;
    engine::Node& top = Game::CreateSpriteButton("Cell Top", CellSprite(i, x - 1, "_left_top", "_right_top"),
                                                 {78, 48}, Game::COLOR[i % 5], nullptr, 1);
    Child(top, card, {cx, 182.5f});
    top.GetComponent<engine::Image>()->SetOutline(RED_OUTLINE);
    Label(top, std::string(1, LETTERS[i % 5]), 50, engine::Color::White(), {80, 80})
        .SetOutline({engine::Color(0, 0, 0, 0.3f), {1, -1}});

    for (int32_t j = 0; j < static_cast<int32_t>(numbers.size()); ++j) {
      _numbers[i][j] = numbers[j];

      std::string sprite = j == 0 ? CellSprite(i, x - 1, "_left_bottom", "_right_bottom") : "cell";
      engine::Node& button = Game::CreateSpriteButton(
          "Cell_" + std::to_string(i) + "_" + std::to_string(j), sprite, {78, 73}, CELL_TINT,
          [self, i, j] {
            if (self) self->OnCellTap(i, j);
          },
          1);
      // Rows are 75 apart, counted from the bottom: with y = 5, j = 0 sits at -180 and j = 4 at
      // 120, just under the header at 182.5.
      Child(button, card, {cx, static_cast<float>(2 * j + 1 - y) * 37.5f - 30});
      button.GetComponent<engine::Image>()->SetOutline(RED_OUTLINE);
      engine::Text& number = Label(button, std::to_string(_numbers[i][j]), 50, NUMBER_GREY, {80, 75});
      Cell& cell = button.AddComponent<Cell>();
      cell.Init(style, i, j, engine::Ref<engine::Text>(number));
      _cells[i][j] = engine::Ref<Cell>(cell);
    }
  }

  engine::Node& plate = Game::CreateSpriteImage("Card #", "frame_cardnumber", {50, 55}, 0);
  Child(plate, card, {cardNumber % 2 == 1 ? -165.0f : 165.0f, -255});
  Label(plate, std::to_string(cardNumber), 45, engine::Color::White(), {50, 55})
      .SetOutline({engine::Color::Black(), {1, -1}});

  // A special room has neither a free centre nor a BINGO! button; _bingoButton stays null, which
  // SetBingoButton accepts.
  if (_type == SPECIAL) return true;

  if (Cell* centre = GetCell(2, 2)) centre->Mark(true, false);

  engine::Node& bingo = Game::CreateSpriteButton(
      "Bingo", "bg_profile", {240, 65}, CELL_TINT,
      [self] {
        if (self && Game::isPlaying) self->CallBingo();
      },
      1);
  Child(bingo, card, {0, -255});
  engine::Text& label = Label(bingo, "BINGO<i>!</i>", 45, engine::Color(1, 1, 1, 0.5f), {240, 70});
  label.SetOutline({engine::Color(0, 0, 0, 0.3f), {1, -1}});
  _bingoButton =
      engine::Ref<LabeledButton>(bingo.AddComponent<LabeledButton>().Init(engine::Ref<engine::Text>(label)));
  bingo.GetComponent<engine::Button>()->SetInteractable(false);
  return true;
}

// Draws without replacement: each pick is erased from the candidates, so a column has no
// duplicates. Column 2 draws from 31 to 45. The loop ends early once all 15 candidates are used.
std::vector<int32_t> Card::DealColumn(int32_t column, int32_t rows) {
  std::vector<int32_t> candidates, numbers;
  for (int32_t n = 15 * column + 1; n <= 15 * column + 15; ++n) candidates.push_back(n);
  for (int32_t row = 0; row < rows && !candidates.empty(); ++row) {
    int32_t pick = platform::TheRandom().Range(0, static_cast<int32_t>(candidates.size()) - 1);
    numbers.push_back(candidates[pick]);
    candidates.erase(candidates.begin() + pick);
  }
  return numbers;
}

// Returns null for positions outside the grid, so the fixed 5 x 5 pattern cells can be asked for
// on a smaller card.
Cell* Card::GetCell(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= static_cast<int32_t>(_cells.size()) ||
      y >= static_cast<int32_t>(_cells[x].size()))
    return nullptr;
  return _cells[x][y].Get();
}

// Daubs first, then searches, then claims: CheckBingo reads isMarked, which Mark sets. A tap on a
// full card or a marked cell is dropped before any sound.
void Card::OnCellTap(int32_t x, int32_t y) {
  if (!Game::isPlaying || IsFullBingo()) return;
  Cell* cell = GetCell(x, y);
  if (!cell || cell->isMarked) return;
  Game* game = _game.Get();
  const auto& round = Statics::RoundData;
  if (!round || !round->IsNumberCalled(_numbers[x][y])) {
    if (game) game->PlaySound(game->tickSound, 1, 0);
    return;
  }
  if (!cell->Mark(false, false)) return;
  if (game) {
    game->PlaySound(game->daubSound, 1, 0);
    game->FillPowerupGage();
  }

  // Makes one claim at this point: if a special-room tap completes two patterns, the second stays
  // pending in _bingos.
  if (CheckBingo() > 0) {
    SetBingoButton(true);
    if (_type == SPECIAL) CallBingo();
  }
  // An instant-bingo cell claims at once in both room kinds, without the BINGO! button. The check
  // above has found its code already: it is claimed here only if that claim did not take it.
  if (cell->HasAddon(Cell::Addon::InstantBingo)) {
    int32_t code = BingoCode::Instant(x, y);
    AddCode(code);
    // Codes at an index below BingoCalled are claimed. If a special-room tap on an instant cell at
    // (4, 2) also completes row 2, the codes are 12 and 142; the call above took 12, so 142 at
    // index 1 is still open and is claimed now.
    auto at = std::find(_bingos.begin(), _bingos.end(), code) - _bingos.begin();
    if (at >= BingoCalled) CallBingo();
  }
}

bool Card::AddCode(int32_t code) {
  if (std::find(_bingos.begin(), _bingos.end(), code) != _bingos.end()) return false;
  _bingos.push_back(code);
  return true;
}

bool Card::IsComplete(int32_t code) const {
  auto cells = BingoCode::Cells(code);
  // all_of is true for an empty range, so a code without cells must be refused here or it would
  // count as complete.
  if (cells.empty()) return false;
  return std::all_of(cells.begin(), cells.end(), [this](const auto& c) {
    Cell* cell = GetCell(c.first, c.second);
    return cell && cell->isMarked;
  });
}

// Rescans the whole card; AddCode filters out what was found before. The scan order (rows,
// columns, diagonals, corners, instant cells) becomes the claim order of patterns completed
// together.
int32_t Card::CheckBingo() {
  std::vector<int32_t> codes;
  for (int32_t y = 0; y < 5; ++y) codes.push_back(BingoCode::Row(y));
  for (int32_t x = 0; x < 5; ++x) codes.push_back(BingoCode::Column(x));
  codes.insert(codes.end(), {BingoCode::DIAGONAL, BingoCode::ANTI_DIAGONAL, BingoCode::CORNERS});
  int32_t found = 0;
  for (int32_t code : codes)
    if (IsComplete(code) && AddCode(code)) ++found;
  for (int32_t x = 0; x < _x; ++x)
    for (int32_t y = 0; y < _y; ++y) {
      Cell* cell = GetCell(x, y);
      if (cell && cell->isMarked && cell->HasAddon(Cell::Addon::InstantBingo) &&
          AddCode(BingoCode::Instant(x, y)))
        ++found;
    }
  return found;
}

bool Card::CallBingo() {
  if (BingoCalled >= static_cast<int32_t>(_bingos.size()) || IsFullBingo()) return false;
  auto cells = BingoCode::Cells(_bingos[BingoCalled]);
  if (cells.empty()) return false;
  // The stamps turn one after another: for five cells the delays run from 0.1 to 0.3.
  for (size_t k = 0; k < cells.size(); ++k)
    if (Cell* cell = GetCell(cells[k].first, cells[k].second))
      cell->Bingo(0.1f + 0.05f * static_cast<float>(k));

  Game* game = _game.Get();
  if (game) game->PlayBingoCall();
  // Must come before Celebrate and the check below, since both ask IsFullBingo whether this claim
  // was the last.
  BingoCalled += 1;
  if (Statics::UserRoundData)
    Statics::UserRoundData->bingo_rank.push_back(Statics::RoundData ? Statics::RoundData->CountBingosCalled
                                                                    : 0);
  Celebrate();
  if (game) game->OnPlayerBingo(0);
  if (IsFullBingo()) SetBingoButton(false);
  return true;
}

// Lays a white sheet, eight stars and five letters over the card. They are removed after 2 seconds
// unless this claim filled the card, in which case they stay.
void Card::Celebrate() {
  engine::Node& card = GetNode();
  std::vector<engine::Node*> shown;
  float w = Game::CELL_X * static_cast<float>(_x), h = Game::CELL_Y * static_cast<float>(_y) + 50;
  engine::Node& white =
      Game::CreateSpriteImage("White Screen", "card_w", {w, h}, engine::Color(1, 1, 1, 0.5f), 0);
  shown.push_back(&Child(white, card, {0, -5}));
  for (int k = 0; k < 8; ++k) {
    float degrees = 45.0f * static_cast<float>(k) + 22.5f;
    float rad = degrees * 3.14159265f / 180;
    engine::Node& star = Game::CreateSpriteImage("Star", "icon_star_0", {0, 0}, 0);
    // The stars stand on a circle of radius 150 and are turned by the same angle: k = 0 gives 22.5
    // degrees, at about (-57, 139).
    Child(star, card, {-150 * std::sin(rad), 150 * std::cos(rad)});
    star.SetRotation(degrees);
    star.SetScale(0);
    star.AddComponent<Animating>().Popup(1 + 0.1f * static_cast<float>(k), 1, 1.2f);
    shown.push_back(&star);
  }
  const float letterX[] = {-160, -100, -30, 60, 150};
  for (int k = 0; k < 5; ++k) {
    engine::Node& letter = Game::CreateSpriteImage("Bingo", "bingo_" + std::to_string(k + 1), {0, 0}, 0);
    Child(letter, card, {letterX[k], 0});
    letter.SetScale(0);
    letter.AddComponent<Animating>().Popup(0.5f + 0.1f * static_cast<float>(k), 0.5f, 0.75f);
    shown.push_back(&letter);
  }
  for (engine::Node* node : shown) {
    // These images cover the cells, and a special card may still be in play, so they must let taps
    // through.
    node->GetComponent<engine::Image>()->SetRaycastTarget(false);
    if (!IsFullBingo()) node->Destroy(2);
  }
}

// Lit (green) while a found bingo waits for its claim; off again once the card is full.
void Card::SetBingoButton(bool enabled) {
  LabeledButton* button = _bingoButton.Get();
  if (!button) return;
  if (button->Button()) button->Button()->SetInteractable(enabled);
  if (button->Image()) button->Image()->SetSprite(Game::GetSprite(enabled ? "bt_green" : "bg_profile"));
  if (button->Label()) button->Label()->SetColor(engine::Color::White());
}

int32_t Card::CheckCard() {
  if (IsFullBingo()) return BingoCalled;
  if (CheckBingo() > 0) SetBingoButton(true);
  // An instant code on the card triggers the claim, but CallBingo takes the oldest pending code:
  // with {10, 144} and nothing claimed, row 0 goes first.
  if (std::any_of(_bingos.begin(), _bingos.end(), [](int32_t c) { return c >= BingoCode::INSTANT; }))
    CallBingo();
  return BingoCalled;
}

// Records only the cell's own instant code; lines completed by the daub are left to a later
// CheckBingo. An instant code can therefore precede a line finished by the same daub.
void Card::DaubFree(int32_t x, int32_t y) {
  if (!Game::isPlaying || IsFullBingo()) return;
  Cell* cell = GetCell(x, y);
  if (!cell || cell->isMarked) return;
  cell->Mark(true, false);
  if (cell->HasAddon(Cell::Addon::InstantBingo)) AddCode(BingoCode::Instant(x, y));
}

std::vector<int32_t> Card::UndaubedCells() const {
  std::vector<int32_t> positions;
  for (int32_t x = 0; x < _x; ++x)
    for (int32_t y = 0; y < _y; ++y)
      if (Cell* cell = GetCell(x, y); cell && !cell->isMarked) positions.push_back(_y * x + y);
  return positions;
}

// Positions are encoded as p = _y * x + y and decoded by division and remainder: 13 on a 5 x 5
// card is (2, 3).
int32_t Card::PlaceAddons(const std::vector<Cell::Addon>& addons,
                          const std::function<int32_t(Cell::Addon)>& reward) {
  std::vector<int32_t> free;
  // The centre (12 on a 5 x 5 card) is left out in both room kinds. In a normal room it is marked
  // already, and Mark is what pays an addon out.
  int32_t centre = _y * (_x / 2) + _y / 2;
  for (int32_t p = 0; p < _x * _y; ++p)
    if (p != centre) free.push_back(p);
  int32_t placed = 0;
  for (Cell::Addon addon : addons) {
    if (free.empty()) break;  // more addons than cells: the rest has no place
    int32_t pick = platform::TheRandom().Range(0, static_cast<int32_t>(free.size()) - 1);
    int32_t p = free[pick];
    free.erase(free.begin() + pick);
    if (Cell* cell = GetCell(p / _y, p % _y)) {
      cell->Add(addon, reward ? reward(addon) : 0);
      ++placed;
    }
  }
  return placed;
}

}  // namespace game
