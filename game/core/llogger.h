// Llogger: the game's debug log. Its calls reach the platform log only in builds that define
// ENABLE_LOG; release builds compile them away. The few lines the released game logs (push
// messages, a failed dependency check) go to platform::Log directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/log.h"

namespace game {

class Llogger {
 public:
  static constexpr const char* ENABLE_LOGS = "ENABLE_LOG";

  static void Log(std::string_view message, const void* context = nullptr) {
    Write(platform::LogLevel::Info, message, context);
  }
  static void LogWarning(std::string_view message, const void* context = nullptr) {
    Write(platform::LogLevel::Warning, message, context);
  }
  static void LogError(std::string_view message, const void* context = nullptr) {
    Write(platform::LogLevel::Error, message, context);
  }

 private:
  static void Write(platform::LogLevel level, std::string_view message, const void* context) {
#ifdef ENABLE_LOG
    std::string line(message);
    if (context) line += " (" + std::to_string(reinterpret_cast<std::uintptr_t>(context)) + ")";
    platform::Log(level, line);
#else
    (void)level;
    (void)message;
    (void)context;
#endif
  }
};

}  // namespace game
