#include "server/address_limit.h"

namespace server {

MemoryAddressLimit::MemoryAddressLimit(int per_minute, int block_seconds, size_t max_keys)
    : _per_minute(per_minute), _block_seconds(block_seconds), _max_keys(max_keys) {}

bool MemoryAddressLimit::Blocked(const std::string& key, int64_t now) {
  if (_per_minute <= 0) return false;
  std::lock_guard lock(_mutex);
  auto it = _entries.find(key);
  return it != _entries.end() && now < it->second.blocked_until;
}

void MemoryAddressLimit::Count(const std::string& key, int64_t now) {
  if (_per_minute <= 0) return;
  std::lock_guard lock(_mutex);
  if (_entries.size() >= _max_keys && !_entries.count(key)) Prune(now);
  Entry& e = _entries[key];
  if (now - e.window_start >= 60) {
    e.window_start = now;
    e.count = 0;
  }
  if (++e.count > _per_minute) e.blocked_until = now + _block_seconds;
}

// Keeps memory bounded: forgets keys that are neither blocked nor counted this minute, and when every
// key is live, all of them (an attacker with that many addresses gains a fresh minute, no more).
void MemoryAddressLimit::Prune(int64_t now) {
  for (auto it = _entries.begin(); it != _entries.end();) {
    bool live = now < it->second.blocked_until || now - it->second.window_start < 60;
    it = live ? std::next(it) : _entries.erase(it);
  }
  if (_entries.size() >= _max_keys) _entries.clear();
}

}  // namespace server
