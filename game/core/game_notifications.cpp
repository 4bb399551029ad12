// Game: local notifications (reminders, greetings, the daily bonus and quest reminders) through the
// notification service the app hands over, the notification switch, and the push token's
// registration with the server. The sandbox's "local time" is UTC: the desktop build has no
// device time zone of its own to honour, and UTC keeps tests and the server in one frame.
#include <chrono>
#include <string>

#include "game/core/game.h"
#include "game/core/security_player_prefs.h"
#include "platform/clock.h"
#include "platform/device/device.h"
#include "platform/log.h"
#include "platform/notify/notification_center.h"
#include "platform/random.h"
#include "protocol/requests.h"

namespace game {

namespace {

using namespace std::chrono;

// Turns two fixed tables, plus two daily notices, into notifications under fixed ids.
// SendNotifications walks the tables and passes the entries to one of two SendNotification
// overloads, by delay or by date; both end in PlaceNotification. Because the id decides what is
// replaced, calling again moves a notice instead of adding one. SetNotificationSwitch cancels or
// places the whole set and then sends the token, whose acceptance is kept in isTokenSent and the
// preferences. Without a notification service the calls to it are skipped.
const char* const COME_BACK = "▶️Come back to Corvella⭐!";

struct Reminder {
  int32_t id;
  // Seconds, counted from the moment the reminder is placed.
  int64_t delay;
  const char* title;
};
// The id is 200 plus the delay in days: 203 waits 259200 s, which is 3 days, and 230 waits 30
// days.
constexpr Reminder REMINDERS[] = {
    {201, 86400, "🎉Daily Bonus is ready!!"},   {203, 259200, "🌈It's BINGO TIME!!"},
    {207, 604800, "🎉Daily Bonus is ready!!"},  {210, 864000, "🌈It's BINGO TIME!!"},
    {215, 1296000, "🎉Daily Bonus is ready!!"}, {230, 2592000, "🌈It's BINGO TIME!!"},
};

struct Greeting {
  int32_t id;
  // "xxxx" stands for the year and makes the greeting yearly. A full date is good for that one day
  // only.
  const char* date;
  const char* title;
};
// Holidays whose date moves need a row with a full date for each year; a row whose date has passed
// places nothing.
constexpr Greeting GREETINGS[] = {
    {1001, "xxxx-01-01", "✪Happy New Year🎉!!"},
    {1002, "xxxx-02-14", "✪Happy Valentine's Day❤️!!"},
    {1003, "xxxx-03-17", "✪Happy St. Patrick's Day🍀!"},
    {1004, "xxxx-07-04", "✪Happy 4th of July🎉!!"},
    {1005, "xxxx-10-31", "✪Happy Halloween🎃!!"},
    {1006, "xxxx-12-25", "✪Merry Christmas🎄!!"},
    {2405, "2024-11-28", "✪Happy Thanksgiving🎁!!"},
    {2501, "2025-01-29", "✪Happy Lunar New Year🌙!!"},
    {2502, "2025-04-20", "✪Happy Easter🐣!!"},
    {2503, "2025-05-11", "✪Happy Mother's Day💐!!"},
    {2504, "2025-06-15", "✪Happy Father's Day👔!!"},
    {2505, "2025-11-27", "✪Happy Thanksgiving🎁!!"},
};

// Counts from zero: 1 January gives 0.
int DayOfYear(UtcTime time) {
  auto day = floor<days>(time);
  year_month_day date{day};
  return static_cast<int>((day - sys_days{date.year() / January / 1}).count());
}

int YearOf(UtcTime time) {
  return static_cast<int>(year_month_day{floor<days>(time)}.year());
}

}  // namespace

std::vector<int32_t> Game::NotificationIds() {
  // 1 and 2 are the daily bonus and quest notices, which are in neither table. An id left out of
  // this list would survive switching notifications off.
  std::vector<int32_t> ids{1, 2};
  for (const auto& r : REMINDERS) ids.push_back(r.id);
  for (const auto& g : GREETINGS) ids.push_back(g.id);
  return ids;
}

void Game::PlaceNotification(int32_t id, UtcTime fire, const std::string& title, const std::string& message) {
  auto* center = _services.notifications;
  if (!center) return;
  platform::LocalNotification notification;
  notification.id = id;
  notification.title = title;
  notification.text = message;
  notification.fire = fire;
  // Same id replaces: a delivered one goes first, a scheduled one changes in place.
  if (center->Status(id) == platform::NotificationStatus::Delivered) center->Cancel(id);
  // Update fails when nothing is scheduled under the id, and then a new one is made.
  if (!center->Update(notification)) center->Schedule(notification);
}

// The delays count from now, so calling this again pushes the reminders back. One fires only after
// that long without another call.
void Game::SendNotifications() {
  if (!isNotification) return;
  for (const auto& r : REMINDERS) SendNotification(r.id, r.delay, r.title, COME_BACK);
  for (const auto& g : GREETINGS) SendNotification(g.id, std::string(g.date), g.title, COME_BACK);
}

void Game::SendNotification(int32_t id, int64_t delaySecond, const std::string& title,
                            const std::string& message) {
  // A delay that is not positive places nothing and leaves an earlier notice with the same id
  // untouched.
  if (!isNotification || delaySecond <= 0) return;
  PlaceNotification(id, platform::TheClock().NowUtc() + seconds(delaySecond), title, message);
}

void Game::SendNotification(int32_t id, const std::string& fireDate, const std::string& title,
                            const std::string& message) {
  if (!isNotification) return;
  const UtcTime now = platform::TheClock().NowUtc();
  std::string text = fireDate;
  const bool yearly = text.find("xxxx") != std::string::npos;
  if (yearly) text.replace(text.find("xxxx"), 4, std::to_string(YearOf(now)));
  auto date = ParseDateTime(text);
  if (!date) {
    platform::Log(platform::LogLevel::Warning,
                  "notification " + std::to_string(id) + ": unreadable date " + fireDate);
    return;
  }
  // The text holds only a date, so the drawn hour is added to its midnight, in UTC.
  UtcTime fire = *date + hours(platform::TheRandom().Range(12, 20));
  if (yearly) {
    // Earlier in the year, or today but at an hour already gone: the next year's.
    if (DayOfYear(fire) < DayOfYear(now) || fire <= now) {
      year_month_day next{floor<days>(fire)};
      // Steps the calendar year rather than adding 365 days, so month and day hold across leap
      // years. The time of day is added back on the next line.
      next = (next.year() + years(1)) / next.month() / next.day();
      fire = sys_days{next} + (fire - floor<days>(fire));
    }
  } else if (fire <= now) {
    // Anything already placed under this id stays as it is.
    return;
  }
  PlaceNotification(id, fire, title, message);
}

void Game::RegisterNotificationChannel() {
  if (_services.notifications)
    _services.notifications->RegisterChannel(
        {"default_channel", "Default Channel", "Generic notifications", "default"});
}

engine::Routine Game::RequestNotificationPermission() {
  auto* center = _services.notifications;
  if (!center) co_return;
  // Starts the request, then waits frame by frame until it is no longer pending, so a routine
  // awaiting this one continues only after the answer.
  center->RequestPermission(platform::TheClock().NowUtc());
  while (center->PermissionPending(platform::TheClock().NowUtc())) co_await engine::NextFrame{};
}

void Game::DeliverNotifications() {
  if (_services.notifications) _services.notifications->Deliver(platform::TheClock().NowUtc());
}

void Game::SetNotificationSwitch(bool on) {
  // Set first, because SendNotifications and SendNotification return at once while it is false.
  isNotification = on;
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_NOTIFICATION, on);
  if (!on) {
    if (auto* center = _services.notifications)
      for (int32_t id : NotificationIds()) center->Cancel(id);
  } else {
    SendNotifications();
    const UtcTime now = platform::TheClock().NowUtc();
    // The time left is cut to whole seconds, so the notice may fire up to a second early. If the
    // moment has passed, the delay is not positive and nothing is placed.
    if (!isDailyBonus)
      SendNotification(1, duration_cast<seconds>(dailyBonus_time - now).count(), "⭐Daily Bonus is ready!!",
                       COME_BACK);
    SendNotification(2, duration_cast<seconds>(dailyQuest_time - now).count(), "⭐Daily Quest is renewed!!",
                     "▶️Come back to Corvella⭐ & Challenge new quests!");
  }
  // The server learns the new flag with the token.
  isTokenSent = false;
  // Cleared before sending, since the answer's handler sets both again. A lost or refused request
  // leaves them false, even after a restart.
  SecurityPlayerPrefs::SetBool(prefs_keys::IS_TOKEN_SENT, false);
  SendTokenToServer();
}

void Game::OnTokenReceived(const std::string& token) {
  _token = token;
  SendTokenToServer();
}

void Game::SendTokenToServer() {
  // Without a token there is nothing to register; OnTokenReceived calls this again once one
  // arrives.
  if (_token.empty() || !_services.device) return;
  // The handler holds a Ref instead of a bare this, because the answer may come after the game
  // object is gone.
  SendRequest(protocol::requests::SetToken(Device().UniqueIdentifier(), _token, isNotification),
              [self = engine::Ref<Game>(this)](int32_t result, const std::string&) {
                // Marked sent only when the server took it; otherwise the next start sends again.
                if (!self || result <= 0) return;
                self->isTokenSent = true;
                SecurityPlayerPrefs::SetBool(prefs_keys::IS_TOKEN_SENT, true);
              });
}

void Game::OnMessageReceived(const PushMessage& message) {
  std::string kind, title, body;
  // The notification part wins over the data map, which is read only when that part is missing. A
  // missing key leaves its text empty.
  if (message.has_notification) {
    kind = "notification", title = message.title, body = message.body;
  } else if (!message.data.empty()) {
    kind = "data";
    if (auto t = message.data.find("title"); t != message.data.end()) title = t->second;
    if (auto b = message.data.find("body"); b != message.data.end()) body = b->second;
  }
  platform::Log(platform::LogLevel::Info, "message type: " + kind + ", title: " + title + ", body: " + body);
  if (auto* center = _services.notifications) {
    // Sent even when title and body are both empty. It is due now and goes through Send, outside
    // the replace rule for ids.
    platform::LocalNotification notification;
    notification.title = title;
    notification.text = body;
    notification.fire = platform::TheClock().NowUtc();
    center->Send(notification);
  }
}

}  // namespace game
