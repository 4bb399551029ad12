// Game: the puzzle collection. Each normal theme has an N x N jigsaw of its picture; pieces won in
// rounds are held on the theme and placed on the board with ADD, which tells the server the cells
// filled. A full board completes a tier: the server pays its reward and starts the next tier's
// board. Special themes show a fixed gallery of 20 collection pictures instead.
//
// A placement changes the theme locally before the request (the counters move at once) and keeps
// the board from before it: a refusal or a lost answer puts that board back, since only the server's
// records say what was placed.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/scroll_area.h"
#include "game/core/game.h"
#include "game/ui/animating.h"
#include "game/ui/gage.h"
#include "game/ui/number.h"
#include "game/ui/place.h"
#include "game/ui/popup.h"
#include "platform/random.h"
#include "protocol/requests.h"

namespace game {

namespace {

// Each cell's side is BOARD divided by the number of cells per side, so a change here resizes and
// moves the pieces along with the picture beneath them.
constexpr float BOARD = 320;     // the board picture's side
constexpr float PIECE_ART = 80;  // the piece pictures are drawn for a cell of this side
const engine::Color TITLE_YELLOW(1, 0.922f, 0.016f);
const engine::Color EMPTY_BACKING(30 / 255.0f, 30 / 255.0f, 100 / 255.0f, 1);
const engine::Color TIER_TINT(0.65f, 1, 0.8f, 1);

// The result points into the theme list itself, or is null when there is no list or the index is
// out of range. Look the theme up again after an answer from the server instead of keeping the
// pointer across it, as ResultAddPieces and RestorePuzzle do.
protocol::ThemeData* ThemeAt(Game& game, int32_t index) {
  if (!game._themeData || index < 0 || index >= static_cast<int32_t>(game._themeData->size())) return nullptr;
  return &(*game._themeData)[index];
}

// Cells per side of the square board: 9 cells give 3. The small addend keeps a root that lands
// just under a whole number from being cut to the one below. A count that is not a square rounds
// down, so Side squared never exceeds the cell count and indexing by it stays in range.
int32_t Side(const protocol::ThemeData& theme) {
  return static_cast<int32_t>(std::sqrt(static_cast<double>(theme.puzzle.size())) + 1e-9);
}

int32_t Filled(const protocol::ThemeData& theme) {
  return static_cast<int32_t>(
      std::count_if(theme.puzzle.begin(), theme.puzzle.end(), [](int32_t v) { return v > 0; }));
}

engine::Node& Label(engine::Node& parent, const std::string& font, const std::string& text, int32_t size,
                    engine::Color color, engine::Vec2 box, engine::Vec2 at, int32_t anchor = 4) {
  return Place(Game::CreateLabel(font, text, size, color, box, anchor, 1), parent, at);
}

engine::Ref<engine::Text> TextOf(engine::Node& node) {
  return engine::Ref<engine::Text>(node.GetComponent<engine::Text>());
}

// A null node, or one without an Image, is left alone, so callers can pass a child without testing
// it first.
void Tint(engine::Node* node, engine::Color color) {
  if (!node) return;
  if (auto* image = node->GetComponent<engine::Image>()) image->SetColor(color);
}

// The completion reward's icon and amount: the first positive of chip, coin, dailychip, dailycoin.
std::pair<std::string, int32_t> CompletionReward(const protocol::RewardData& reward) {
  const std::pair<const char*, int32_t> fields[] = {{"chip", reward.chip},
                                                    {"coin", reward.coin},
                                                    {"dailychip", reward.dailychip},
                                                    {"dailycoin", reward.dailycoin}};
  // The order of the fields decides, since one reward is shown: chip 0, coin 500 and dailychip 20
  // give "icon_coin" and 500.
  for (const auto& [name, amount] : fields)
    if (amount > 0) return {std::string("icon_") + name, amount};
  return {"icon_", 0};
}

// The puzzle and gallery frame: 700 x 540 on a half-dark backdrop over `view` (the current view
// when none), the title on its plate at the top, a close button that runs `callback`.
std::shared_ptr<Popup> OpenFramed(Game& game, engine::Ref<engine::Node> view, const std::string& name,
                                  const std::string& title, float plate_width,
                                  std::function<void()> callback) {
  Popup::Look look;
  look.dim = 0.5f;
  look.title_size = 40;
  look.title_color = TITLE_YELLOW;
  look.plate_size = {plate_width, 60};
  auto popup = Popup::Open(game, view ? view.Get() : game.currentView.Get(), name, title, {700, 540}, look);
  // The plate is the title's parent node, so it is reached through the title and skipped when the
  // popup has none.
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    plate->SetLocalPosition({0, 250});
  // The close handler owns its copy of the callback. ShowPuzzle's CONTINUE button captures
  // another, so either way out of the popup can run it.
  popup->AddCloseButton([callback = std::move(callback)](Game&) {
    if (callback) callback();
  });
  return popup;
}

}  // namespace

// Names the piece shape for cell i of an n x n board, one digit per edge: top, right, bottom,
// left. 1 is an outer edge, while 0 and 2 are the two opposite sides of an inner joint. With n =
// 3, cell 0 gives "0011", cell 4 "0000" and cell 5 "1222". The code is part of the picture's file
// name, so the digit order must not change.
std::string Game::PieceCode(int32_t i, int32_t n) {
  if (n <= 0) return "";
  // Cells run up a column before moving to the next one, so c is the column from the left and r
  // the row from the bottom. With n = 3, cell 5 is column 1, row 2.
  const int32_t c = i / n, r = i % n;
  const bool odd = i % 2 != 0;
  std::string code;
  code += r == n - 1 ? '1' : odd ? '2' : '0';
  code += c == n - 1 ? '1' : odd ? '2' : '0';
  code += r == 0 ? '1' : odd ? '2' : '0';
  // The left neighbour is cell i - n, so its parity counts here, not that of i alone. For n = 3,
  // cell 5 gets 2 on its left because cell 2 has 0 on its right. Using the parity of i would break
  // the match on boards with an even side.
  code += c == 0 ? '1' : (n + i) % 2 == 0 ? '2' : '0';
  return code;
}

// True only with a piece held, a board present and an empty cell left: 1 piece with 7 of 9 cells
// filled qualifies, 5 pieces with 9 of 9 do not. The CONTINUE button relies on this to appear when
// ADD could achieve nothing.
bool Game::CanPlacePieces(int32_t theme_index) {
  protocol::ThemeData* theme = ThemeAt(*this, theme_index);
  if (!theme || theme->piece <= 0 || theme->puzzle.empty()) return false;
  return Filled(*theme) < static_cast<int32_t>(theme->puzzle.size());
}

void Game::ShowPuzzle(engine::Ref<engine::Node> view, int32_t theme_index, std::function<void()> callback) {
  protocol::ThemeData* theme = ThemeAt(*this, theme_index);
  // With no theme to show, the callback runs at once, so a flow waiting for the popup to close
  // still goes on.
  if (!theme) {
    if (callback) callback();
    return;
  }
  auto popup = OpenFramed(*this, view, "Puzzle", "PUZZLES", 300, callback);
  engine::Node& panel = *popup->Panel();
  if (engine::Node* plate = popup->Title() ? popup->Title()->GetParent() : nullptr)
    Place(CreateSpriteImage("Icon", "icon_piece1", {50, 50}, 0), *plate, {-130, 5});

  engine::Node& cont = Place(CreateSpriteButton("Continue Button", "bt_green", {240, 60},
                                                popup->Guard(
                                                    [callback](Game& g) {
                                                      g.PlaySound(g.closeSound, 1, 0);
                                                      if (callback) callback();
                                                    },
                                                    false),
                                                1),
                             panel, {170, -215});
  Label(cont, BUTTON_FONT, "CONTINUE", 30, engine::Color::White(), {240, 60}, {0, 0});
  // Starts hidden. It appears when the held pieces run out or cannot be placed, decided below, in
  // ResultAddPieces and in OnPuzzleTierContinue.
  cont.SetActive(false);

  // The tier, the cells filled and the cell count.
  engine::Node& info = Place(CreateSpriteImage("Info Box", "popup_box", {260, 90}, 1), panel, {170, 165});
  engine::Node& badge =
      Place(CreateSpriteImage("Tier BG", "frame_tier", {60, 66}, TIER_TINT, 0), info, {-80, 0});
  // The labels are registered with their theme index, which lets UpdatePuzzleTexts refresh them
  // after a placement without knowing about this popup. Entries whose label is gone are dropped
  // there.
  texts_tier.emplace_back(TextOf(Label(badge, NUMBER_FONT, std::to_string(theme->tier), 30,
                                       engine::Color::White(), {56, 56}, {0, 0})),
                          theme_index);
  texts_puzzle_sum.emplace_back(
      TextOf(Label(info, NUMBER_FONT, std::to_string(Filled(*theme)), 34, TITLE_YELLOW, {70, 50}, {0, 0}, 5)),
      theme_index);
  texts_puzzle_cap.emplace_back(TextOf(Label(info, NUMBER_FONT, "/" + std::to_string(theme->puzzle.size()),
                                             34, TITLE_YELLOW, {80, 50}, {75, 0}, 3)),
                                theme_index);

  // The rewards: the next one, then those earned.
  engine::Node& rewards =
      Place(CreateSpriteImage("Reward Box", "popup_box", {260, 250}, 1), panel, {170, -25});
  Label(rewards, COMMON_FONT, "REWARDS", 28, TITLE_YELLOW, {240, 40}, {0, 100});
  engine::Node& list =
      Place(CreateImage("PuzzleReward", "", {240, 190}, engine::Color::Clear(), 0), rewards, {0, -25});
  list.AddComponent<engine::Mask>();
  list.AddComponent<engine::ScrollArea>().SetHorizontal(false);

  // The board: the theme's picture with the pieces over it.
  engine::Node& board = Place(
      CreateImage("Board", "Images/Themes/collection_" + theme->theme_name.value_or(""), {BOARD, BOARD}, 0),
      panel, {-160, 10});
  // The nesting panel, board, Pieces matters: RestorePuzzle and OnPuzzleTierContinue climb two
  // parents from puzzleBoard to reach the panel, then find "Add Button" and "Continue Button" by
  // name.
  engine::Node& group = Place(GetScene().CreateNode("Pieces"), board, {0, 0});
  puzzleBoard = engine::Ref<engine::Node>(group);

  // ADD only with pieces held and a board to put them on.
  if (theme->piece > 0 && !theme->puzzle.empty()) {
    engine::Ref<Game> self(this);
    engine::Ref<engine::Node> cont_ref(cont);
    // Created without a handler because the handler needs a reference to the button itself, which
    // exists only after this call.
    engine::Node& add =
        Place(CreateSpriteButton("Add Button", "bt_green", {240, 60}, nullptr, 1), panel, {-160, -215});
    engine::Ref<engine::Node> add_ref(add);
    add.GetComponent<engine::Button>()->AddOnClick([self, theme_index, add_ref, cont_ref] {
      // _puzzleBefore stays set from the press until the answer is handled or the board is
      // restored. A second press in between would overwrite the saved board with one holding
      // unconfirmed pieces.
      if (!self || !add_ref || self->_puzzleBefore) return;  // one placement at a time
      self->PlaySound(self->buttonSound, 1, 0);
      self->AddPieces(theme_index, add_ref, cont_ref);
    });
    Label(add, BUTTON_FONT, "ADD", 30, engine::Color::White(), {120, 60}, {-50, 0});
    Place(CreateSpriteImage("Icon", "icon_piece1", {40, 40}, 0), add, {30, 0});
    // The count must be a direct child of the button: UpdatePuzzleTexts switches the label's
    // parent on or off with the piece count, which hides ADD at 0.
    texts_piece.emplace_back(TextOf(Label(add, NUMBER_FONT, std::to_string(theme->piece), 26,
                                          engine::Color::White(), {60, 40}, {80, 0})),
                             theme_index);
  }
  // Pieces no cell can take (or no board at all) never keep the player here.
  if (theme->piece > 0 && !CanPlacePieces(theme_index)) cont.SetActive(true);

  UpdatePuzzle(puzzleBoard);
  UpdatePuzzleReward();
}

// Rebuilds all the cells from the board of the current theme, _theme. The old nodes go first, even
// if there is then no theme to draw, so pieces never keeps entries from an earlier board.
void Game::UpdatePuzzle(engine::Ref<engine::Node> parent) {
  for (auto& piece : pieces)
    if (piece) piece->GetNode().Destroy();
  pieces.clear();
  protocol::ThemeData* theme = ThemeAt(*this, _theme);
  if (!theme) return;
  const int32_t n = Side(*theme);
  if (parent && n > 0) {
    // s is a cell's side and m the middle index, which centres the grid on the parent. With n = 3,
    // s is about 106.7 and m is 1, so cell 0 sits at (-106.7, -106.7) and cell 4 at (0, 0).
    const float s = BOARD / static_cast<float>(n), m = static_cast<float>(n - 1) / 2;
    for (int32_t i = 0; i < n * n; ++i) {
      const int32_t c = i / n, r = i % n;
      const std::string code = PieceCode(i, n);
      const bool filled = theme->puzzle[static_cast<size_t>(i)] > 0;
      // An empty cell has an opaque dark backing that covers the theme picture; a filled one has a
      // transparent backing that lets it through. The piece drawn on top is stronger when filled,
      // 0.625 against 0.125.
      engine::Node& backing =
          Place(CreateImage("Backing", "Images/Pieces/w_" + code, {0, 0},
                            EMPTY_BACKING.WithAlpha(filled ? 0 : 1), 0),
                *parent, {s * (static_cast<float>(c) - m), s * (static_cast<float>(r) - m)});
      // The scale is set on the backing and carries over to the piece, its child. With n = 3 it is
      // about 1.33.
      backing.SetScale(s / PIECE_ART);
      backing.GetComponent<engine::Image>()->SetRaycastTarget(false);
      engine::Node& piece = Place(CreateImage("Piece", "Images/Pieces/p_" + code, {0, 0},
                                              engine::Color(1, 1, 1, filled ? 0.625f : 0.125f), 0),
                                  backing, {0, 0});
      piece.GetComponent<engine::Image>()->SetRaycastTarget(false);
      // Exactly one entry per cell, in cell order: AddPieces uses pieces[i] for cell i and takes
      // the backing's first child as the piece picture.
      pieces.emplace_back(backing.GetComponent<engine::Image>());
    }
  }
  UpdatePuzzleTexts(_theme);
}

void Game::UpdatePuzzleTexts(int32_t theme_index) {
  protocol::ThemeData* theme = ThemeAt(*this, theme_index);
  if (!theme) return;
  const int32_t filled = Filled(*theme), cells = static_cast<int32_t>(theme->puzzle.size());
  // Drops the entries whose label is gone, then sets the value on those tagged with this theme.
  // Labels of other themes in the same list stay as they are.
  auto refresh = [theme_index](std::vector<TaggedText>& texts, const std::string& value, bool parent_shown,
                               bool toggle_parent) {
    std::erase_if(texts, [](const TaggedText& t) { return !t.obj; });
    for (auto& text : texts) {
      if (text.tag != theme_index) continue;
      text.obj->SetText(value);
      if (toggle_parent)
        if (engine::Node* parent = text.obj->GetNode().GetParent()) parent->SetActive(parent_shown);
    }
  };
  refresh(texts_tier, std::to_string(theme->tier), true, false);
  refresh(texts_piece, std::to_string(theme->piece), theme->piece > 0, true);
  refresh(texts_puzzle_sum, std::to_string(filled), true, false);
  refresh(texts_puzzle_cap, "/" + std::to_string(cells), true, false);
  refresh(texts_puzzle, std::to_string(filled) + " / " + std::to_string(cells), true, false);
  // The gauge follows the same count as the texts: 3 of 9 cells fill a third. A theme without a
  // board shows 0 instead of dividing by zero, and an entry whose gauge is gone is removed.
  if (auto it = gages_puzzle.find(theme_index); it != gages_puzzle.end()) {
    if (it->second)
      it->second->SetFillRate(cells > 0 ? static_cast<float>(filled) / static_cast<float>(cells) : 0);
    else
      gages_puzzle.erase(it);
  }
}

// Finds its list by the node name "PuzzleReward", so it needs no reference to the popup and does
// nothing when none is open. Renaming the node in ShowPuzzle would leave the list empty.
void Game::UpdatePuzzleReward() {
  engine::Node* area = nullptr;
  GetScene().VisitDrawOrder([&](engine::Node& node) {
    if (!area && node.GetName() == "PuzzleReward" && !node.IsDestroying()) area = &node;
  });
  protocol::ThemeData* theme = ThemeAt(*this, _theme);
  if (!area || !theme) return;
  // Runs backwards because each child leaves the list as it is destroyed, which would shift the
  // indexes still to come.
  for (size_t i = area->ChildCount(); i-- > 0;) area->GetChild(i).DestroyImmediate();
  const int32_t tier = theme->tier;
  // Headers take 50 and rows 60. Tier 1 has one of each, 110. Tier 3 has two headers, the next
  // reward and two earned ones: 100 + 180 = 280, the same as 60 * 3 + 100. Change these heights
  // together with those in header and row.
  const float height = tier <= 1 ? 110.0f : 60.0f * static_cast<float>(tier) + 100;
  engine::Node& content = GetScene().CreateNode("Content", area);
  content.SetSizeDelta({240, height});
  content.SetLocalPosition({0, 95 - height / 2});  // its top on the area's top
  if (auto* scroll = area->GetComponent<engine::ScrollArea>()) {
    scroll->SetContent(&content);
    scroll->SetHorizontal(false);
  }
  // Where the next entry starts, moving down from the top edge of the content as header and row
  // each take their height off it.
  float y = height / 2;
  auto header = [&](const std::string& text) {
    Label(content, COMMON_FONT, text, 24, engine::Color::White(), {240, 50}, {0, y - 25});
    y -= 50;
  };
  auto row = [&](const std::string& icon, int32_t amount, float alpha) {
    engine::Node& r = Place(GetScene().CreateNode("Reward"), content, {0, y - 30});
    Place(CreateSpriteImage("Icon", icon, {50, 50}, engine::Color(1, 1, 1, alpha), 0), r, {-50, 0});
    Label(r, NUMBER_FONT, "+" + std::to_string(amount), 26, engine::Color(1, 1, 1, alpha), {120, 50},
          {40, 0});
    y -= 60;
  };
  header("Next Reward:");
  if (auto it = _puzzleData.find(tier); it != _puzzleData.end())
    row("icon_" + it->second.reward_type.value_or(""), it->second.reward_quantity, 1);
  else
    row("icon_", 0, 1);
  if (tier > 1) {
    header("Earned Reward:");
    // Newest first: at tier 3 this looks for tier 2, then tier 1. A tier without a record adds no
    // row.
    for (int32_t i = 1; i <= tier - 1; ++i)
      for (const auto& earned : _puzzleRewardData)
        if (earned.theme_id == theme->theme_id && earned.tier == tier - i) {
          row("icon_" + earned.reward_type.value_or(""), earned.reward_quantity, 0.5f);
          // One row per tier even if the records repeat it, which keeps the rows within the height
          // worked out above.
          break;
        }
  }
  if (auto* scroll = area->GetComponent<engine::ScrollArea>()) scroll->SetVerticalNormalizedPosition(1);
}

// Fills random empty cells with the held pieces, shows the result at once and then reports the
// cells to the server. ResultAddPieces settles the placement; RestorePuzzle undoes it if the
// request cannot be sent.
void Game::AddPieces(int32_t theme_index, engine::Ref<engine::Node> button,
                     engine::Ref<engine::Node> continue_button) {
  protocol::ThemeData* theme = ThemeAt(*this, theme_index);
  if (!theme || !_userData || theme->puzzle.empty()) return;
  PlaySound(puzzleAddSound, 1, 0);
  // Must come before the first change to the theme, since this is the state RestorePuzzle returns
  // to. It also blocks further presses of ADD.
  _puzzleBefore = PuzzleBefore{theme_index, theme->collected_piece, theme->puzzle, theme->piece};

  const auto cells = static_cast<int32_t>(theme->puzzle.size());
  // The smaller of the empty cells and the pieces held: 9 cells with 7 filled and 5 pieces place 2
  // and keep 3. It also guarantees that the search below finds an empty cell each time round.
  const int32_t place = std::min(cells - Filled(*theme), std::max(theme->piece, 0));
  auto& random = platform::TheRandom();
  std::vector<int32_t> placed;
  std::string collected = theme->collected_piece.value_or("");
  for (int32_t k = 0; k < place; ++k) {
    int32_t cell = random.Range(0, cells - 1);
    while (theme->puzzle[static_cast<size_t>(cell)] != 0) cell = random.Range(0, cells - 1);
    // Cells are numbered from 1 in the stored text and in the request, but from 0 in the board:
    // cell 4 turns "1|4|9" into "1|4|9|5".
    collected += "|" + std::to_string(cell + 1);
    // Marked inside the loop so that the next draw cannot pick the same cell again.
    theme->puzzle[static_cast<size_t>(cell)] = 1;
    theme->piece -= 1;
    placed.push_back(cell + 1);
  }
  theme->collected_piece = collected;
  for (int32_t number : placed) {
    const auto i = static_cast<size_t>(number - 1);
    // The drawn cells can be fewer than the board's, or already gone; the placement still counts,
    // only its animation is skipped.
    if (i >= pieces.size() || !pieces[i]) continue;
    engine::Node& backing = pieces[i]->GetNode();
    pieces[i]->SetColor(engine::Color::White());
    if (backing.ChildCount() > 0) Tint(&backing.GetChild(0), engine::Color::White());
    // Reuses the component if the cell already has one, so a cell does not collect several.
    auto* animating = backing.GetComponent<Animating>();
    (animating ? *animating : backing.AddComponent<Animating>()).FadeOut(1, "Image", 0);
  }
  engine::Ref<engine::Node> remembered;
  // The last piece is gone, so ADD hides now, but CONTINUE is only handed on to the answer's
  // handler: it must not appear before the server has accepted the placement. With pieces left,
  // remembered stays empty.
  if (theme->piece <= 0) {
    if (button) button->SetActive(false);
    remembered = continue_button;
  }
  UpdatePuzzleTexts(theme_index);

  engine::Ref<Game> self(this);
  // A false return is treated as a request that was not sent, so the board goes back at once
  // instead of waiting for an answer.
  if (!SendRequest(protocol::requests::AddNewPieces(_userData->user_id, theme->theme_id, theme->tier, placed),
                   [self, remembered, continue_button](int32_t result, const std::string&) {
                     if (self) self->ResultAddPieces(result, remembered, continue_button);
                   }))
    RestorePuzzle();
}

void Game::RestorePuzzle() {
  // Does nothing without a pending placement, so a second call cannot bring back an old board.
  if (!_puzzleBefore) return;
  // Copied out first, because the reset that lets ADD work again also destroys the saved state.
  const PuzzleBefore before = *_puzzleBefore;
  _puzzleBefore.reset();
  protocol::ThemeData* theme = ThemeAt(*this, before.theme);
  if (!theme) return;
  theme->collected_piece = before.collected_piece;
  theme->puzzle = before.puzzle;
  theme->piece = before.piece;
  // If the popup has been closed meanwhile, only the theme's data and the counters are put back.
  if (puzzleBoard) {
    UpdatePuzzle(puzzleBoard);
    // The ADD button is back with the pieces it had.
    if (engine::Node* panel = puzzleBoard->GetParent() ? puzzleBoard->GetParent()->GetParent() : nullptr)
      if (engine::Node* add = panel->Find("Add Button")) add->SetActive(theme->piece > 0);
  }
  UpdatePuzzleTexts(before.theme);
}

// continue_button is set only if the placement used up the pieces; popup_continue is the popup's
// button in either case and serves when pieces remain.
void Game::ResultAddPieces(int32_t result, engine::Ref<engine::Node> continue_button,
                           engine::Ref<engine::Node> popup_continue) {
  EndLoading();
  if (result <= 0) {
    RestorePuzzle();
    return;
  }
  // Read before the reset, as the saved state is what knows which theme was played.
  const int32_t theme_index = _puzzleBefore ? _puzzleBefore->theme : _theme;
  _puzzleBefore.reset();
  UpdatePuzzleTexts(theme_index);

  auto reward = std::find_if(_rewardData.begin(), _rewardData.end(), [](const protocol::RewardData& r) {
    return r.reason.value_or("") == "completepuzzle";
  });
  // Holds back the popup's CONTINUE when a tier was completed with pieces left over:
  // OnPuzzleTierContinue decides about it once the next board is drawn.
  bool completion = false;
  if (reward != _rewardData.end()) {
    completion = true;
    // Named copies, not a structured binding: lambdas cannot capture those under clang 14.
    const std::pair<std::string, int32_t> paid = CompletionReward(*reward);
    const std::string icon = paid.first;
    const int32_t amount = paid.second;
    // Taken off the list so that the reward is not presented again. The icon and amount were
    // copied above because the iterator is invalid from here on.
    _rewardData.erase(reward);
    const protocol::ThemeData* theme = ThemeAt(*this, theme_index);
    // The theme already stands at the new tier when the answer is handled, so a theme now at tier
    // 3 announces TIER 2.
    const int32_t completed = theme ? theme->tier - 1 : 0;
    engine::Ref<Game> self(this);
    // The popup opens later, so this holds plain copies and a reference to the game that is tested
    // first, not pointers into the theme or reward lists.
    auto open = [self, icon, amount, completed, theme_index] {
      if (!self) return;
      Game& g = *self;
      g.PlaySound(g.rewardSound, 1, 0);
      Popup::Look look;
      look.dim = 0.5f;
      auto done = Popup::Open(
          g, g.currentView.Get(), "CompletePuzzle",
          "COMPLETE <color=#ffffaa>TIER " + std::to_string(completed) + "</color><i>!</i>", {600, 400}, look);
      engine::Node& panel = *done->Panel();
      Label(panel, COMMON_FONT, "You've earned Completion Reward:", 30, engine::Color::White(), {540, 50},
            {0, 70});
      Place(CreateSpriteImage("Icon", icon, {80, 80}, 0), panel, {-60, -20});
      Label(panel, NUMBER_FONT, "+" + std::to_string(amount), 40, TITLE_YELLOW, {160, 60}, {60, -20});
      engine::Node& next = Place(
          CreateSpriteButton("Continue Button", "bt_green", {240, 60}, done->Guard([theme_index](Game& game) {
            game.PlaySound(game.buttonSound, 1, 0);
            game.OnPuzzleTierContinue(theme_index);
          }),
                             1),
          panel, {0, -140});
      Label(next, BUTTON_FONT, "CONTINUE", 30, engine::Color::White(), {240, 60}, {0, 0});
    };
    // Shown a second after the answer, over whatever is on screen then.
    _jobs.emplace_back(1.0f, open);
  }
  // CONTINUE once nothing more can be placed: no piece left, or none a cell can take.
  if (continue_button)
    continue_button->SetActive(true);
  else if (popup_continue && !completion && !CanPlacePieces(theme_index))
    popup_continue->SetActive(true);
}

// Runs when the player leaves the completion popup. Until then the finished board stays on screen,
// though the counters have already moved; here the next tier's empty board and the longer list of
// earned rewards replace it.
void Game::OnPuzzleTierContinue(int32_t theme_index) {
  if (puzzleBoard) {
    UpdatePuzzle(puzzleBoard);
    UpdatePuzzleReward();
    protocol::ThemeData* theme = ThemeAt(*this, theme_index);
    if (engine::Node* panel = puzzleBoard->GetParent() ? puzzleBoard->GetParent()->GetParent() : nullptr) {
      // Pieces left over from the finished tier can go on the new board, so ADD returns if there
      // are some; otherwise CONTINUE is offered.
      if (engine::Node* add = panel->Find("Add Button"); add && theme) add->SetActive(theme->piece > 0);
      if (engine::Node* cont = panel->Find("Continue Button"); cont && !CanPlacePieces(theme_index))
        cont->SetActive(true);
    }
  }
  UpdatePuzzleTexts(theme_index);
  if (_userData) {
    // The displays that are gone must be dropped first, since the loops below use each entry
    // without testing it.
    std::erase_if(texts_chip, [](const engine::Ref<Number>& n) { return !n; });
    std::erase_if(texts_coin, [](const engine::Ref<Number>& n) { return !n; });
    for (auto& n : texts_chip) n->SetNumber(_userData->chip, 0);
    for (auto& n : texts_coin) n->SetNumber(_userData->coin, 0);
  }
}

// A collection addon daubed in a round: the gallery keeps no collected state, so there is nothing
// to count.
void Game::AddCollection(float) {}

// Shows the same 20 pictures whatever the player has done, so nothing here needs refreshing.
// Without a current theme the title is empty but the popup still opens and its close button still
// runs the callback.
void Game::ShowCollection(engine::Ref<engine::Node> view, std::function<void()> callback) {
  protocol::ThemeData* theme = ThemeAt(*this, _theme);
  const std::string name = theme ? theme->theme_name.value_or("") : "";
  std::string title = name;
  // Only the title is put in capitals; the picture paths below need the name as stored. The
  // unsigned char parameter matters because toupper is undefined for negative values.
  std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return std::toupper(c); });
  auto popup = OpenFramed(*this, view, "Collections", title, 400, callback);
  engine::Node& box =
      Place(CreateSpriteImage("Inner Box", "popup_box", {600, 400}, 1), *popup->Panel(), {0, -20});
  // Five columns and four rows, relying on whole-number division: k = 0 lands at (-210, 150) and k
  // = 19 at (210, -150). The pictures are numbered from 1.
  for (int32_t k = 0; k < 20; ++k)
    Place(CreateImage("Collection", "Images/Collections/" + name + "_" + std::to_string(k + 1), {70, 70}, 0),
          box, {static_cast<float>(k % 5 - 2) * 105, (1.5f - static_cast<float>(k / 5)) * 100});
}

}  // namespace game
