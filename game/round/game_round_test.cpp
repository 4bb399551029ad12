// The round from the room's play control to the return to the room, on the virtual clock with
// the scripted transport and a seeded (or scripted) random generator.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/button.h"
#include "engine/engine.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "game/round/card.h"
#include "game/round/round_flow_fixture.h"
#include "game/round/statics.h"
#include "game/ui/labeled_button.h"
#include "game/ui/labeled_image.h"

namespace game {
namespace {

using testing::RoundFlowFixture;

// Helpers shared by the round tests: what was played, presses by path, and the state expected
// after leaving a round. Each press goes through the button's own click, so the handlers wired to
// it run too.
class RoundFlowTest : public RoundFlowFixture {
 protected:
  // Clips played since the last clear, by name.
  static std::vector<std::string> Played() {
    std::vector<std::string> clips;
    for (const auto& record : engine::AudioDevice::Current().Records()) clips.push_back(record.clip);
    return clips;
  }
  static size_t Count(const std::vector<std::string>& clips, const std::string& clip) {
    return static_cast<size_t>(std::count(clips.begin(), clips.end(), clip));
  }
  void Press(const std::string& path) {
    engine::Node* node = _engine->GetScene().Find(path);
    // A failed assertion here leaves only this helper, not the test that called it, so the test
    // goes on and may fail again further down.
    ASSERT_NE(node, nullptr) << path;
    node->GetComponent<engine::Button>()->Click();
  }
  // Presses the confirmation's button ("OK Button" for EXIT, "Cancel Button" for NO!).
  void Confirm(const std::string& button) {
    auto confirms = FindAll("Confirm");
    // Exactly one dialog must be open; a second one stacked on top would make the press ambiguous.
    ASSERT_EQ(confirms.size(), 1u);
    confirms[0]->Find("Popup/" + button)->GetComponent<engine::Button>()->Click();
  }
  // The game back in the room: the room shows, the round screen does not.
  void ExpectInTheRoom() {
    EXPECT_EQ(game->currentView, game->themeView);
    EXPECT_TRUE(game->themeView->IsActiveSelf());
    EXPECT_FALSE(game->gameView->IsActiveSelf());
    EXPECT_FALSE(Game::isPlaying);
  }
};

// Four cards at 2 chips each cost 8, so the counter goes from 100 to 92. The request carries the
// user 7, the theme_id 3 and the 4 cards, while the stored preference holds the room's position in
// the list, 1.
TEST_F(RoundFlowTest, StartSendsTheRoomAndCardsAndChargesTheCounterOnly) {
  InRoom(1, 100);
  AnswerNext("/play/startRound", StartAnswer(92));
  game->OnCard(4);
  ASSERT_EQ(Sent("/play/startRound"), 1u);
  EXPECT_EQ(InfoFields(_transport.SentRequests().back().url), (std::vector<std::string>{"7", "3", "4"}));
  EXPECT_EQ(Texts(*game->loadingView).back(), "Waiting New Round...");
  // No time has run yet, so the answer hasn't been handled and the account still holds 100. It
  // becomes 92 only after the run below.
  EXPECT_EQ(game->_userData->chip, 100);  // the account is the server's to change
  EXPECT_EQ(Statics::UserRoundData->used_chip, 8);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", -1), 1);
  Run(0.3f);
  EXPECT_EQ(ChipCounter(), 92);
  EXPECT_TRUE(Shows("CountDown"));
  EXPECT_FALSE(game->loadingView->IsActiveSelf());
  EXPECT_EQ(game->_userData->chip, 92);
  // All 75 balls are still in the pool, because none is called during the countdown.
  EXPECT_EQ(game->_balls_pool.size(), 75u);
  EXPECT_EQ(game->_cards.size(), 4u);
}

TEST_F(RoundFlowTest, StartThatFailsLeavesThePlayerInTheRoomWithTheAccountsChips) {
  struct Case {
    const char* what;
    platform::HttpResponse answer;
    // This case shows that SendStartRound empties the old configuration; if it were kept, the
    // answer would pass for a complete one and the countdown would begin.
    bool stale_config;  // a configuration left from the round before
    const char* alert;
  };
  using platform::HttpResponse;
  const Case cases[] = {
      {"refused", HttpResponse::Ok(R"({"result":0,"message":"Not enough chips."})"), false,
       "Network Connection"},
      {"negative result", HttpResponse::Ok(R"({"result":-1})"), false, "Network Connection"},
      {"no configuration", HttpResponse::Ok(StartAnswer(100, false)), false, "Network Connection"},
      {"only last round's configuration", HttpResponse::Ok(StartAnswer(100, false)), true,
       "Network Connection"},
      {"configuration without a chest reward",
       HttpResponse::Ok(R"({"result":1,"round_config_packet":{"chip_cell":1,"chest_cell":0}})"), false,
       "Network Connection"},
      {"transport failure", HttpResponse::Failure(platform::HttpOutcome::ConnectionError, "refused"), false,
       "Connection Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is torn down and set up again for each case, so no alert, counter or pending
    // request carries over to the next.
    TearDown();
    SetUp();
    InRoom(1, 100);
    if (c.stale_config) Statics::RoundConfigData = protocol::RoundConfigData{.chest_cell = 1};
    // The answer takes half a second, so the check at 0.3 s falls while the request is still out
    // and the one after it falls when the failure has been handled.
    _transport.Expect(std::string(testing::TEST_SERVER) + "/play/startRound", c.answer, 0.5);
    game->OnCard(4);
    Run(0.3f);
    EXPECT_EQ(ChipCounter(), 92);  // lowered while the request was out...
    Run(1);
    EXPECT_TRUE(AlertShown(c.alert));
    EXPECT_EQ(ChipCounter(), 100);  // ...and back to the account's
    EXPECT_FALSE(Shows("CountDown"));
    EXPECT_FALSE(game->loadingView->IsActiveSelf());
    // Twenty seconds outlast the longest countdown and the signs, at most 11 + 3.5 s, so a round
    // started by mistake would be live by now.
    Run(20);
    EXPECT_FALSE(Game::isPlaying);
    EXPECT_EQ(game->currentView, game->themeView);
  }
}

// With 8 chips and a cost of 2 per card, four cards take the whole balance and five would need 10.
// The refused picks must leave the counter alone too, since it is lowered only when a request is
// made.
TEST_F(RoundFlowTest, ExactlyTheCostStartsAndOneChipLessSendsNothing) {
  InRoom(1, 8);
  game->OnCard(0);
  EXPECT_EQ(Sent("/play/startRound"), 0u);
  game->OnCard(5);  // 10 chips
  EXPECT_EQ(Sent("/play/startRound"), 0u);
  EXPECT_EQ(ChipCounter(), 8);
  game->OnCard(4);
  EXPECT_EQ(Sent("/play/startRound"), 1u);
}

TEST_F(RoundFlowTest, SpecialRoomPaysCardsTimesBet) {
  InRoom(0, 100);
  // The count and the bet are set directly because OnPlay reads both from the game instead of
  // taking them as arguments.
  game->_card = 3;
  game->_bet = 30;
  game->OnPlay();
  EXPECT_EQ(Sent("/play/startRound"), 1u);
  EXPECT_EQ(InfoFields(_transport.SentRequests().back().url), (std::vector<std::string>{"7", "1", "3"}));
  EXPECT_EQ(Statics::UserRoundData->used_chip, 90);
  // No time has passed since the first request, so the account still holds 100. The new stake of 3
  // * 34 = 102 is too much, and the number of requests stays at one.
  game->_bet = 34;  // 102 chips
  game->OnPlay();
  EXPECT_EQ(Sent("/play/startRound"), 1u);
}

TEST_F(RoundFlowTest, CountdownSignsAndABallAtOnceThenEverySixSeconds) {
  testing::ScriptedRandom lowest({});  // every draw takes its low end: a countdown of 5, balls 1, 2, 3...
  platform::ScopedRandom scoped(lowest);
  InRoom(1, 100);
  // Earlier sounds are forgotten here, so the tick and bell counts below belong to this round
  // alone.
  engine::AudioDevice::Current().ClearRecords();
  StartRound(2);
  auto timer = [&] { return Texts(*FindAll("CountDown")[0]); };
  std::vector<std::string> shown;
  for (int s = 0; s < 5; ++s) {
    ASSERT_TRUE(Shows("CountDown"));
    // The overlay's texts come in the order of creation: the title is first and the timer second.
    shown.push_back(timer()[1]);
    Run(1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"00:05", "00:04", "00:03", "00:02", "00:01"}));
  // Only 3, 2 and 1 tick, however long the countdown was.
  EXPECT_EQ(Count(Played(), "Sounds/tick"), 3u);
  EXPECT_FALSE(Shows("CountDown"));
  EXPECT_EQ(game->currentView, game->gameView);
  EXPECT_TRUE(game->gameView->IsActiveSelf());
  EXPECT_FALSE(game->themeView->IsActiveSelf());

  // Bell, READY, START, a pause, then play.
  auto sign = [&] { return Texts(*FindAll("StartSign")[0]).at(0); };
  EXPECT_EQ(Count(Played(), "Sounds/bell"), 1u);
  EXPECT_EQ(sign(), "");
  Run(1);
  EXPECT_EQ(sign(), "<gradient=\"Light to Dark Green - Vertical\">READY<i>!</i></gradient>");
  Run(1);
  EXPECT_EQ(sign(), "<gradient=\"Red to Yellow\">START<i>!</i></gradient>");
  // START stays for 1.5 s. The first run stops just short of its end and the next one passes it,
  // which pins the moment at which play begins.
  Run(1.3f);
  EXPECT_FALSE(Game::isPlaying);
  Run(0.3f);
  EXPECT_TRUE(Game::isPlaying);
  EXPECT_FALSE(Shows("StartSign"));
  // The first ball comes with the start of play, not six seconds later.
  EXPECT_EQ(BallNumbers(), (std::vector<std::string>{"1"}));
  EXPECT_EQ(Count(Played(), "Sounds/m_1"), 1u);
  // The board counts from 0, so the entry for ball 1 is index 0.
  EXPECT_EQ(game->numbers_board[0]->Label()->GetColor(), engine::Color::White());

  // Every card carries the room's addons (3 + 3 + 4 + 1 + 1 + 1), none on the centre.
  for (auto& card : game->_cards) {
    int addons = 0;
    for (int x = 0; x < 5; ++x)
      for (int y = 0; y < 5; ++y) addons += static_cast<int>(card->GetCell(x, y)->Addons().size());
    // The sum is the same on every card, because each card gets the same list of addons.
    EXPECT_EQ(addons, 13);
    EXPECT_TRUE(card->GetCell(2, 2)->Addons().empty());
  }

  // Opponents dealt by the lowest draws would all claim column B by the fifth ball and end the
  // round; without them the stand can fill up.
  game->_players.clear();
  // The two runs stop just before and just after the six-second mark, so both an early and a late
  // second ball would fail.
  Run(5.9f);
  EXPECT_EQ(BallNumbers().size(), 1u);
  Run(0.2f);
  EXPECT_EQ(BallNumbers(), (std::vector<std::string>{"1", "2"}));
  // Thirty seconds bring five more balls, seven in all, of which the stand keeps 3 to 7.
  Run(6 * 5);
  // At most five on the stand, the newest at the left.
  EXPECT_EQ(game->balls.size(), 5u);
  EXPECT_EQ(BallNumbers().back(), "7");
  // The half second lets the slide of 0.3 s finish before the positions are read. The oldest of
  // five ends at 4 * 100 - 200 = 200.
  Run(0.5f);
  EXPECT_FLOAT_EQ(game->balls.back()->GetLocalPosition().x, -200);
  EXPECT_FLOAT_EQ(game->balls.front()->GetLocalPosition().x, 200);
}

TEST_F(RoundFlowTest, PausedTimeIsCaughtUpByShorterWaits) {
  InRoom(1, 100);
  StartRound(1);
  ASSERT_TRUE(RunUntilPlaying());
  game->_players.clear();  // no opponent may end the round meanwhile
  // Play can be live a few frames before the first ball is called. The waits are measured from
  // that ball, so it has to be out first.
  for (int i = 0; i < 10 && game->_balls_pool.size() == 75; ++i) Step();
  ASSERT_EQ(game->_balls_pool.size(), 74u);
  game->timer_paused = 17;  // seconds of a pause still to catch up
  std::vector<float> waits;
  float since = 0;
  size_t left = game->_balls_pool.size();
  // The time limit ends the loop if the calls stop coming; the size check below then reports the
  // failure.
  while (waits.size() < 6 && since < 10) {
    Step();
    since += 1.0f / 60;
    if (game->_balls_pool.size() != left) {
      left = game->_balls_pool.size();
      waits.push_back(since);
      since = 0;
    }
  }
  // The first wait was already set to 6 s when the paused time was written. The next three take
  // off 5.5 s each, 16.5 of the 17; the half second left over makes one wait of 5.5, and then the
  // rhythm is normal again.
  const std::vector<float> expected{6, 0.5f, 0.5f, 0.5f, 5.5f, 6};
  ASSERT_EQ(waits.size(), expected.size());
  // The tolerance is about three frames of 1/60 s, since a wait can only end on a frame.
  for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], expected[i], 0.05f) << "wait " << i;
}

TEST_F(RoundFlowTest, RoundEndsBetweenBallsWhenTheCardsOrTheTableRunOut) {
  struct Case {
    const char* what;
    int32_t cards;
    // Only the number of entries decides whether the cards are cleared, so one card with two
    // claims ends the round just as two claimed cards do.
    std::vector<int32_t> ranks;  // the player's claims
    bool table_empty;
    const char* sign;  // nullptr: the round goes on
  };
  // The last case is the counterpart: one claim on two cards leaves the round running and the next
  // ball is called as usual.
  const Case cases[] = {
      {"both cards claimed", 2, {0, 1}, false, "ROUND CLEARED<i>!</i>"},
      {"two claims on one card between two balls", 1, {0, 1}, false, "ROUND CLEARED<i>!</i>"},
      {"the table's last bingo", 2, {}, true, "ROUND OVER<i>!</i>"},
      {"one card of two claimed", 2, {0}, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    InRoom(1, 100);
    StartRound(c.cards);
    ASSERT_TRUE(RunUntilPlaying());
    // One second after the start lies between two balls. The claims are written straight into the
    // round's record, so nothing changes until Wait looks at them at the next tick.
    Run(1);
    Statics::UserRoundData->bingo_rank = c.ranks;
    if (c.table_empty) Statics::RoundData->CountBingosLeft = 0;
    size_t balls = game->_balls_pool.size();
    // This brings the time to about 6.2 s of play, past the tick at 6 s but short of the end of
    // the half second that follows it.
    Run(5.2f);  // the next tick
    if (!c.sign) {
      EXPECT_TRUE(Game::isPlaying);
      EXPECT_EQ(game->_balls_pool.size(), balls - 1);
      continue;
    }
    EXPECT_EQ(game->_balls_pool.size(), balls);  // no ball at the tick that ends the round
    EXPECT_TRUE(Game::isPlaying);                // live for half a second more
    // Now the half second is over, and the sign is up with play stopped.
    Run(0.6f);
    EXPECT_FALSE(Game::isPlaying);
    EXPECT_TRUE(game->isRoundOver);
    ASSERT_TRUE(Shows("RoundOver"));
    EXPECT_EQ(Texts(*FindAll("RoundOver")[0]).at(0),
              std::string("<gradient=\"Red to Yellow\">") + c.sign + "</gradient>");
    // The sign lasts 4.5 s; just past that the results have replaced it.
    Run(4.6f);
    EXPECT_FALSE(Shows("RoundOver"));
    EXPECT_TRUE(Shows("Results"));  // the round's results, not settled before the player goes on
    EXPECT_EQ(Sent("/play/endRound"), 0u);
  }
}

TEST_F(RoundFlowTest, WholeRoundWithEveryCallDaubedEndsAndReturnsToTheRoom) {
  InRoom(1, 100);
  StartRound(4);
  ASSERT_TRUE(RunUntilPlaying());
  // Taps every called number on every card and presses BINGO! whenever it lights.
  for (int step = 0; Game::isPlaying && step < 80 * 24; ++step) {
    Run(0.25f);
    for (auto& card : game->_cards) {
      // Every called number is tapped again at each step, including cells that were tapped before.
      for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
          if (Statics::RoundData->IsNumberCalled(card->Number(x, y))) card->OnCellTap(x, y);
      // A card may have no button to press, and a button that isn't lit is left alone.
      auto* bingo = card->BingoButton() ? card->BingoButton()->Button() : nullptr;
      if (bingo && bingo->IsInteractable()) bingo->Click();
    }
  }
  ASSERT_FALSE(Game::isPlaying);
  EXPECT_TRUE(game->isRoundOver);
  const auto& ranks = Statics::UserRoundData->bingo_rank;
  // The shuffle and the opponents decide which ending comes, so both are accepted. The expected
  // sign follows the order in Wait: enough claims mean ROUND CLEARED even if the table has run out
  // too.
  const bool cleared = ranks.size() >= 4;
  EXPECT_TRUE(cleared || Statics::RoundData->CountBingosLeft <= 0);
  ASSERT_TRUE(Shows("RoundOver"));
  EXPECT_EQ(Texts(*FindAll("RoundOver")[0]).at(0), std::string("<gradient=\"Red to Yellow\">") +
                                                       (cleared ? "ROUND CLEARED" : "ROUND OVER") +
                                                       "<i>!</i></gradient>");
  // Longer than the 4.5 s of the sign, so the results have opened by now.
  Run(5);
  // The results: once their buttons have come, going on settles the round and leads to the room.
  ASSERT_TRUE(Shows("Results"));
  EXPECT_EQ(Sent("/play/endRound"), 0u);
  Run(5);
  engine::Node* buttons = FindAll("Results")[0]->Find("Popup/Buttons");
  // Which of the two buttons is there depends on the results, and either one leads on.
  engine::Node* next =
      buttons->Find("Skip Button") ? buttons->Find("Skip Button") : buttons->Find("Continue Button");
  ASSERT_NE(next, nullptr);
  // The balance of 120 appears only in this answer, so finding it on the counter shows that the
  // settlement was handled before the return.
  AnswerNext("/play/endRound",
             R"({"result":1,"user_packet":{"user_id":7,"level":1,"chip":120,"coin":5400}})");
  next->GetComponent<engine::Button>()->Click();
  Run(1.5f);
  EXPECT_EQ(Sent("/play/endRound"), 1u);
  ExpectInTheRoom();
  EXPECT_EQ(ChipCounter(), 120);
}

TEST_F(RoundFlowTest, LeavingBeforePlayBeginsCancelsTheRound) {
  struct Case {
    const char* what;
    float after;  // seconds after the start answer
  };
  // With play due at 8.5 s, the three times fall into the countdown (up to 5 s), READY (6 to 7 s)
  // and START (7 to 8.5 s), each with its own routine to cancel.
  const Case cases[] = {
      {"during the countdown", 2},
      {"during READY", 6.2f},
      {"during START", 7.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    testing::ScriptedRandom lowest({});  // a countdown of 5 s, READY at 6 s, START at 7 s, play at 8.5 s
    platform::ScopedRandom scoped(lowest);
    InRoom(1, 100);
    StartRound(2);
    Run(c.after);
    if (c.after < 5) {
      // The countdown covers the room; the lost-connection alert is one way out of it.
      game->StopRound(true, "");
    } else {
      ASSERT_TRUE(Shows("StartSign"));
      Press("GameView/Theme Base/Pause Button");
      Confirm("OK Button");
    }
    // A tenth of a second is shorter than the waits of the countdown and the signs, so the
    // overlays must go with the stop itself and not when their routines next wake.
    Run(0.1f);
    ExpectInTheRoom();
    EXPECT_FALSE(Shows("CountDown"));
    EXPECT_FALSE(Shows("StartSign"));
    // Long past the moment at which play would have begun. A routine that missed the new serial
    // would have switched to the round screen or called a ball.
    Run(20);
    ExpectInTheRoom();
    EXPECT_TRUE(game->balls.empty());
    EXPECT_EQ(game->_balls_pool.size(), 75u);
  }
}

TEST_F(RoundFlowTest, ExitConfirmationGivesUpTheRoundUnreported) {
  InRoom(1, 100);
  StartRound(4);
  ASSERT_TRUE(RunUntilPlaying());
  Run(0.5f);
  EXPECT_EQ(ChipCounter(), 92);

  Press("GameView/Theme Base/Pause Button");
  auto confirms = FindAll("Confirm");
  ASSERT_EQ(confirms.size(), 1u);
  EXPECT_EQ(Texts(*confirms[0]),
            (std::vector<std::string>{"EXIT NOW?", "Are you sure? All your current winnings will be lost!",
                                      "NO<i>!</i>", "EXIT"}));
  Confirm("Cancel Button");
  // The dialog doesn't hold up the calls: with the half second from before, the second ball is due
  // in this run and must have come.
  Run(6.1f);
  EXPECT_TRUE(Game::isPlaying);
  EXPECT_EQ(game->balls.size(), 2u);

  Press("GameView/Theme Base/Pause Button");
  Confirm("OK Button");
  Run(0.3f);
  ExpectInTheRoom();
  EXPECT_EQ(ChipCounter(), 92);  // the server's balance: the stake stays spent
  // The stand keeps its two balls after the exit, so the same count 20 s later means that no
  // further ball was called.
  Run(20);
  EXPECT_EQ(game->balls.size(), 2u);
  EXPECT_EQ(Sent("/play/endRound"), 0u);
  // The cards stay readable until the next round; the round's overlays are gone.
  EXPECT_EQ(game->gameView->ChildCount(), 2u);
}

// The main view is another way out of the countdown and must cancel the round as well. Otherwise
// the countdown would end by showing the round screen over the lobby.
TEST_F(RoundFlowTest, LobbyDuringTheCountdownCancelsTheRound) {
  InRoom(1, 100);
  StartRound(2);
  Run(1);
  game->GoBackToMain(game->_theme);
  Run(20);
  EXPECT_FALSE(Game::isPlaying);
  EXPECT_EQ(game->currentView, game->mainView);
  EXPECT_TRUE(game->mainView->IsActiveSelf());
  EXPECT_FALSE(game->gameView->IsActiveSelf());
  EXPECT_FALSE(Shows("CountDown"));
  EXPECT_EQ(game->_balls_pool.size(), 75u);
}

TEST_F(RoundFlowTest, RoomDestroyedDuringTheRoundReopensByItsKind) {
  // Index 0 is the special room and 1 a normal one. They are built differently, so each has to
  // come back as its own kind.
  for (int32_t theme : {0, 1}) {
    SCOPED_TRACE(theme == 0 ? "special room" : "normal room");
    TearDown();
    SetUp();
    InRoom(theme, 100);
    game->_bet = 2;
    StartRound(2);
    ASSERT_TRUE(RunUntilPlaying());
    // A card-unlock list in any answer destroys the room under the round.
    ASSERT_TRUE(Request("/user/getQuest", R"({"result":1,"user_card_packet":[]})").called);
    // Makes sure that the room is really gone; with the room still there, the exit would take the
    // ordinary path and rebuild nothing.
    ASSERT_FALSE(game->themeView);
    Press("GameView/Theme Base/Pause Button");
    Confirm("OK Button");
    Run(0.5f);
    ASSERT_TRUE(game->themeView);
    ExpectInTheRoom();
    EXPECT_EQ(Shows("Play Button"), theme == 0);  // the special room's own control
    EXPECT_FALSE(Texts(*game->themeView).empty());
  }
}

TEST_F(RoundFlowTest, CardsArePagedByTheScreenShape) {
  struct Case {
    const char* what;
    int width, height;
    int32_t cards;
    size_t pages;
    // Greyed slots count as well, and they follow the cards because SetCards creates them last.
    std::vector<engine::Vec2> first_page;  // card or greyed slot positions on the first page
    size_t empty_slots;
  };
  // Wide screens take two cards a page, so eight need 4 pages and three leave one slot free on the
  // second page. Tall screens take four, so eight need 2. Two cards on a tall screen fall back to
  // the two-card layout, as four a page needs more than two cards.
  const Case cases[] = {
      {"wide, eight cards", 2340, 1080, 8, 4, {{-230, 45}, {230, 45}}, 0},
      {"wide, three cards", 2340, 1080, 3, 2, {{-230, 45}, {230, 45}}, 1},
      {"tall, eight cards", 2048, 1536, 8, 2, {{-220, 215}, {220, 215}, {-220, -155}, {220, -155}}, 0},
      {"tall, three cards", 2048, 1536, 3, 1, {{-220, 215}, {220, 215}, {-220, -155}, {220, -155}}, 1},
      {"tall, two cards: two a page", 2048, 1536, 2, 1, {{-230, 45}, {230, 45}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    platform::ScreenMetrics screen;
    screen.width = c.width;
    screen.height = c.height;
    screen.safe_area = {0, 0, c.width, c.height};
    // The screen has to be set before the room opens and the cards are dealt, because the deal
    // reads the height to choose its layout.
    _device->SetScreenForTests(screen);
    InRoom(1, 100);
    StartRound(c.cards);
    Step();
    engine::Node* content = game->card_panel->Find("Content");
    ASSERT_EQ(content->ChildCount(), c.pages);
    engine::Node& first = content->GetChild(0);
    ASSERT_EQ(first.ChildCount(), c.first_page.size());
    for (size_t i = 0; i < c.first_page.size(); ++i) {
      EXPECT_FLOAT_EQ(first.GetChild(i).GetLocalPosition().x, c.first_page[i].x);
      EXPECT_FLOAT_EQ(first.GetChild(i).GetLocalPosition().y, c.first_page[i].y);
    }
    // Counted over all pages, since the free slot of three cards on a wide screen is on the second
    // page and not on the first.
    EXPECT_EQ(FindAll("Empty Card").size(), c.empty_slots);
    EXPECT_EQ(FindAll("Card").size(), static_cast<size_t>(c.cards));
    // The slide button is of use only when there is another page to go to.
    EXPECT_EQ(game->gameView->Find("Theme Base/Slide Button")->IsActiveSelf(), c.pages > 1);
  }
}

TEST(RoundLookupTest, SelectRandomFollowsTheWeightsAndSkipsNegativeOnes) {
  struct Case {
    std::vector<int32_t> weights;
    std::deque<int32_t> draws;
    std::vector<int32_t> picks;
  };
  // In the fourth case the weights add up to 21, so draws run from 0 to 20: 0 to 4 pick index 1, 5
  // to 9 index 2, 10 to 13 index 4, and 19 and 20 index 9. In the last, -7 counts as nothing: 0 to
  // 2 pick index 0 and 3 picks index 2. Lists with no positive weight give -1.
  const Case cases[] = {
      {{}, {}, {-1}},
      {{0, 0}, {}, {-1}},
      {{-5, -1}, {}, {-1}},
      {{0, 5, 5, 0, 4, 3, 2, 0, 0, 2}, {0, 4, 5, 9, 10, 20}, {1, 1, 2, 2, 4, 9}},
      {{3, -7, 1}, {2, 3}, {0, 2}},
  };
  for (const auto& c : cases) {
    testing::ScriptedRandom random(c.draws);
    platform::ScopedRandom scoped(random);
    std::vector<int32_t> picks;
    for (size_t i = 0; i < c.picks.size(); ++i) picks.push_back(Game::SelectRandom(c.weights));
    EXPECT_EQ(picks, c.picks);
  }
}

TEST(RoundLookupTest, RewardOfEachAddonComesFromTheRoundConfiguration) {
  Statics::RoundConfigData.reset();
  EXPECT_EQ(Statics::GetReward(Cell::Addon::Coin), 0);
  // All the values differ, so a reward read from the wrong field would show up.
  Statics::RoundConfigData = protocol::RoundConfigData{
      .chip_cell = 1, .coin_cell = 10, .exp_cell = 5, .key_cell = 2, .chest_cell = 3, .piece_cell = 4};
  using A = Cell::Addon;
  const std::pair<A, int32_t> cases[] = {{A::Coin, 10}, {A::Chip, 1},       {A::Exp, 5},
                                         {A::Chest, 3}, {A::Key, 2},        {A::Piece, 4},
                                         {A::None, 0},  {A::Collection, 0}, {A::InstantBingo, 0}};
  for (const auto& [addon, reward] : cases) EXPECT_EQ(Statics::GetReward(addon), reward);
  // The configuration is shared by all tests in the program, so it is emptied again for the ones
  // that follow.
  Statics::RoundConfigData.reset();
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// A round in play with eight cards, some numbers daubed, written to <build>/screens/round/ for a
// person to look at.
class RoundScreenshot : public testing::RoundFlowFixture {};

TEST_F(RoundScreenshot, RoundInPlayWithEightCards) {
  engine::EngineOptions options;
  options.display = engine::DisplayMode::Headless;
  options.draw = engine::DrawPolicy::OnDemand;
  std::string error;
  // This engine takes the place of the one made by the fixture, so it has to exist before the room
  // is opened in it.
  _engine = engine::Engine::Create(options, &error);
  ASSERT_TRUE(_engine) << error;
  InRoom(1, 100);
  std::filesystem::path dir = std::filesystem::path(CORVELLA_BINARY_DIR) / "screens" / "round";
  std::filesystem::create_directories(dir);
  StartRound(8);
  Run(1);
  EXPECT_TRUE(_engine->Screenshot((dir / "countdown.png").string()));
  // The countdown's length is random, so the loop steps frame by frame until the sign appears, for
  // at most 20 s.
  for (int i = 0; i < 20 * 60 && !Shows("StartSign"); ++i) Step();
  // The sign is blank for its first second; 1.2 s lands inside READY.
  Run(1.2f);
  EXPECT_TRUE(_engine->Screenshot((dir / "ready.png").string()));
  ASSERT_TRUE(RunUntilPlaying());
  // The first ball comes with the start of play and each run of 6 s adds one, which makes the five
  // expected at the end.
  for (int ball = 0; ball < 4; ++ball) {
    Run(6);
    for (auto& card : game->_cards)
      for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
          if (Statics::RoundData->IsNumberCalled(card->Number(x, y))) card->OnCellTap(x, y);
  }
  Run(0.5f);
  // A round that had ended early would give a picture of the results instead, so play is checked
  // before the picture is taken.
  ASSERT_TRUE(Game::isPlaying);
  EXPECT_TRUE(_engine->Screenshot((dir / "round_in_play.png").string()));
  EXPECT_EQ(game->currentView, game->gameView);
  EXPECT_EQ(game->balls.size(), 5u);
}

}  // namespace
}  // namespace game
