// Per-key counters that hold state across requests: refused game requests by client address, gift
// requests by address, recent social logins. Behind small interfaces so a shared (database-backed)
// form can replace the in-memory one when several processes serve one game; the in-memory forms
// here count per process.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Counts events per key in a one-minute window; a key past `per_minute` is blocked for
// `block_seconds` from then on.
class AddressLimit {
 public:
  virtual ~AddressLimit() = default;
  virtual bool Blocked(const std::string& key, int64_t now) = 0;
  virtual void Count(const std::string& key, int64_t now) = 0;
};

class MemoryAddressLimit : public AddressLimit {
 public:
  // per_minute 0: never blocks.
  MemoryAddressLimit(int per_minute, int block_seconds, size_t max_keys = 100000);
  bool Blocked(const std::string& key, int64_t now) override;
  void Count(const std::string& key, int64_t now) override;

 private:
  struct Entry {
    int64_t window_start = 0;
    int count = 0;
    int64_t blocked_until = 0;
  };
  void Prune(int64_t now);

  int _per_minute;
  int _block_seconds;
  size_t _max_keys;
  std::mutex _mutex;
  std::unordered_map<std::string, Entry> _entries;
};

// Social ids that logged in to the game lately: only those may be named by requests that carry a
// social id alone (gifts).
class RecentLogins {
 public:
  virtual ~RecentLogins() = default;
  virtual void LoggedIn(const std::string& social_id, int64_t now) = 0;
  virtual bool Recent(const std::string& social_id, int64_t now) = 0;
};

class MemoryRecentLogins : public RecentLogins {
 public:
  MemoryRecentLogins(int64_t lifetime_seconds, size_t max_ids = 1000000);
  void LoggedIn(const std::string& social_id, int64_t now) override;
  bool Recent(const std::string& social_id, int64_t now) override;

 private:
  int64_t _lifetime;
  size_t _max_ids;
  std::mutex _mutex;
  std::unordered_map<std::string, int64_t> _last;
};

}  // namespace server
