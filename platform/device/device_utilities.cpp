/*
 * Each service call only leaves a record, and the two review steps take their answer from the
 * configured outcome.
 */
#include "platform/device/device_utilities.h"

namespace platform {

std::optional<DeviceUtilities::ReviewOutcome> DeviceUtilities::ParseReviewOutcome(std::string_view text) {
  if (text == "launched") return ReviewOutcome::Launched;
  if (text == "request-fails") return ReviewOutcome::RequestFails;
  if (text == "launch-fails") return ReviewOutcome::LaunchFails;
  return std::nullopt;
}

void DeviceUtilities::OpenNotificationSettings() {
  _records.push_back({"notification-settings"});
}

bool DeviceUtilities::RequestReviewFlow() {
  // Recorded before the outcome is looked at, so a failing request shows up in Records() too.
  _records.push_back({"review-request"});
  return _review != ReviewOutcome::RequestFails;
}

bool DeviceUtilities::LaunchReviewFlow() {
  _records.push_back({"review-launch"});
  return _review != ReviewOutcome::LaunchFails;
}

}  // namespace platform
