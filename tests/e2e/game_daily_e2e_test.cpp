// The daily loop end to end: a new guest's daily bonus popup, its collection (plain, after a video,
// refused before its time), the reminders it leaves scheduled, and the notification switch. The real
// client in process on the virtual clock against corvella-server on loopback; amounts come from the
// server's database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "auto_daub.h"
#include "engine/button.h"
#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/ui/labeled_image.h"
#include "game/ui/timer.h"
#include "game_session.h"
#include "platform/clock.h"

namespace {

using e2e_test::GameSession;
using namespace std::chrono;

// Each test builds its own GameSession, logs in as a guest and drives the client by tapping node
// paths, with RunUntil and Advance moving time forward between steps. A result is then checked on
// both sides: the account read back from the server, and the nodes, game fields and scheduled
// notifications of the client. The helpers walk the node tree or the notification list and keep no
// state, except VideoOutcome, which sets static flags for its scope. Order matters throughout: a
// popup must have finished scaling in before it is tapped, and the balance to compare with is read
// before the action that changes it.
const std::string POPUP = "MainView/Daily Bonus/Popup";

// Creates the screens folder on demand, which does nothing if it already exists, so a screenshot
// can be the first thing written in a fresh build tree.
std::string Shot(const std::string& name) {
  std::filesystem::create_directories(std::string(CORVELLA_BINARY_DIR) + "/screens");
  return std::string(CORVELLA_BINARY_DIR) + "/screens/" + name;
}

// True once the node is active and neither it nor an ancestor is still scaled below 0.99 in x. The
// ancestors count because a popup grows as a whole: its button may have scale 1 while the popup
// around it is at 0.4. A missing node gives false, so this can be polled before the popup exists.
bool Grown(engine::Driver& driver, const std::string& path) {
  engine::Node* node = driver.Find(path);
  if (!node || !node->IsActiveInHierarchy()) return false;
  for (engine::Node* n = node; n; n = n->GetParent())
    if (n->GetScale().x < 0.99f) return false;
  return true;
}

// Collects the strings of all Text components in the subtree, the root's included, with an
// explicit stack. The last child is visited first, so the order is not that of the screen, and
// inactive nodes are not filtered out; use the result for membership tests, not for positions.
std::vector<std::string> Texts(engine::Node& node) {
  std::vector<std::string> out;
  std::vector<engine::Node*> stack{&node};
  while (!stack.empty()) {
    engine::Node* n = stack.back();
    stack.pop_back();
    if (auto* label = n->GetComponent<engine::Text>()) out.push_back(label->GetString());
    for (size_t i = 0; i < n->ChildCount(); ++i) stack.push_back(&n->GetChild(i));
  }
  return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Returns a copy of the first notification with this id, so the result stays valid when the
// schedule changes later, or nullopt when there is none.
std::optional<platform::LocalNotification> Scheduled(GameSession& session, int32_t id) {
  for (const auto& n : session.Notifications().Scheduled())
    if (n.id == id) return n;
  return std::nullopt;
}

// Counts the chips still in flight under MainView. Nodes already being destroyed are left out,
// since they can remain in the tree for a while after landing. Without a MainView the null root is
// skipped and the count is 0.
size_t Flying(GameSession& session) {
  size_t count = 0;
  std::vector<engine::Node*> stack{session.Drive().Find("MainView")};
  while (!stack.empty()) {
    engine::Node* n = stack.back();
    stack.pop_back();
    if (!n) continue;
    if (n->GetName() == "Flying Chip" && !n->IsDestroying()) ++count;
    for (size_t i = 0; i < n->ChildCount(); ++i) stack.push_back(&n->GetChild(i));
  }
  return count;
}

// Sets the outcome of rewarded videos for the enclosing scope. The flags are static and so shared
// by all sessions in the process; the destructor puts both to true rather than to their earlier
// values, so nested instances would not restore the outer one.
struct VideoOutcome {
  VideoOutcome(bool fill, bool completed) {
    game::RewardedAdsScript::standInFill = fill;
    game::RewardedAdsScript::standInCompleted = completed;
  }
  ~VideoOutcome() { game::RewardedAdsScript::standInFill = game::RewardedAdsScript::standInCompleted = true; }
};

TEST(GameDaily, ANewGuestCollectsTheDailyBonusAndItsRemindersAreScheduled) {
  e2e_test::GameSessionOptions options;
  options.display = engine::DisplayMode::Headless;
  GameSession session("daily-bonus", options);
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const auto before = session.ServerAccount();
  ASSERT_TRUE(before);

  // A second after the lobby the popup scales in, with base and puzzle chips of a level-1 player.
  session.Advance(0.5f);
  EXPECT_FALSE(driver.Find(POPUP)) << "too early";
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, POPUP + "/Collect Button"); }, 3));
  auto texts = Texts(*driver.Find(POPUP));
  EXPECT_TRUE(Has(texts, "BASE CHIPS"));
  EXPECT_TRUE(Has(texts, "PUZZLE BONUS"));
  EXPECT_TRUE(Has(texts, "12"));  // base and total
  EXPECT_TRUE(Has(texts, "0"));   // no puzzle tier completed yet
  // The video adds a fifth of the 12 chips, in whole chips: 12 / 5 = 2, so 14.
  EXPECT_TRUE(Has(texts, "14"));  // with the video
  auto shot = driver.Screenshot(Shot("corvella-daily-bonus.png"));
  EXPECT_TRUE(shot) << shot.message;

  ASSERT_TRUE(driver.Tap(POPUP + "/Collect Button"));
  ASSERT_TRUE(session.RunUntil([&] { return !driver.Find("MainView/Daily Bonus"); }, 5));
  EXPECT_EQ(session.ServerAccount()->chip, before->chip + 12);
  // Counted right as the popup goes, while the chips are still on their way; three seconds later
  // none may be left.
  EXPECT_EQ(Flying(session), 5u);
  EXPECT_FALSE(game.isDailyBonus);
  // The countdown and reminder 1 run to the server's next-bonus time, 23 hours on.
  const auto now = platform::TheClock().NowUtc();
  // The minute of tolerance covers the time between the server's answer and the reading of now.
  // The cast drops fractions, so 59.9 s counts as 59 and passes.
  EXPECT_LT(abs(duration_cast<seconds>(game.dailyBonus_time - (now + hours(23))).count()), 60);
  EXPECT_EQ(game.bonusButton->GetComponent<game::Timer>()->Target(), game.dailyBonus_time);
  auto one = Scheduled(session, 1);
  ASSERT_TRUE(one);
  EXPECT_LE(abs(duration_cast<seconds>(one->fire - game.dailyBonus_time).count()), 1);
  session.Advance(3);
  EXPECT_EQ(Flying(session), 0u);
  // Read after the chips have landed, so the counter has reached its final figure. A missing label
  // reads as an empty string and fails the comparison.
  EXPECT_EQ(driver.ReadText("MainView/TopBar/Chips/Count").value_or(""), std::to_string(before->chip + 12));

  // The come-back reminders and this year's greetings are scheduled.
  for (int32_t id : {201, 203, 207, 210, 215, 230}) EXPECT_TRUE(Scheduled(session, id)) << id;
  auto year = Scheduled(session, 1001);
  ASSERT_TRUE(year);
  EXPECT_GT(year->fire, now);
  // 367 days is a leap year's 366 and one to spare, so a greeting whose date has just passed may
  // be scheduled for the next year.
  EXPECT_LT(year->fire, now + hours(24 * 367));
  EXPECT_FALSE(Scheduled(session, 2405));  // a date gone by
}

TEST(GameDaily, TheVideoCreditsMoreAnAbortedOneNothingAndAnEarlyCollectionIsRefused) {
  GameSession session("daily-video");
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  const auto before = session.ServerAccount();
  ASSERT_TRUE(before);
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, POPUP + "/Rewarded Ad Button"); }, 3));
  {
    // A video is on offer but is not watched to its end. The block ends before the second tap, so
    // that one runs with both flags true again and is credited.
    VideoOutcome aborted(true, false);
    ASSERT_TRUE(driver.Tap(POPUP + "/Rewarded Ad Button"));
    session.Advance(1);
    EXPECT_TRUE(driver.Find(POPUP));
    EXPECT_EQ(session.ServerAccount()->chip, before->chip);
  }
  ASSERT_TRUE(driver.Tap(POPUP + "/Rewarded Ad Button"));
  ASSERT_TRUE(session.RunUntil([&] { return !driver.Find("MainView/Daily Bonus"); }, 5));
  EXPECT_EQ(session.ServerAccount()->chip, before->chip + 14);  // 12 and a fifth
  // Kept to show that the refused collection below does not move the next bonus time.
  const auto due = game.dailyBonus_time;

  // Asked again before its time (as a stale lobby would): the server refuses, nothing changes.
  game.isDailyBonus = true;
  game.ShowDailyBonus(game.mainView, 0);
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, POPUP + "/Collect Button"); }, 3));
  ASSERT_TRUE(driver.Tap(POPUP + "/Collect Button"));
  session.Advance(1);
  // A refusal leaves the popup open and the flag set, where a successful collection removes the
  // one and clears the other.
  EXPECT_TRUE(driver.Find(POPUP));
  EXPECT_EQ(session.ServerAccount()->chip, before->chip + 14);
  EXPECT_EQ(game.dailyBonus_time, due);
  EXPECT_TRUE(game.isDailyBonus);
}

TEST(GameDaily, TheNotificationSwitchTakesTheRemindersAwayAndBack) {
  GameSession session("daily-switch");
  ASSERT_TRUE(session.LoginAsGuest());
  game::Game& game = session.GetGame();
  session.Advance(2);
  ASSERT_TRUE(Scheduled(session, 201));
  game.SetNotificationSwitch(false);
  session.Advance(1);
  // The whole list must be empty, so the switch takes away the bonus reminder and the greetings as
  // well as the come-back ones.
  EXPECT_TRUE(session.Notifications().Scheduled().empty());
  game.OpenGame();  // the lobby again: still nothing while off
  session.Advance(1);
  EXPECT_TRUE(session.Notifications().Scheduled().empty());
  game.SetNotificationSwitch(true);
  session.Advance(1);
  EXPECT_TRUE(Scheduled(session, 201));
  EXPECT_TRUE(Scheduled(session, 1001));
}

// `rounds` one-card rounds in the first normal room, each played by the auto-daub player through
// its results (and whatever follows them) back to the room; then the lobby.
bool PlayRounds(GameSession& session, int rounds) {
  engine::Driver& driver = session.Drive();
  auto [tile, theme] = e2e_test::FirstNormalRoom();
  // False at any step means the round could not be played; callers assert on the result, since the
  // lobby is not reached then.
  if (!e2e_test::OpenTile(session, tile) || !session.WaitFor("ThemeView", 5)) return false;
  for (int k = 0; k < rounds; ++k) {
    session.Advance(1);
    if (!driver.Tap("ThemeView/Base/Card Table/Card Button[0]")) return false;
    e2e_test::AutoDaub daub(session.GetGame(), driver);
    // The session holds a pointer to this local, so it must be reset before the end of the loop
    // body. That is why it is cleared before the result of the wait is looked at, and not after
    // the early return.
    session.SetAutoDaub(&daub);
    const bool results = session.RunUntil([&] { return driver.Find("GameView/Results") != nullptr; }, 900);
    session.SetAutoDaub(nullptr);
    if (!results) return false;
    // The condition also acts: on each check it taps whichever of these buttons has grown in,
    // because which popups follow the results depends on what the round brought. It is met once
    // play has stopped and the room is active again.
    const bool back = session.RunUntil(
        [&] {
          for (const char* path : {"GameView/Results/Popup/Buttons/Skip Button",
                                   "GameView/Results/Popup/Buttons/Continue Button",
                                   "GameView/Puzzle/Popup/Close", "GameView/LevelUp/Popup/Collect Button",
                                   "GameView/NewTheme/Popup/Close", "GameView/UnlockCard/Popup/Close"})
            if (Grown(driver, path)) driver.Tap(path);
          return !game::Game::isPlaying && driver.Find("ThemeView") &&
                 driver.Find("ThemeView")->IsActiveInHierarchy();
        },
        60);
    if (!back) return false;
  }
  session.GetGame().GoBackToMain(-1);
  session.Advance(2);
  return true;
}

TEST(GameDaily, ThreeRoundsCompleteAQuestWhoseRewardIsDoubledAfterAVideoAndClaimedOnce) {
  e2e_test::GameSessionOptions options;
  options.display = engine::DisplayMode::Headless;
  GameSession session("daily-quests", options);
  ASSERT_TRUE(session.LoginAsGuest());
  engine::Driver& driver = session.Drive();
  game::Game& game = session.GetGame();
  // The bonus popup covers the lobby, so it has to be collected before a room's tile can be
  // tapped.
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, POPUP + "/Collect Button"); }, 3));
  ASSERT_TRUE(driver.Tap(POPUP + "/Collect Button"));
  ASSERT_TRUE(session.RunUntil([&] { return !driver.Find("MainView/Daily Bonus"); }, 5));
  ASSERT_TRUE(PlayRounds(session, 3));

  // The badge counts what waits to be claimed: at least the three-round quest.
  ASSERT_TRUE(game.questNews);
  EXPECT_TRUE(game.questNews->GetNode().IsActiveSelf());
  ASSERT_GE(game._questNews, 1);
  session.CloseAnnouncements();  // back in the lobby after new rounds: the event and news again
  ASSERT_TRUE(driver.Tap("MainView/Main Base/Quest Button"));
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, "MainView/Quest/Popup/Quest List"); }, 5));
  // play stays -1 if no quest has the type PLAY, which the assertion below catches before it is
  // used as an index.
  int waiting = 0, play = -1;
  for (size_t i = 0; i < game._questData.size(); ++i) {
    const auto& q = game._questData[i];
    if (q.term == 1 && q.completed > 0 && q.received <= 0) ++waiting;
    if (q.type.value_or("") == "PLAY") play = static_cast<int>(i);
  }
  EXPECT_EQ(game._questNews, waiting);
  ASSERT_GE(play, 0);
  // A copy, so that the reward amount and state from before the claim remain at hand when the
  // claim updates the list.
  const auto quest = game._questData[static_cast<size_t>(play)];
  EXPECT_GT(quest.completed, 0);
  auto texts = Texts(*driver.Find("MainView/Quest/Popup"));
  EXPECT_TRUE(Has(texts, "DAILY QUEST"));
  EXPECT_TRUE(Has(texts, "Resets In"));
  // The reset is at the next 00:00 UTC.
  const auto now = platform::TheClock().NowUtc();
  // Midnight of the current day plus one day: at 14:30 that is the coming midnight, and at exactly
  // 00:00 the one 24 hours later.
  EXPECT_EQ(game.dailyQuest_time, floor<days>(now) + days(1));
  // Rows are numbered from 1 and the quest data from 0, so the quest at index 0 is Item#1.
  const std::string row = "MainView/Quest/Popup/Quest List/Panel/Item#" + std::to_string(play + 1);
  ASSERT_TRUE(driver.Find(row + "/Claim Button"));
  auto shot = driver.Screenshot(Shot("corvella-quests.png"));
  EXPECT_TRUE(shot) << shot.message;

  // Read after the bonus and the rounds, so the difference checked below comes from the claim
  // alone.
  const auto before = session.ServerAccount();
  ASSERT_TRUE(driver.Tap(row + "/Claim Button"));
  const std::string claim = "MainView/Claim Quest Reward/Popup";
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, claim + "/Double Claim Button"); }, 5));
  shot = driver.Screenshot(Shot("corvella-quest-claim.png"));
  EXPECT_TRUE(shot) << shot.message;
  ASSERT_TRUE(driver.Tap(claim + "/Double Claim Button"));
  ASSERT_TRUE(session.RunUntil([&] { return Grown(driver, "MainView/Quest Reward/Popup"); }, 5));
  // A reward of 5 must add 10 on the server, and the reward popup must read "+10".
  EXPECT_EQ(session.ServerAccount()->chip, before->chip + 2 * quest.reward_quantity);
  EXPECT_TRUE(Has(Texts(*driver.Find("MainView/Quest Reward/Popup")),
                  "+" + std::to_string(2 * quest.reward_quantity)));
  EXPECT_TRUE(driver.Find(row + "/Claimed"));

  // A second claim of the same quest is refused and credits nothing.
  game.ClaimQuestReward({}, {}, {}, play, 1);
  session.Advance(1);
  EXPECT_EQ(session.ServerAccount()->chip, before->chip + 2 * quest.reward_quantity);
}

}  // namespace
