// DesktopPresenter: shows notifications through the desktop's notification service (the
// freedesktop Notify call on the session bus, through GDBus). Runs without a session bus (headless,
// CI) have none: Connect gives nothing and the caller records instead.
#pragma once

#include <memory>
#include <string>

#include "platform/notify/notification_center.h"

typedef struct _GDBusConnection GDBusConnection;

namespace platform {

class DesktopPresenter final : public NotificationPresenter {
 public:
  static std::unique_ptr<DesktopPresenter> Connect(std::string app_name);
  ~DesktopPresenter() override;
  // Sent without waiting for the desktop's answer: a slow notification daemon never holds a frame.
  void Show(const LocalNotification& notification) override;

 private:
  DesktopPresenter(GDBusConnection* bus, std::string app_name) : _bus(bus), _appName(std::move(app_name)) {}
  GDBusConnection* _bus;
  std::string _appName;
};

}  // namespace platform
