/*
 * Sends each message to the installed sink, or to standard error while the sink is empty.
 */
#include "platform/log.h"

#include <cstdio>
#include <utility>

namespace platform {

namespace {
// Built on first use, so logging also works during static initialisation.
LogSink& Sink() {
  static LogSink sink;
  return sink;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

void Log(LogLevel level, std::string_view message) {
  if (Sink()) {
    Sink()(level, std::string(message));
    return;
  }
  // A string_view need not end in NUL, so the length is passed as the precision.
  std::fprintf(stderr, "corvella %s: %.*s\n", LevelName(level), static_cast<int>(message.size()),
               message.data());
}

LogSink SetLogSink(LogSink sink) {
  return std::exchange(Sink(), std::move(sink));
}

}  // namespace platform
