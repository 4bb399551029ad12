// Per-key counters that hold state across requests: refused game requests and gift requests by client
// address. Behind a small interface so a shared (database-backed) form can replace the in-memory one
// when several processes serve one game; the in-memory form here counts per process. (Recent logins,
// which decide who may be named, are kept with the account in the database.)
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

}  // namespace server
