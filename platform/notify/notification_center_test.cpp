// The local-notification service: replacing by id, delivery by the caller's time, the schedule kept
// across restarts and the permission setting.
#include "platform/notify/notification_center.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

using std::chrono::hours;
using std::chrono::seconds;

const UtcTime T0 = UtcTime{} + std::chrono::duration_cast<UtcTime::duration>(hours(24 * 20000));

LocalNotification At(int32_t id, UtcTime fire, const std::string& title = "t") {
  LocalNotification n;
  n.id = id;
  n.title = title;
  n.text = "x";
  n.fire = fire;
  return n;
}

TEST(NotificationCenterTest, DeliversDueOnesOnceAndKeepsTheScheduleAcrossRestarts) {
  testing::TempFolder folder("notify");
  const auto file = folder.Path() / "notifications.json";
  RecordingPresenter shown;
  {
    NotificationCenter center(file, &shown);
    center.Schedule(At(1, T0 + hours(1), "first"));
    center.Schedule(At(1, T0 + hours(2), "replaced"));  // same id: one entry
    center.Schedule(At(2, T0 + hours(5)));
    EXPECT_EQ(center.Scheduled().size(), 2u);
    EXPECT_EQ(center.Deliver(T0 + hours(1)), 0u);
    EXPECT_EQ(center.Deliver(T0 + hours(2)), 1u);
    EXPECT_EQ(center.Deliver(T0 + hours(3)), 0u);  // delivered once
    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].title, "replaced");
    EXPECT_EQ(center.Status(1), NotificationStatus::Delivered);
    EXPECT_FALSE(center.Update(At(1, T0 + hours(9))));  // a delivered one is not updated in place
  }
  NotificationCenter again(file, &shown);
  EXPECT_EQ(again.Status(1), NotificationStatus::Delivered);
  ASSERT_EQ(again.Status(2), NotificationStatus::Scheduled);
  EXPECT_TRUE(again.Update(At(2, T0 + hours(6), "moved")));
  again.Cancel(1);
  EXPECT_EQ(again.Status(1), NotificationStatus::Unknown);
  EXPECT_EQ(again.Deliver(T0 + hours(6)), 1u);
  EXPECT_EQ(shown.shown.back().title, "moved");
  EXPECT_EQ(shown.shown.back().fire, T0 + hours(6));

  // A damaged file starts an empty schedule.
  std::ofstream(file) << "{not json";
  NotificationCenter damaged(file, &shown);
  EXPECT_TRUE(damaged.Scheduled().empty());
}

TEST(NotificationCenterTest, SentOnesGetTheirOwnIdsAndPermissionDecidesWhatShows) {
  struct Case {
    NotificationPermission permission;
    bool pending_after_request, shown;
  };
  const Case cases[] = {
      {NotificationPermission::Granted, false, true},
      {NotificationPermission::Denied, false, false},
      {NotificationPermission::Ask, true, true},
  };
  for (const auto& c : cases) {
    RecordingPresenter shown;
    NotificationCenter center({}, &shown, c.permission, 2);
    center.RequestPermission(T0);
    EXPECT_EQ(center.PermissionPending(T0 + seconds(1)), c.pending_after_request);
    EXPECT_FALSE(center.PermissionPending(T0 + seconds(2)));
    center.Schedule(At(-1, T0 + hours(1)));
    const int32_t a = center.Send(At(0, T0));
    const int32_t b = center.Send(At(0, T0));
    EXPECT_LT(a, -1);  // never the id already in use, never a game id
    EXPECT_NE(a, b);
    EXPECT_EQ(center.Deliver(T0 + seconds(3)), c.shown ? 2u : 0u);
    EXPECT_EQ(center.Status(a), NotificationStatus::Delivered);
  }
}

TEST(NotificationCenterTest, PermissionSettingText) {
  EXPECT_EQ(ParseNotificationPermission("granted"), NotificationPermission::Granted);
  EXPECT_EQ(ParseNotificationPermission("denied"), NotificationPermission::Denied);
  EXPECT_EQ(ParseNotificationPermission("ask"), NotificationPermission::Ask);
  EXPECT_EQ(ParseNotificationPermission("whatever"), NotificationPermission::Ask);
}

}  // namespace
}  // namespace platform
