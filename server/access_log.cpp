/*
 * Writes one line per request to a stream chosen once, in the constructor, and kept for the
 * object's life. Write builds its fields first and takes the mutex only for the output, so lines
 * from several threads do not mix; UserTag needs no lock because the key never changes.
 */
#include "server/access_log.h"

#include <chrono>
#include <ctime>

#include "server/social_network.h"

namespace server {

AccessLog::AccessLog(const std::string& target, std::string key) : _key(std::move(key)) {
  if (target.empty()) {
    _out = stderr;
  } else if (target == "-") {
    _out = stdout;
  } else if (target != "off") {
    _out = std::fopen(target.c_str(), "a");
    // Set only for a file opened here, so the destructor never closes stderr or stdout.
    _owned = _out != nullptr;
    if (!_out)
      std::fprintf(stderr, "corvella-server: cannot open access log %s; logging to stderr\n", target.c_str());
    if (!_out) _out = stderr;
  }
}

AccessLog::~AccessLog() {
  if (_owned) std::fclose(_out);
}

void AccessLog::Write(const std::string& path, int status, int result, int user_id, double milliseconds) {
  if (!_out) return;
  // Only the path part is logged, and only printable characters of it, so a request cannot forge lines.
  std::string clean;
  // Spaces become '?' too, since they separate the fields of a line.
  for (char c : path.substr(0, 120)) clean += (c > 32 && c < 127) ? c : '?';
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string user = UserTag(user_id);
  std::lock_guard lock(_mutex);
  std::fprintf(_out, "%s %s status=%d result=%d user=%s ms=%.2f\n", stamp, clean.c_str(), status, result,
               user.c_str(), milliseconds);
  std::fflush(_out);
}

}  // namespace server

namespace server {

std::string AccessLog::UserTag(int user_id) const {
  if (user_id == 0) return "-";
  return HmacSha256Hex(_key, std::to_string(user_id)).substr(0, 12);
}

}  // namespace server
