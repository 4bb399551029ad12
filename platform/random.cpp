#include "platform/random.h"

#include <sys/random.h>

#include <utility>

namespace platform {

namespace {

uint64_t OsSeed() {
  uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    seed = std::random_device{}();
  }
  return seed;
}

SeededRandom& DefaultRandom() {
  static SeededRandom instance;
  return instance;
}

Random* g_random = nullptr;

}  // namespace

SeededRandom::SeededRandom() : _engine(OsSeed()) {}

int32_t SeededRandom::Range(int32_t low, int32_t high) {
  if (high < low) std::swap(low, high);
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
  // Rejection keeps every value equally likely; the bound is the largest multiple of span.
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
  uint64_t draw = _engine();
  while (draw > limit) draw = _engine();
  return static_cast<int32_t>(low + static_cast<int64_t>(draw % span));
}

double SeededRandom::Value() {
  // 53 random bits give every representable double in [0, 1) with equal spacing.
  return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

Random& TheRandom() {
  return g_random ? *g_random : DefaultRandom();
}

Random* SetRandom(Random* random) {
  Random* previous = g_random;
  g_random = random;
  return previous;
}

}  // namespace platform
