// One line per request: time, path, HTTP status, result, user, milliseconds. Never the "info" value,
// a receipt, a token or any other parameter. The account number is the only credential a game request
// carries, so the log shows a short keyed hash of it: lines of one account can be matched up, the
// number cannot be read back.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace server {

class AccessLog {
 public:
  // "" = standard error, "-" = standard output, "off" = nothing, else a file appended to.
  // `key`: secret of the user hash (stable across restarts, so lines of one account match up).
  AccessLog(const std::string& target, std::string key);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Write(const std::string& path, int status, int result, int user_id, double milliseconds);
  // The user field of a line: "-" for no account, else 12 hex digits of HMAC-SHA256(key, number).
  std::string UserTag(int user_id) const;

 private:
  std::mutex _mutex;
  FILE* _out = nullptr;
  bool _owned = false;
  std::string _key;
};

}  // namespace server
