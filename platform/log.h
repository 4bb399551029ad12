#pragma once
// The platform log: warnings and errors the player or operator should be able to find. Goes to
// standard error unless a test installs a sink to capture it.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

void Log(LogLevel level, std::string_view message);

using LogSink = std::function<void(LogLevel, const std::string&)>;
// Replaces the sink (an empty function restores standard error); returns the previous one.
LogSink SetLogSink(LogSink sink);

}  // namespace platform
