// One line per request: time, path, HTTP status, result, user id, milliseconds. Never the "info" value,
// a receipt, a token or any other parameter.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace server {

class AccessLog {
 public:
  // "" = standard error, "-" = standard output, "off" = nothing, else a file appended to.
  explicit AccessLog(const std::string& target);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Write(const std::string& path, int status, int result, int user_id, double milliseconds);

 private:
  std::mutex _mutex;
  FILE* _out = nullptr;
  bool _owned = false;
};

}  // namespace server
