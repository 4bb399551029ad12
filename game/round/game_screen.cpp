// Game: the round screen, built once after login and reused by every round: ball stand, power-up
// gauge, the side boards (numbers, winners), the state board, the paged card panel and the exit.
#include <algorithm>
#include <string>

#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/mask.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/content_size_fitter.h"
#include "engine/widgets/scroll_area.h"
#include "engine/widgets/vertical_layout.h"
#include "game/core/game.h"
#include "game/ui/animating.h"
#include "game/ui/labeled_image.h"
#include "game/ui/paging_vertical.h"

namespace game {

namespace {

engine::Node& Put(engine::Node& child, engine::Node& parent, engine::Vec2 at) {
  child.SetParent(&parent, engine::Placement::KeepLocal);
  child.SetLocalPosition(at);
  return child;
}

const engine::Color BOARD_FRAME(1, 0.859f, 0.584f);
const engine::Color BOARD_INNER(0.392f, 0.271f, 0.506f);
const engine::Color STATE_INNER(0.341f, 0.341f, 0.659f);
const engine::GraphicEffect DARK_OUTLINE{engine::Color(0, 0, 0, 0.5f), {1, -1}};

// A side board: the frame with its inner plate, placed at `at`, moving by its Animating.
engine::Node& SideBoard(engine::Node& base, const std::string& name, engine::Vec2 at) {
  // The frame is 5 units larger than the inner plate on each side, which leaves a visible border.
  engine::Node& board = Put(Game::CreateSpriteImage(name, "round_17", {170, 410}, BOARD_FRAME, 1), base, at);
  Put(Game::CreateSpriteImage(name + " Inner", "round_13", {160, 400}, BOARD_INNER, 1), board, {0, 0});
  // ChangeBoard slides the board through this component, and InitGameView fetches it again to fill
  // `boardAnimatings`.
  board.AddComponent<Animating>();
  return board;
}

// The text is white in each case, so a caller that needs another colour has to set it on the
// returned node.
engine::Node& Label(engine::Node& parent, const std::string& name, const std::string& font,
                    const std::string& text, int32_t size, engine::Vec2 box, engine::Vec2 at,
                    int32_t anchor = 4, float line_space = 1) {
  return Put(Game::CreateLabel(name, font, text, size, engine::Color::White(), box, anchor, line_space),
             parent, at);
}

}  // namespace

// The board is 170 wide, so a centre 90 inside the right edge of the W_WIDTH area leaves a margin
// of 5. With W_WIDTH = 1136 the centre is at x = 478.
engine::Vec2 Game::BoardShownPosition() const {
  return {W_WIDTH / 2 - 90, -10};
}

// Boards are children of the base, which itself sits at W_POSITION, so that offset is taken out
// again here. Seen from the view, the centre lands at S_WIDTH / 2 + 110, which puts the left edge
// of a 170 wide board 25 units beyond the screen.
engine::Vec2 Game::BoardHiddenPosition() const {
  return {W_WIDTH / 2 - 90 + 200 + (S_WIDTH - W_WIDTH) / 2 - W_POSITION.x, -10};
}

// Builds the whole node tree and stores Refs to the parts that other code updates during a round.
// A view from an earlier call is destroyed first, so the method can run again. The sizes are read
// once here, so a change of screen size needs a new call.
void Game::InitGameView() {
  if (gameView) gameView->DestroyImmediate();
  engine::Node& view = CreateView("GameView", 0);
  gameView = engine::Ref<engine::Node>(view);
  const float W = W_WIDTH, H = W_HEIGHT;
  // Chooses between two layouts further down: a tall screen gets pages of 730 and a slide button
  // 50 high, others get 520 and 70.
  const bool tall = H > 850;

  engine::Node& background = CreateImage("Theme BG", "Images/Themes/background0", {0, 0}, 0);
  background.SetParent(&view, engine::Placement::KeepLocal);
  engine::Vec2 size = background.GetSize();
  // The larger of the two ratios makes the picture cover the screen in both directions, cropping
  // the excess. A 1000 x 500 picture on a 1200 x 800 screen scales by 1.6, not 1.2. The size test
  // avoids a division by zero when the image has no size.
  if (size.x > 0 && size.y > 0) background.SetScale(std::max(S_WIDTH / size.x, S_HEIGHT / size.y));
  gameBackgroundImage = engine::Ref<engine::Node>(background);

  engine::Node& base =
      Put(CreateImage("Theme Base", "", {W, H}, engine::Color::Clear(), 0), view, W_POSITION);

  // The exit asks first: leaving gives up the round and everything won in it.
  engine::Ref<Game> self(this);
  engine::Node& pause = Put(CreateSpriteButton(
                                "Pause Button", "bt_green", {60, 60},
                                [self] {
                                  // The handler runs long after this method returns, so the Ref is
                                  // tested first. The confirm callback tests it again, because the
                                  // player's answer comes later still.
                                  if (!self) return;
                                  self->PlaySound(self->buttonSound, 1, 0);
                                  self->ShowConfirm(self->gameView, "EXIT NOW?",
                                                    "Are you sure? All your current winnings will be lost!",
                                                    "EXIT", "NO<i>!</i>", [self](bool exit) {
                                                      if (self && exit) self->StopRound(true, "");
                                                    });
                                },
                                1),
                            base, {50 - W / 2, H / 2 - 35});
  Label(pause, "Text", "Fonts/Coiny-Regular", "||", 45, {60, 60}, {0, 0});

  engine::Node& stand =
      Put(CreateSpriteImage("BallStand", "ball_bg", {550, 110}, 1), base, {-80, H / 2 - 60});
  stand.AddComponent<engine::Mask>();
  ballStand = engine::Ref<engine::Node>(stand);

  // The power-up gauge; its behaviour belongs to the power-ups.
  engine::Node& gauge =
      Put(CreateSpriteImage("Powerup", "powerup_gray", {100, 100}, 0), base, {270, H / 2 - 60});
  engine::Node& fill = Put(CreateSpriteImage("Powerup BG", "powerup_bg", {100, 100}, 3), gauge, {0, 0});
  if (auto* image = fill.GetComponent<engine::Image>()) {
    image->SetFillMethod(engine::FillMethod::Radial360);
    image->SetFillOrigin(2);
    // The gauge starts empty.
    image->SetFillAmount(0);
  }
  fill.AddComponent<Animating>();
  Put(CreateSpriteImage("Powerup Off", "powerup_off", {100, 100}, 0), fill, {0, 0});
  powerupGage = engine::Ref<engine::Node>(gauge);
  boost_board = engine::Ref<engine::Node>(Put(GetScene().CreateNode("BoostBoard"), base, {0, 0}));

  // The number board, on screen first.
  boardAnimatings.clear();
  // Both lists must be emptied before they are filled again. Otherwise a second call would append
  // after the old entries, and DaubBoard and ChangeBoard would keep using the indices of the
  // destroyed view.
  numbers_board.clear();
  engine::Node& numbers = SideBoard(base, "NumberBoard", BoardShownPosition());
  for (int32_t n = 1; n <= 75; ++n) {
    // Fifteen numbers go to a column. For n = 47, c = 3 and r = 1, so the cell sits at x = 30 and
    // y = 5.5 * 24 = 132.
    int32_t c = (n - 1) / 15, r = (n - 1) % 15;
    float x = (c - 2) * 30.0f;
    // The first number of each column also creates the column's header, at y = 180, one row step
    // of 24 above the first cell at 156.
    if (r == 0) {
      engine::Node& header =
          Put(CreateSpriteImage("BINGO BG", "number_bg", {28, 22}, COLOR[c], 1), numbers, {x, 180});
      Label(header, "Text", BUTTON_FONT, std::string(1, "BINGO"[c]), 18, {28, 22}, {0, 0})
          .GetComponent<engine::Text>()
          ->SetShadow(DARK_OUTLINE);
    }
    std::string number = std::to_string(n);
    engine::Node& cell =
        Put(CreateSpriteImage("BoardBG_" + number, "number_bg", {28, 22}, engine::Color(0, 0, 0, 0.5f), 1),
            numbers, {x, (6.5f - r) * 24});
    engine::Node& label =
        Put(CreateLabel("BoardNumber_" + number, NUMBER_FONT, number, 18, NUMBER_UNCALLED, {28, 22}, 4, 1),
            cell, {0, 0});
    auto* text = label.GetComponent<engine::Text>();
    text->SetShadow(DARK_OUTLINE);
    // Entries are added in number order, so number n is at index n - 1. DaubBoard relies on this.
    numbers_board.emplace_back(cell.AddComponent<LabeledImage>().Init(engine::Ref<engine::Text>(text)));
  }
  // The number board must be added first: index 0 is the board on screen, and ChangeBoard(true)
  // expects the winners at index 1.
  boardAnimatings.emplace_back(numbers.GetComponent<Animating>());

  // The winners board waits off screen; the opponents' code fills its panel.
  engine::Node& winners = SideBoard(base, "PlayerBoard", BoardHiddenPosition());
  Label(winners, "Title", COMMON_FONT, "WINNERS", 25, {150, 40}, {0, 175});
  engine::Node& mask = Put(GetScene().CreateNode("Mask"), winners, {0, -20});
  // The mask is the window and the panel its scrolled content, both 150 x 350 at first. The panel
  // may then outgrow the window without covering the title.
  mask.SetSizeDelta({150, 350});
  mask.AddComponent<engine::Mask>();
  engine::Node& panel = GetScene().CreateNode("PlayerPanel", &mask);
  panel.SetSizeDelta({150, 350});
  // Held at its top edge, so that the list grows downward when the fitter changes the panel's
  // height.
  AnchorPivotPosition(panel, 0.5f, 1, {0, 0});
  panel.AddComponent<Animating>();
  auto& layout = panel.AddComponent<engine::VerticalLayout>();
  layout.SetChildAlignment(1);
  panel.AddComponent<engine::ContentSizeFitter>().SetVerticalFit(engine::FitMode::PreferredSize);
  auto& scroll = mask.AddComponent<engine::ScrollArea>();
  scroll.SetHorizontal(false);
  scroll.SetContent(&panel);
  playerPanel = engine::Ref<engine::Node>(panel);
  // Takes index 1, the board that ChangeBoard(true) brings in.
  boardAnimatings.emplace_back(winners.GetComponent<Animating>());

  Label(Put(CreateSpriteButton(
                "More Button", "bt_purple", {160, 55},
                [self] {
                  if (!self) return;
                  self->PlaySound(self->buttonSound, 1, 0);
                  // False means the next board in turn, so repeated presses alternate between the
                  // two.
                  self->ChangeBoard(false);
                },
                1),
            base, {W / 2 - 90, -250}),
        "Text", COMMON_FONT, "MORE", 25, {160, 55}, {0, 0});

  engine::Node& state = Put(CreateSpriteImage("StateBoard", "round_17", {170, 120}, BOARD_FRAME, 1), base,
                            {W / 2 - 90, H / 2 - 60});
  Put(CreateSpriteImage("StateBoard Inner", "round_13", {160, 110}, STATE_INNER, 1), state, {0, 0});
  engine::Node& left = Label(state, "BingoLeft", COMMON_FONT, "0", 50, {150, 150}, {-35, 15});
  // The counter gets its own Animating, so it can be animated apart from the board around it.
  left.AddComponent<Animating>();
  bingoLeft = engine::Ref<engine::Text>(left.GetComponent<engine::Text>());
  Label(state, "Text", COMMON_FONT, "Bingos\nLeft", 18, {70, 50}, {35, 15}, 3, 0.8f);
  engine::Node& plate = Put(CreateSpriteImage("Label BG", "bg_label_m", {145, 35}, 1), state, {0, -30});
  Put(CreateSpriteImage("Icon", "s_player", {0, 0}, 0), plate, {-50, 0});
  totalPlayers = engine::Ref<engine::Text>(
      Label(plate, "TotalPlayers", COMMON_FONT, "0", 20, {40, 30}, {-20, 0}).GetComponent<engine::Text>());
  Put(CreateSpriteImage("Icon", "s_card", {0, 0}, 0), plate, {20, 0});
  totalCards = engine::Ref<engine::Text>(
      Label(plate, "TotalCards", COMMON_FONT, "0", 20, {40, 30}, {50, 0}).GetComponent<engine::Text>());

  // The card panel: pages of cards behind a mask, turned by dragging or by the slide button.
  float page = tall ? 730.0f : 520.0f;
  engine::Node& cardsMask = Put(GetScene().CreateNode("CardsMask"), base, {-80, -60});
  // The panel is 920 wide at a W_WIDTH of 1136 and takes up every unit beyond that: 1300 gives
  // 1084. The content below has the same size, one page.
  cardsMask.SetSizeDelta({W - 1136 + 920, page});
  cardsMask.AddComponent<engine::Mask>();
  auto& cardScroll = cardsMask.AddComponent<engine::ScrollArea>();
  cardScroll.SetHorizontal(false);
  cardScroll.SetVertical(false);  // switched on when a round deals more than one page
  engine::Node& content = GetScene().CreateNode("Content", &cardsMask);
  content.SetSizeDelta({W - 1136 + 920, page});
  cardScroll.SetContent(&content);
  float slideHeight = tall ? 50.0f : 70.0f;
  // Created without a click handler, since the pager receives the button below. Its centre lies
  // half its height above the bottom edge: with H = 640 and a height of 70, y is -285 and the
  // lower edge is at -320.
  engine::Node& slide = Put(CreateSpriteButton("Slide Button", W_POSITION.y > 0 ? "bt_green" : "tap_on",
                                               {150, slideHeight}, nullptr, 1),
                            base, {-80, -(H - slideHeight) / 2});
  // The arrow picture points up, so half a turn makes it point down.
  Put(CreateSpriteImage("Icon", "icon_arrow_up", {45, 32}, 0), slide, {0, 0}).SetRotation(180);
  auto& pager = cardsMask.AddComponent<PagingVertical>();
  pager.InitPages(page, &slide, false);
  // Passes a function instead of the current value, so a later change of `isSound` takes effect
  // without building the view again.
  pager.SetSoundEnabled([self = engine::Ref<Game>(this)] { return self && self->isSound; });
  card_panel = engine::Ref<engine::Node>(cardsMask);
  slide.SetActive(false);  // until a round deals a second page

  // The view is built hidden and has to be activated before a round can be seen.
  view.SetActive(false);
}

// Lights number n on the number board. Numbers outside the list are ignored, and so is every
// number while the board has not been built, because the list is then empty.
void Game::DaubBoard(int32_t n) {
  if (n < 1 || n > static_cast<int32_t>(numbers_board.size())) return;
  auto& entry = numbers_board[n - 1];
  if (!entry) return;
  if (auto* label = entry->Label()) label->SetColor(engine::Color::White());
  // The same division by 15 as in InitGameView picks the column: 31 gives 2, 45 also gives 2 and
  // 46 gives 3.
  if (auto* image = entry->Image()) image->SetColor(COLOR[(n - 1) / 15]);
}

// Undoes DaubBoard for the whole board. The two colours must match those InitGameView gives a new
// cell, or a reused board would look different from a fresh one.
void Game::ResetNumberBoard() {
  for (auto& entry : numbers_board) {
    if (!entry) continue;
    if (auto* label = entry->Label()) label->SetColor(NUMBER_UNCALLED);
    if (auto* image = entry->Image()) image->SetColor(engine::Color(0, 0, 0, 0.5f));
  }
}

// Slides one side board in and the others out. No index of the visible board is stored: it is
// found from the positions, where a centre left of W_WIDTH / 2 counts as shown. If none is found,
// `shown` stays -1 and the next board in turn is index 0.
void Game::ChangeBoard(bool reset) {
  int32_t count = static_cast<int32_t>(boardAnimatings.size());
  if (count == 0) return;
  int32_t shown = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (boardAnimatings[i] && boardAnimatings[i]->GetNode().GetLocalPosition().x < W_WIDTH / 2) {
      shown = i;
      break;
    }
  }
  // With two boards, shown 0 gives target 1, and shown 1 gives 2 % 2 = 0. A reset goes to the
  // winners whatever is on screen.
  int32_t target = reset ? 1 : (shown + 1) % count;
  for (int32_t i = 0; i < count; ++i) {
    if (!boardAnimatings[i]) continue;
    // Both share the same place, so the leaving board starts at once and the target waits 0.25 s.
    // Each move takes 0.3 s, so they overlap for only 0.05 s and the change is complete after 0.55
    // s.
    if (i == target)
      boardAnimatings[i]->MoveTo(0.3f, BoardShownPosition(), 0.25f);
    else
      boardAnimatings[i]->MoveTo(0.3f, BoardHiddenPosition(), 0);
  }
}

}  // namespace game
