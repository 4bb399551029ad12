#pragma once
// The phone services a desktop lacks, in sandbox form: the app's notification settings page and the
// store's in-app review (the share sheet is the device's ShareService). Every call is recorded; the
// review's outcome comes from a setting (the notification permission is the NotificationCenter's).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class DeviceUtilities {
 public:
  // What the in-app review does: the store's card is shown (or not: the store decides), or the
  // request or the launch of the review flow fails.
  enum class ReviewOutcome { Launched, RequestFails, LaunchFails };
  // "launched", "request-fails", "launch-fails".
  static std::optional<ReviewOutcome> ParseReviewOutcome(std::string_view text);

  struct Record {
    std::string kind;  // "notification-settings", "review-request", "review-launch"
  };

  void OpenNotificationSettings();

  // The review flow: the request, then its launch; false when that step fails.
  bool RequestReviewFlow();
  bool LaunchReviewFlow();
  void SetReviewOutcome(ReviewOutcome outcome) { _review = outcome; }

  const std::vector<Record>& Records() const { return _records; }

 private:
  ReviewOutcome _review = ReviewOutcome::Launched;
  std::vector<Record> _records;
};

}  // namespace platform
