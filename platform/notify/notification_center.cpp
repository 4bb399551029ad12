#include "platform/notify/notification_center.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/log.h"

namespace platform {

namespace {

int64_t ToSeconds(UtcTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

UtcTime FromSeconds(int64_t seconds) {
  return UtcTime{} + std::chrono::duration_cast<UtcTime::duration>(std::chrono::seconds(seconds));
}

const char* StatusName(NotificationStatus status) {
  return status == NotificationStatus::Delivered ? "delivered" : "scheduled";
}

}  // namespace

NotificationPermission ParseNotificationPermission(const std::string& text) {
  if (text == "granted") return NotificationPermission::Granted;
  if (text == "denied") return NotificationPermission::Denied;
  return NotificationPermission::Ask;
}

NotificationCenter::NotificationCenter(std::filesystem::path file, NotificationPresenter* presenter,
                                       NotificationPermission permission, double ask_seconds)
    : _file(std::move(file)),
      _presenter(presenter),
      _permission(permission),
      _askSeconds(ask_seconds),
      _granted(permission == NotificationPermission::Granted) {
  Load();
}

void NotificationCenter::RegisterChannel(Channel channel) {
  for (auto& known : _channels)
    if (known.id == channel.id) {
      known = std::move(channel);
      return;
    }
  _channels.push_back(std::move(channel));
}

NotificationStatus NotificationCenter::Status(int32_t id) const {
  auto found = _entries.find(id);
  return found == _entries.end() ? NotificationStatus::Unknown : found->second.status;
}

void NotificationCenter::Schedule(const LocalNotification& notification) {
  _entries[notification.id] = Entry{notification, NotificationStatus::Scheduled};
  Save();
}

bool NotificationCenter::Update(const LocalNotification& notification) {
  auto found = _entries.find(notification.id);
  if (found == _entries.end() || found->second.status != NotificationStatus::Scheduled) return false;
  found->second.notification = notification;
  Save();
  return true;
}

void NotificationCenter::Cancel(int32_t id) {
  if (_entries.erase(id) > 0) Save();
}

int32_t NotificationCenter::Send(LocalNotification notification) {
  while (_entries.count(_nextSentId)) --_nextSentId;
  notification.id = _nextSentId--;
  Schedule(notification);
  return notification.id;
}

size_t NotificationCenter::Deliver(UtcTime now) {
  size_t shown = 0;
  bool changed = false;
  for (auto& [id, entry] : _entries) {
    if (entry.status != NotificationStatus::Scheduled || entry.notification.fire > now) continue;
    entry.status = NotificationStatus::Delivered;
    changed = true;
    // Without the permission the system drops it, as a phone does.
    if (_granted && _presenter) {
      _presenter->Show(entry.notification);
      ++shown;
    }
  }
  if (changed) Save();
  return shown;
}

void NotificationCenter::RequestPermission(UtcTime now) {
  if (_permission != NotificationPermission::Ask || _asked) return;
  _asked = true;
  _answerAt = now + std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<double>(_askSeconds));
}

bool NotificationCenter::PermissionPending(UtcTime now) const {
  if (!_asked || _granted) return false;
  if (now < _answerAt) return true;
  // The sandbox's player says yes once the question has been up for its time.
  const_cast<NotificationCenter*>(this)->_granted = true;
  return false;
}

std::vector<LocalNotification> NotificationCenter::Scheduled() const {
  std::vector<LocalNotification> out;
  for (const auto& [id, entry] : _entries)
    if (entry.status == NotificationStatus::Scheduled) out.push_back(entry.notification);
  return out;
}

void NotificationCenter::Load() {
  if (_file.empty()) return;
  std::ifstream in(_file);
  if (!in) return;
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("notifications") ||
      !json["notifications"].is_array()) {
    Log(LogLevel::Warning, "notifications: unreadable schedule " + _file.string() + ", starting empty");
    return;
  }
  for (const auto& item : json["notifications"]) {
    if (!item.is_object()) continue;
    Entry entry;
    auto& n = entry.notification;
    n.id = item.value("id", 0);
    n.title = item.value("title", "");
    n.text = item.value("text", "");
    n.fire = FromSeconds(item.value("fire", int64_t{0}));
    n.channel = item.value("channel", "default_channel");
    entry.status = item.value("status", "") == "delivered" ? NotificationStatus::Delivered
                                                           : NotificationStatus::Scheduled;
    _entries[n.id] = entry;
  }
}

void NotificationCenter::Save() const {
  if (_file.empty()) return;
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [id, entry] : _entries) {
    const auto& n = entry.notification;
    items.push_back({{"id", n.id},
                     {"title", n.title},
                     {"text", n.text},
                     {"fire", ToSeconds(n.fire)},
                     {"channel", n.channel},
                     {"status", StatusName(entry.status)}});
  }
  // Written beside and renamed over, so a crash mid-write leaves the last whole schedule.
  std::filesystem::path temp = _file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"notifications", items}}.dump(1);
    if (!out) {
      Log(LogLevel::Warning, "notifications: cannot write " + temp.string());
      return;
    }
  }
  std::error_code error;
  std::filesystem::rename(temp, _file, error);
  if (error)
    Log(LogLevel::Warning, "notifications: cannot replace " + _file.string() + ": " + error.message());
}

}  // namespace platform
