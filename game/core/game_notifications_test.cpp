// Local notifications: reminders and greetings with the replace rule, the notification switch, the
// push token's registration and push messages shown as notifications.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/core/game_test_fixture.h"
#include "game/core/security_player_prefs.h"

namespace game {
namespace {

using namespace std::chrono;

// Runs a booted game with a settable clock, scripted random numbers and a recording display, and
// checks both ends of the notification service: what is scheduled under an id and what has been
// shown. Expected times are reckoned from the test clock, so they do not depend on the real time.
// Stepping frames delivers what is due and brings in server answers, so a test queues its answer
// first, acts, steps and then looks at the flags.
class NotificationTest : public testing::GameFixture {
 protected:
  static UtcTime At(int y, unsigned m, unsigned d, int h) {
    return sys_days{year(y) / month(m) / day(d)} + hours(h);
  }
  // Filters by path, because other requests, such as those of the boot, go through the same
  // transport.
  std::vector<std::string> TokenRequests() const {
    std::vector<std::string> urls;
    for (const auto& sent : _transport.SentRequests())
      if (sent.url.find("/user/setToken") != std::string::npos) urls.push_back(sent.url);
    return urls;
  }
};

TEST_F(NotificationTest, GreetingsFallOnTheirNextDateAndFixedDatesPastAreSkipped) {
  struct Case {
    const char* what;
    UtcTime now;
    const char* date;
    int32_t hour;                 // the drawn hour, 12 to 20
    std::optional<UtcTime> fire;  // none: nothing scheduled
  };
  // In the third row 1 January 2027 at 20:00 is today but already past at 21:00, so the greeting
  // moves to 2028. The yearly rows thus find a date, while a fixed date in the past finds none.
  const Case cases[] = {
      {"31 Dec: next year's", At(2026, 12, 31, 20), "xxxx-01-01", 15, At(2027, 1, 1, 15)},
      {"today, still ahead", At(2027, 1, 1, 10), "xxxx-01-01", 15, At(2027, 1, 1, 15)},
      {"today, hour gone: next year's", At(2027, 1, 1, 21), "xxxx-01-01", 20, At(2028, 1, 1, 20)},
      {"later this year", At(2026, 12, 22, 20), "xxxx-12-25", 12, At(2026, 12, 25, 12)},
      {"fixed date ahead", At(2025, 11, 1, 0), "2025-11-27", 13, At(2025, 11, 27, 13)},
      {"fixed date past", At(2026, 12, 22, 20), "2024-11-28", 13, std::nullopt},
  };
  Game& game = Boot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous row's notice, which would otherwise be taken for this row's result.
    _notifications->Cancel(1001);
    _clock.Set(c.now);
    // Supplies the hour the game will draw; the scoped object below puts it in place for this row
    // only.
    testing::ScriptedRandom random({c.hour});
    platform::ScopedRandom scoped(random);
    game.SendNotification(1001, std::string(c.date), "g", "t");
    // Exactly one draw is made, even for a fixed date in the past, since the hour is drawn before
    // the date is compared with now.
    EXPECT_EQ(random.ranges, (std::vector<std::pair<int32_t, int32_t>>{{12, 20}}));
    auto scheduled = Scheduled(1001);
    ASSERT_EQ(scheduled.has_value(), c.fire.has_value());
    if (c.fire) {
      EXPECT_EQ(scheduled->fire, *c.fire);
    }
  }
}

TEST_F(NotificationTest, SameIdReplacesAndDueOnesAreShownWhileTheGameRuns) {
  Game& game = Boot();
  game.SendNotification(7, 100, "first", "a");
  game.SendNotification(7, 0, "none", "b");  // not positive: the earlier one stays
  game.SendNotification(7, -5, "none", "b");
  ASSERT_TRUE(Scheduled(7));
  EXPECT_EQ(Scheduled(7)->title, "first");
  game.SendNotification(7, 10, "second", "c");
  // Still one notice: the second replaced the first instead of joining it.
  EXPECT_EQ(_notifications->Scheduled().size(), 1u);
  EXPECT_EQ(Scheduled(7)->fire, _clock.NowUtc() + seconds(10));
  // 660 frames of 1/60 s make 11 s, past the 10 s of the second notice and far short of the 100 s
  // of the first.
  StepFrames(660, 1.0f / 60);  // 11 s of game time
  ASSERT_EQ(_shown.shown.size(), 1u);
  EXPECT_EQ(_shown.shown[0].title, "second");
  // PlaceNotification sets neither icons nor a channel, so these come from the notification
  // service.
  EXPECT_EQ(_shown.shown[0].small_icon, "icon_0");
  EXPECT_EQ(_shown.shown[0].large_icon, "icon_1");
  EXPECT_EQ(_shown.shown[0].channel, "default_channel");
  // Delivered, then scheduled again under its id: a fresh one.
  game.SendNotification(7, 30, "third", "d");
  EXPECT_EQ(_notifications->Status(7), platform::NotificationStatus::Scheduled);

  // Opening the lobby twice leaves one reminder per id, at the later time.
  game.SendNotifications();
  _clock.Advance(hours(1));
  game.SendNotifications();
  // 24 hours from the second call, not the first, which would be an hour earlier.
  EXPECT_EQ(Scheduled(201)->fire, _clock.NowUtc() + hours(24));
  EXPECT_EQ(Scheduled(230)->fire, _clock.NowUtc() + hours(24 * 30));
  EXPECT_EQ(Scheduled(1006)->title, "✪Merry Christmas🎄!!");
}

TEST_F(NotificationTest, TheSwitchGovernsRemindersAndSendsTheTokenAgain) {
  Game& game = Boot();
  game.dailyBonus_time = _clock.NowUtc() + hours(5);
  game.dailyQuest_time = _clock.NowUtc() + hours(4);
  // Set directly so that the switch has something to send; with an empty token no request would go
  // out.
  game._token = "tok-1";
  game.SendNotifications();
  game.SendNotification(1, 5 * 3600, "⭐Daily Bonus is ready!!", "x");
  ASSERT_FALSE(_notifications->Scheduled().empty());

  AnswerNext("/user/setToken", R"({"result":1})");
  game.SetNotificationSwitch(false);
  StepFrames(3);
  // Covers the daily bonus notice with id 1 as well as both tables.
  EXPECT_TRUE(_notifications->Scheduled().empty());
  game.SendNotifications();
  game.SendNotification(1, 3600, "t", "x");
  EXPECT_TRUE(_notifications->Scheduled().empty());  // none while off
  // The fallback is true, so only a stored false passes; a value never written would fail.
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_NOTIFICATION, true));
  ASSERT_EQ(TokenRequests().size(), 1u);
  // The last field is the switch itself, "0" for off, so the server learns of the change along
  // with the token.
  EXPECT_EQ(InfoFields(TokenRequests()[0]),
            (std::vector<std::string>{_device->UniqueIdentifier(), "tok-1", "google", "0"}));
  EXPECT_TRUE(game.isTokenSent);

  // On again: the reminders are back; a refused registration is not marked sent.
  AnswerNext("/user/setToken", R"({"result":0,"message":"no"})");
  game.SetNotificationSwitch(true);
  StepFrames(3);
  EXPECT_TRUE(Scheduled(201));
  EXPECT_TRUE(Scheduled(1001));
  ASSERT_TRUE(Scheduled(1));
  // The delay is cut to whole seconds, so the notice may come up to one second before the bonus.
  EXPECT_LE(game.dailyBonus_time - Scheduled(1)->fire, seconds(1));  // whole seconds to it
  ASSERT_TRUE(Scheduled(2));
  EXPECT_LE(game.dailyQuest_time - Scheduled(2)->fire, seconds(1));
  ASSERT_EQ(TokenRequests().size(), 2u);
  EXPECT_EQ(InfoFields(TokenRequests()[1]).back(), "1");
  // A result of 0 is a refusal, so both the flag and the stored value stay false.
  EXPECT_FALSE(game.isTokenSent);
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool(prefs_keys::IS_TOKEN_SENT, true));
}

TEST_F(NotificationTest, PushMessagesShowAsNotificationsAtOnce) {
  struct Case {
    const char* what;
    PushMessage message;
    std::string title, body;
  };
  // The first row also carries a title in its data, which must lose to the notification part. The
  // last has neither part and still shows one empty notification.
  const Case cases[] = {
      {"notification part", {true, "Hi", "There", {{"title", "data"}}}, "Hi", "There"},
      {"data only", {false, "", "", {{"title", "T"}, {"body", "B"}}}, "T", "B"},
      {"neither", {}, "", ""},
  };
  Game& game = Boot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each row, so the count of 1 below refers to this message alone.
    _shown.shown.clear();
    game.OnMessageReceived(c.message);
    Step();
    ASSERT_EQ(_shown.shown.size(), 1u);
    EXPECT_EQ(_shown.shown[0].title, c.title);
    EXPECT_EQ(_shown.shown[0].text, c.body);
  }
}

}  // namespace
}  // namespace game
