// Game: one bingo round, from the room's play control to the round-over sign: the chip check, the
// start request and its answer, the shuffle and the deal, the countdown, READY and START, the ball
// calls every 6 s, the end conditions, a forced stop, and the return to the room.
//
// Every round start and every forced stop takes a new round serial. The countdown, the signs and
// the call wait remember the serial they were started for and end at their next wake once it has
// moved on, so a round left before it went live never goes live behind the room.
#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/resources.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/widgets/scroll_area.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/round/card.h"
#include "game/round/player.h"
#include "game/round/statics.h"
#include "game/ui/animating.h"
#include "game/ui/number.h"
#include "game/ui/paging_vertical.h"
#include "game/ui/place.h"
#include "platform/random.h"
#include "protocol/requests.h"

namespace game {

namespace {

// The result points into the shared theme list, so it holds only while that list is left
// unchanged. An unloaded list and an index outside it both give nullptr, which is what callers
// test to know that the room exists. The index is a position in the list, not the theme_id that is
// sent to the server.
const protocol::ThemeData* ThemeAt(int32_t index) {
  if (!Statics::ThemeData || index < 0 || index >= static_cast<int32_t>(Statics::ThemeData->size()))
    return nullptr;
  return &(*Statics::ThemeData)[index];
}

// The rich-text sign of the round (READY!, START!, ROUND OVER!) on `parent`.
engine::Text& Sign(engine::Node& parent) {
  // The label starts blank; the callers choose its material and text through the returned
  // reference, which lives only as long as the node under `parent`.
  engine::Node& node =
      Game::CreateLabel("Signal", Game::BINGO_FONT, "", 120, engine::Color::White(), {1000, 200}, 4, 1);
  Place(node, parent, {0, 0});
  return *node.GetComponent<engine::Text>();
}

}  // namespace

// --- Paying for a round ---

void Game::OnCard(int32_t card) {
  if (card <= 0) return;
  const auto* theme = ThemeAt(_theme);
  if (!theme || !_userData) return;
  // The count is widened to 64 bits before the multiplication, so a large stake can't overflow.
  // Four cards at a cost of 2 give 8.
  int64_t cost = static_cast<int64_t>(card) * theme->cost;
  // An account holding exactly the cost passes. One chip less opens the shop and leaves _card as
  // it was.
  if (_userData->chip < cost) {
    ShowShop(themeView, 1);
    return;
  }
  // Stored before the send, because SendStartRound reads the card count for its request from this
  // field.
  _card = card;
  SendStartRound(cost);
}

// This control takes no card count: it uses the _card and _bet already chosen, and the stake is
// their product instead of the theme's own cost. Three cards at a bet of 30 cost 90.
void Game::OnPlay() {
  if (!ThemeAt(_theme) || !_userData || _card <= 0) return;
  int64_t cost = static_cast<int64_t>(_card) * _bet;
  if (_userData->chip < cost) {
    ShowShop(themeView, 1);
    return;
  }
  SendStartRound(cost);
}

// Both callers have already checked _userData and the theme, and this method uses them without a
// further test. Only the counter on screen is lowered by the cost; _userData->chip keeps the old
// balance, which is what lets RestoreChips undo the charge.
void Game::SendStartRound(int64_t cost) {
  // A fresh record also drops the claims of the round before, which Wait would otherwise count
  // towards clearing this one.
  auto round = std::make_shared<UserRoundData>();
  round->used_chip = cost;
  Statics::UserRoundData = round;
  // None until this answer brings one, so an answer without a configuration is seen as such.
  Statics::RoundConfigData.reset();
  GetNode().StartRoutine(PlaySoundDelayed(chipDropSound, 1, 0.2f));
  ShowChips(_userData->chip - cost);
  SecurityPlayerPrefs::SetInt(prefs_keys::THEME, _theme);
  // Set before the send, since both the answer and a request that couldn't be sent clear it again.
  _startRoundPending = true;
  if (!SendRequest(protocol::requests::StartRound(_userData->user_id, ThemeAt(_theme)->theme_id, _card),
                   [this](int32_t result, const std::string& message) { StartRound(result, message); }))
    RestoreChips();
}

void Game::ShowChips(int64_t chips) {
  if (!texts_chip.empty() && texts_chip[0]) texts_chip[0]->SetNumber(chips, 0.2f);
}

// The counter is set from the account and not by adding the stake back, so calling this twice does
// no harm and a balance changed in the meantime is shown correctly.
void Game::RestoreChips() {
  _startRoundPending = false;
  if (_userData) ShowChips(_userData->chip);
}

// --- The answer ---

void Game::StartRound(int32_t result, const std::string& message) {
  (void)message;
  _startRoundPending = false;
  EndLoading();
  // A positive result alone is not enough: the configuration was emptied at the send, so finding
  // none here means that this answer brought none. The player stays in the room with the counter
  // put back.
  if (result <= 0 || !Statics::RoundConfigData) {
    RestoreChips();
    ShowAlert(themeView ? themeView : currentView, "Network Connection", "Network Error", "Try Again",
              nullptr, true, false);
    return;
  }
  // Taking the new serial makes routines of an earlier round end at their next wake. The local
  // copy is what the countdown and the signs compare against.
  int32_t round = ++_roundSerial;
  timer_played = 0;
  timer_paused = 0;
  isRoundOver = false;

  // The shuffle draws without replacement: a random entry moves from _balls_more to _balls_pool
  // until the first is empty, so each number from 1 to 75 occurs once. If every draw gives 0, the
  // order is 1, 2, 3 and so on. CallBall later takes from the front.
  _balls_pool.clear();
  _balls_more.clear();
  for (int32_t n = 1; n <= 75; ++n) _balls_more.push_back(n);
  auto& random = platform::TheRandom();
  while (!_balls_more.empty()) {
    int32_t i = random.Range(0, static_cast<int32_t>(_balls_more.size()) - 1);
    _balls_pool.push_back(_balls_more[i]);
    _balls_more.erase(_balls_more.begin() + i);
  }

  SetCards();
  SetPlayers();

  // The balls of the last round are still on the stand when the player has gone back to the room,
  // so they are removed only now.
  for (auto& ball : balls)
    if (ball) ball->Destroy();
  balls.clear();
  ResetNumberBoard();
  ResetPowerupGage();
  if (boost_board)
    for (size_t i = boost_board->ChildCount(); i-- > 0;) boost_board->GetChild(i).Destroy();

  // Started last, when the pool, the cards and the boards already belong to the new round.
  GetNode().StartRoutine(Countdown(round));
}

void Game::ResetPowerupGage() {
  // The values are reset before the gauge is looked at, so they start from zero even when there is
  // no gauge to draw.
  _powerup_gage = 0;
  _powerup_status = 0;
  _powerup_shop_offer = false;
  if (!powerupGage) return;
  // The frame keeps its gauge; an offered power-up button goes.
  for (size_t i = powerupGage->ChildCount(); i-- > 0;)
    if (powerupGage->GetChild(i).GetName() != "Powerup BG") powerupGage->GetChild(i).Destroy();
  if (auto* fill = powerupGage->Find("Powerup BG")) {
    if (auto* image = fill->GetComponent<engine::Image>()) {
      image->SetColor(engine::Color::White());
      image->SetFillAmount(0);
    }
    if (auto* cover = fill->Find("Powerup Off")) cover->SetActive(true);
  }
}

// --- The deal ---

void Game::SetCards() {
  // Every slot starts as an empty reference and stays one if there is no card panel, which is why
  // later loops test each card before using it.
  _cards.assign(std::max(_card, 0), {});
  // The two-by-two page needs both a tall screen and more than two cards. Two cards on a tall
  // screen still lie side by side at full size.
  const bool four = W_HEIGHT > 850 && _card > 2;
  const int32_t a = four ? 4 : 2;
  // This is the card count divided by the page size, rounded up: 3 cards at two a page give (3 -
  // 1) / 2 + 1 = 2 pages, 8 cards at four a page give 7 / 4 + 1 = 2. At least one page is made
  // even without cards.
  const int32_t count = std::max((_card - 1) / a + 1, 1);
  const engine::Vec2 scale = four ? engine::Vec2(0.78f, 0.72f) : engine::Vec2(1, 1);
  if (!card_panel) return;
  if (auto* scroll = card_panel->GetComponent<engine::ScrollArea>()) scroll->SetVertical(_card > a);

  std::vector<engine::Ref<engine::Node>> pages;
  for (int32_t p = 0; p < count; ++p) {
    engine::Node& page = GetScene().CreateNode("Page");
    page.SetSizeDelta(card_panel->GetSize());
    pages.emplace_back(page);
  }
  auto slot = [&](int32_t s) -> engine::Vec2 {
    // Even slots go left and odd ones right. On a four-card page slots 0 and 1 form the upper row,
    // so slot 2 lies at (-220, -155).
    if (!four) return {s % 2 == 0 ? -230.0f : 230.0f, 45};
    return {s % 2 == 0 ? -220.0f : 220.0f, s % 4 < 2 ? 215.0f : -155.0f};
  };
  for (int32_t j = 0; j < _card; ++j) {
    // Division picks the page and the remainder picks the slot: with four a page, the fifth card
    // (j = 4) goes to page 1, slot 0. The card itself is told its number counted from 1.
    engine::Node& node = GetScene().CreateNode("Card", pages[j / a].Get());
    node.SetLocalPosition(slot(j % a));
    node.SetScale(scale);
    auto& card = node.AddComponent<Card>();
    _cards[j] = engine::Ref<Card>(card);
    card.Init(*this, _theme, j + 1, BOARD_X, BOARD_Y);
  }
  // Greyed stand-ins fill the empty slots of the last page.
  if (_card % a != 0) {
    engine::Node& last = *pages.back();
    // Filling starts at the first free slot. Three cards on a four-card page leave s = 3, placed
    // at (220, 215 - 370 = -155).
    for (int32_t s = _card % a; s < a; ++s) {
      engine::Node& empty = GetScene().CreateNode("Empty Card", &last);
      empty.SetLocalPosition(four ? engine::Vec2(s % 2 == 0 ? -220.0f : 220.0f, 215.0f - (s / 2) * 370.0f)
                                  : slot(s));
      empty.SetScale(scale);
      for (int32_t i = 0; i < BOARD_X; ++i) {
        // Columns are 80 apart and centred on the card: i from 0 to 4 gives x = -160, -80, 0, 80,
        // 160. The cells below use the same x, with rows 75 apart from y = -180 up to 120.
        engine::Node& top =
            Place(CreateSpriteImage("Cell Top", "cell", {78, 48}, engine::Color(1, 1, 1, 0.6f), 1), empty,
                  {(2 * i - 4) * 40.0f, 182.5f});
        Place(CreateLabel("Text", BINGO_FONT, std::string(1, "BINGO"[i]), 40, engine::Color(1, 1, 1, 0.6f),
                          {78, 48}, 4, 1),
              top, {0, 0});
        for (int32_t y = 0; y < BOARD_Y; ++y)
          Place(CreateSpriteImage("Cell_" + std::to_string(i) + "_" + std::to_string(y), "cell", {78, 73},
                                  engine::Color(1, 1, 1, 0.5f), 1),
                empty, {(2 * i - 4) * 40.0f, (2 * y - 4) * 37.5f - 30});
      }
    }
  }
  if (auto* pager = card_panel->GetComponent<PagingVertical>()) pager->SetPages(pages, 1);
}

// --- Countdown, READY and START ---

engine::Routine Game::Countdown(int32_t round) {
  engine::Ref<engine::Node> room = themeView ? themeView : currentView;
  if (!room) co_return;
  // CancelRound finds this overlay by its name under the room, so the name must stay the same in
  // both places.
  engine::Node& overlay = CreateImage("CountDown", "", {S_WIDTH, S_HEIGHT}, engine::Color(0, 0, 0, 0.3f), 0);
  Place(overlay, *room, {0, 0});
  // CancelRound may destroy the overlay while this routine sleeps, so it is reached through a
  // reference that is tested before each use.
  engine::Ref<engine::Node> shown(overlay);
  engine::Node& banner =
      Place(CreateImage("Black Banner", "", {S_WIDTH, 220}, engine::Color(0, 0, 0, 0.62f), 0), overlay,
            {S_WIDTH, W_POSITION.y});
  banner.AddComponent<Animating>().MoveTo(0.5f, {0, W_POSITION.y}, 0);
  Place(CreateLabel("Title", COMMON_FONT, "ROUND STARTS IN", 50, engine::Color::White(), {700, 70}, 4, 1),
        banner, {0, 60})
      .GetComponent<engine::Text>()
      ->SetOutline({engine::Color::Black(), {1, -1}});
  auto& label = *Place(CreateLabel("Timer", COMMON_FONT, "", 100, engine::Color::White(), {500, 150}, 3, 1),
                       banner, {130, -40})
                     .GetComponent<engine::Text>();
  engine::Ref<engine::Text> timerLabel(label);
  engine::Node& card =
      Place(CreateSpriteImage("Card Count", "card_" + std::to_string(_card), {0, 0}, 0), banner, {320, 0});
  Place(CreateLabel("Text", NUMBER_FONT, std::to_string(_card), 50, engine::Color::White(), {100, 70}, 4, 1),
        card, {0, 0});

  // The length is drawn anew for every round. With n = 5 the timer runs from 00:05 to 00:01, and
  // the tick sounds at 3, 2 and 1.
  int32_t n = platform::TheRandom().Range(5, 11);
  for (int32_t i = 0; i < n; ++i) {
    int32_t left = n - i;
    if (left <= 3) PlaySound(tickSound, 1, 0);
    if (timerLabel) timerLabel->SetText(std::string("00:") + (left < 10 ? "0" : "") + std::to_string(left));
    co_await engine::WaitSeconds{1};
    // Tested after every second, the last one included, so a cancelled round never gets as far as
    // switching the views below.
    if (round != _roundSerial) {
      if (shown) shown->Destroy();
      co_return;
    }
  }
  if (shown) shown->Destroy();

  if (gameBackgroundImage) {
    const auto* theme = ThemeAt(_theme);
    std::string picture =
        "Images/Themes/background_" + (theme ? theme->theme_name.value_or("") : std::string());
    if (auto* image = gameBackgroundImage->GetComponent<engine::Image>()) {
      // A picture that can't be loaded leaves the background as it was. The native size has to be
      // set before measuring, because the larger of the two ratios is what makes the picture cover
      // the screen: 1000 x 500 on a screen of 1200 x 700 needs max(1.2, 1.4) = 1.4.
      if (auto sprite = engine::Resources::Instance().LoadSprite(picture)) {
        image->SetSprite(sprite);
        image->SetNativeSize();
        engine::Vec2 size = gameBackgroundImage->GetSize();
        if (size.x > 0 && size.y > 0)
          gameBackgroundImage->SetScale(std::max(S_WIDTH / size.x, S_HEIGHT / size.y));
      }
    }
  }
  if (gameView) gameView->SetActive(true);
  if (mainView) mainView->SetActive(false);
  if (themeView) themeView->SetActive(false);
  currentView = gameView;
  GetNode().StartRoutine(Ready(round));
}

engine::Routine Game::Ready(int32_t round) {
  if (isPlaying || !gameView) co_return;
  // A clear container holds the sign, so destroying this one node takes the text with it.
  engine::Node& sign = CreateImage("StartSign", "", {W_WIDTH, W_HEIGHT}, engine::Color::Clear(), 0);
  Place(sign, *gameView, W_POSITION);
  engine::Ref<engine::Node> signNode(sign);
  engine::Ref<engine::Text> text(Sign(sign));
  PlaySound(bellSound, 1, 0);

  struct Step {
    const char* material;
    const char* text;
    float wait;
  };
  // The first step is a second of silence after the bell with no text. The three waits add up to
  // 3.5 s, so after a countdown of 5 s play begins at 8.5 s.
  const Step steps[] = {
      {"", "", 1},
      {"Fonts & Materials/PaytoneOne-Regular SDF Green Outline",
       "<gradient=\"Light to Dark Green - Vertical\">READY<i>!</i></gradient>", 1},
      {"Fonts & Materials/PaytoneOne-Regular SDF Red Outline",
       "<gradient=\"Red to Yellow\">START<i>!</i></gradient>", 1.5f},
  };
  for (const auto& step : steps) {
    if (text && *step.material) {
      text->SetMaterial(step.material);
      text->SetText(step.text);
    }
    co_await engine::WaitSeconds{step.wait};
    // The sign can vanish without this routine, since GoBackToTheme clears the round's overlays.
    // Either sign of a round left behind ends the routine before play is switched on.
    if (round != _roundSerial || !signNode) {
      if (signNode) signNode->Destroy();
      co_return;
    }
  }
  if (text) {
    text->SetText("");
    text->SetMaterial("Fonts & Materials/PaytoneOne-Regular Atlas Material");
  }

  // The room's addons, each on its own cell of every card, never on the centre.
  std::vector<Cell::Addon> addons;
  if (const auto* theme = ThemeAt(_theme)) {
    const std::pair<int32_t, Cell::Addon> kinds[] = {
        {theme->addon_chip, Cell::Addon::Chip},   {theme->addon_coin, Cell::Addon::Coin},
        {theme->addon_exp, Cell::Addon::Exp},     {theme->addon_key, Cell::Addon::Key},
        {theme->addon_chest, Cell::Addon::Chest}, {theme->addon_collection, Cell::Addon::Collection},
    };
    // Each kind is capped at 24, the cells of a five-by-five card without its centre; a zero or
    // negative count adds nothing. Counts of 3, 3, 4, 1, 1 and 1 put 13 addons on every card.
    for (const auto& [count, kind] : kinds)
      for (int32_t k = 0; k < std::min(count, 24); ++k) addons.push_back(kind);
  }
  for (auto& card : _cards)
    if (card) card->PlaceAddons(addons, [](Cell::Addon kind) { return Statics::GetReward(kind); });

  // This must come before Wait is started, because Wait ends as soon as it finds isPlaying false.
  // Its delay of 0 brings the first ball at once.
  isPlaying = true;
  isRoundOver = false;
  GetNode().StartRoutine(Wait(0));
  UpdatePlayerBoard();
  signNode->Destroy();
}

// --- Ball calls ---

engine::Routine Game::Wait(float delay) {
  const int32_t round = _roundSerial;
  while (true) {
    // The wait ends when `timer` reaches timer_until or when play stops, so a stopped round
    // doesn't sit out the rest of its six seconds.
    timer = 0;
    timer_until = delay;
    engine::WaitUntil called([this] { return !(timer < timer_until && isPlaying); });
    co_await called;
    // Both tests are needed: a new round may have set isPlaying again by the time this one wakes,
    // and then only the serial tells them apart.
    if (!isPlaying || round != _roundSerial) co_return;
    // The end conditions are checked before the call, so the tick that ends a round brings no
    // ball. Claims are counted, not cards, and a cleared round takes precedence over an exhausted
    // table.
    const size_t claimed = Statics::UserRoundData ? Statics::UserRoundData->bingo_rank.size() : 0;
    if (claimed >= static_cast<size_t>(std::max(_card, 0))) {
      StopRound(false, "ROUND CLEARED");
      co_return;
    }
    if (!Statics::RoundData || Statics::RoundData->CountBingosLeft <= 0) {
      StopRound(false, "ROUND OVER");
      co_return;
    }
    CallBall();
    delay = 6;
    // Paused time is won back by shortening waits, by at most 5.5 s each, so half a second always
    // remains between balls. With 17 s to catch up the waits are 0.5, 0.5, 0.5, then 5.5, then 6
    // again.
    if (timer_paused > 0) {
      float m = std::min(timer_paused, 5.5f);
      timer_paused -= m;
      delay = 6 - m;
    }
  }
}

void Game::CallBall() {
  // With no stand to show it on, the ball stays in the pool.
  if (_balls_pool.empty() || !ballStand) return;
  int32_t n = _balls_pool.front();
  _balls_pool.erase(_balls_pool.begin());
  // The clips are indexed by the ball's own number, so number 1 uses entry 1.
  PlayCalling(callingSound[n]);

  // Each letter covers fifteen numbers: 15 gives 14 / 15 = 0 for B, 16 gives 1 for I, and 75 gives
  // 4 for O.
  int32_t column = (n - 1) / 15;
  engine::Node& ball = Place(CreateSpriteImage("Ball", "ball_" + std::to_string(column + 1), {100, 100}, 0),
                             *ballStand, {-200, 0});
  ball.SetScale(0);
  Place(CreateLabel("Number", NUMBER_FONT, std::to_string(n), 40, engine::Color::Black(), {100, 50}, 4, 1),
        ball, {0, -10});
  Place(
      CreateLabel("Letter", BUTTON_FONT, std::string(1, "BINGO"[column]), 23, COLOR[column], {100, 30}, 4, 1),
      ball, {0, 17});
  if (Statics::RoundData) Statics::RoundData->AddNumbersCalled(n);
  DaubBoard(n);

  // References to balls destroyed elsewhere are dropped first, since the positions below depend on
  // the count.
  balls.erase(std::remove_if(balls.begin(), balls.end(), [](const auto& b) { return !b; }), balls.end());
  const int32_t c = static_cast<int32_t>(balls.size());
  // The new ball isn't in the list yet. With four on the stand the oldest moves to 4 * 100 - 200 =
  // 200 and the youngest to -100, which frees -200 for the newcomer.
  for (int32_t k = 0; k < c; ++k)
    if (auto* anim = balls[k]->GetComponent<Animating>()) anim->MoveTo(0.3f, {(c - k) * 100.0f - 200, 0}, 0);
  balls.emplace_back(ball);
  // The sixth ball pushes the oldest off. It leaves the list now, while its node stays two more
  // seconds to finish shrinking.
  if (balls.size() > 5) {
    if (auto* anim = balls.front()->GetComponent<Animating>()) anim->ScaleTo(0.3f, 0, 0);
    balls.front()->Destroy(2);
    balls.erase(balls.begin());
  }
  ball.AddComponent<Animating>().Popup(0, 1, 1.2f);

  for (auto& player : _players)
    if (player) player->Daub(n);
}

// --- Ending a round ---

void Game::StopRound(bool forced, const std::string& text) {
  // A round that ends by itself stays live until RoundOver has waited its half second, then leads
  // to the results. A forced stop ends play at once, ignores the text and shows no results.
  if (!forced) {
    GetNode().StartRoutine(RoundOver(text));
    return;
  }
  CancelRound();
  if (_userData) ShowChips(_userData->chip);
  if (callingSource) callingSource->Stop();
  GoBackToTheme();
}

void Game::CancelRound() {
  // The cleared flag ends the call wait, and the new serial ends the countdown, the signs and a
  // pending RoundOver.
  isPlaying = false;
  ++_roundSerial;
  // The countdown is drawn over the room; it goes with the round it counted down to, and the chip
  // counter, lowered by the whole stake, shows the account again.
  if (themeView)
    if (auto* overlay = themeView->Find("CountDown")) {
      overlay->Destroy();
      RestoreChips();
    }
}

// The text is taken by value because the routine outlives the call that started it; a reference
// would dangle after the first wait.
engine::Routine Game::RoundOver(std::string sign_text) {
  const int32_t round = _roundSerial;
  co_await engine::WaitSeconds{0.5f};
  // The round may have been left during that half second, or another RoundOver may already have
  // shown its sign. Only the first to pass here goes on.
  if (!isPlaying || isRoundOver || round != _roundSerial || !gameView) co_return;
  isPlaying = false;
  isRoundOver = true;
  engine::Node& overlay = CreateImage("RoundOver", "", {S_WIDTH, S_HEIGHT}, engine::Color::Clear(), 0);
  Place(overlay, *gameView, {0, 0});
  engine::Text& text = Sign(overlay);
  text.SetMaterial("Fonts & Materials/PaytoneOne-Regular SDF Red Outline");
  text.SetText("<gradient=\"Red to Yellow\">" + sign_text + "<i>!</i></gradient>");
  PlaySound(bellSound, 1, 0);
  // The removal is scheduled here and not after the wait, so the sign goes even if the routine
  // ends early.
  overlay.Destroy(4.5f);
  co_await engine::WaitSeconds{4.5f};
  if (round != _roundSerial) co_return;  // left for the room meanwhile
  ShowResults();
}

void Game::GoBackToTheme() {
  // The first two children are the lasting round screen; everything above them is an overlay of
  // the round. Going from the end keeps the remaining indexes valid.
  if (gameView)
    for (size_t i = gameView->ChildCount(); i > 2; --i) gameView->GetChild(i - 1).Destroy();
  // The room can have been destroyed while the round was running.
  if (!themeView) {
    // Rebuilt by its kind; the room sets itself as the current view.
    OpenTheme(_theme);
  }
  if (!themeView) {
    GoBackToMain(_theme);  // never an empty screen
    return;
  }
  SetTopBarView(themeView, false);
  if (gameView) gameView->SetActive(false);
  if (mainView) mainView->SetActive(false);
  themeView->SetActive(true);
  currentView = themeView;
}

// --- Lookups ---

int32_t Statics::GetReward(Cell::Addon type) {
  // Without a configuration every addon is worth 0, and so are kinds with no case below, such as
  // Collection.
  if (!RoundConfigData) return 0;
  const auto& config = *RoundConfigData;
  switch (type) {
    case Cell::Addon::Coin:
      return config.coin_cell;
    case Cell::Addon::Chip:
      return config.chip_cell;
    case Cell::Addon::Exp:
      return config.exp_cell;
    case Cell::Addon::Chest:
      return config.chest_cell;
    case Cell::Addon::Key:
      return config.key_cell;
    case Cell::Addon::Piece:
      return config.piece_cell;
    default:
      return 0;
  }
}

}  // namespace game
