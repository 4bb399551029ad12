// NotificationCenter: the local-notification service of the desktop build. Notifications are kept
// by id with their fire time; a notification whose time has come is handed to the presenter (the
// desktop's notification service, or a recorder where there is none) when Deliver runs, which the
// game does every frame. The schedule lives in a file of the data folder, so a restart keeps it and
// knows what was delivered. Times come from the caller (the injected clock in tests).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace platform {

struct LocalNotification {
  int32_t id = 0;
  std::string title, text;
  UtcTime fire{};
  std::string channel = "default_channel";
  std::string small_icon = "icon_0", large_icon = "icon_1";
};

enum class NotificationStatus { Unknown, Scheduled, Delivered };

// Where a due notification goes: the desktop or a record.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual void Show(const LocalNotification& notification) = 0;
};

// Keeps what it was given to show, for tests and for runs without a desktop.
class RecordingPresenter final : public NotificationPresenter {
 public:
  void Show(const LocalNotification& notification) override { shown.push_back(notification); }
  std::vector<LocalNotification> shown;
};

// The permission to notify, as a setting: granted, denied, or asked (the answer, granted, comes
// `ask_seconds` after the request).
enum class NotificationPermission { Granted, Denied, Ask };
NotificationPermission ParseNotificationPermission(const std::string& text);  // unknown text: Ask

class NotificationCenter {
 public:
  // `file` empty: nothing is persisted. The presenter is the caller's and outlives the center.
  NotificationCenter(std::filesystem::path file, NotificationPresenter* presenter,
                     NotificationPermission permission = NotificationPermission::Granted,
                     double ask_seconds = 2);

  struct Channel {
    std::string id, name, description, importance;
  };
  void RegisterChannel(Channel channel);
  const std::vector<Channel>& Channels() const { return _channels; }

  NotificationStatus Status(int32_t id) const;
  // A new notification under its id (one already there is replaced).
  void Schedule(const LocalNotification& notification);
  // A scheduled notification's content and time changed in place; false when none is scheduled.
  bool Update(const LocalNotification& notification);
  void Cancel(int32_t id);
  // A notification without an id of its own: the center assigns one (counting down from -1, never
  // meeting the game's ids) and returns it.
  int32_t Send(LocalNotification notification);
  // Hands every scheduled notification due at `now` to the presenter (while permitted) and marks it
  // delivered. Returns how many were shown.
  size_t Deliver(UtcTime now);

  // The permission request: answered at once for granted and denied, after the delay for ask.
  void RequestPermission(UtcTime now);
  bool PermissionPending(UtcTime now) const;
  bool Permitted() const { return _granted; }
  // The system's settings page changed the permission.
  void SetPermitted(bool granted) { _granted = granted; }

  // Scheduled notifications by id (for inspection).
  std::vector<LocalNotification> Scheduled() const;

 private:
  struct Entry {
    LocalNotification notification;
    NotificationStatus status = NotificationStatus::Scheduled;
  };
  void Load();
  void Save() const;

  std::filesystem::path _file;
  NotificationPresenter* _presenter;
  NotificationPermission _permission;
  double _askSeconds;
  bool _granted = false;
  bool _asked = false;
  UtcTime _answerAt{};
  std::map<int32_t, Entry> _entries;
  int32_t _nextSentId = -1;
  std::vector<Channel> _channels;
};

}  // namespace platform
