// UTC date-times as the game reads them from the server and keeps them in the settings store.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace game {

using platform::UtcTime;

// Reads the date-time forms servers write: "2026-12-22 20:00:00", "2026-12-22T20:00:00.1234567Z",
// "2026/12/22 20:00", "2026-12-22" and the like, with an optional "Z" or "+hh:mm" zone (a time
// without a zone counts as UTC). Anything else, an impossible date, or a year outside 1900 to 2199
// (which the clock cannot hold, or could not subtract from now), gives none.
std::optional<UtcTime> ParseDateTime(std::string_view text);

// Writes the round-trip form "yyyy-MM-ddTHH:mm:ss.fffffffZ" that ParseDateTime reads back exactly.
std::string FormatDateTime(UtcTime time);

// The time in 100-nanosecond ticks since 0001-01-01 00:00 UTC.
int64_t ToTicks(UtcTime time);
UtcTime FromTicks(int64_t ticks);

}  // namespace game
