// Text forms of the values that counters and countdowns show, kept apart from the components so the
// rules can be checked without a scene.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace game {

// 1234567 -> "1,234,567"; negative values keep their sign in front ("-1,234").
std::string FormatThousands(int64_t value);

// The amount a counting Number adds on one count step, chosen from the remaining difference, so that
// large jumps finish in a few seconds while the last units still tick one by one.
int64_t CountStep(int64_t remaining);

// The countdown's standard form: the first 8 characters of "[d.]hh:mm:ss[.fffffff]".
std::string FormatStandardRemaining(std::chrono::nanoseconds remaining);

// The countdown's short form: "1d 2h" above a day, "1h 30m" above an hour, else "0m 45s".
std::string FormatNormalRemaining(std::chrono::nanoseconds remaining);

}  // namespace game
