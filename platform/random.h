#pragma once
// The one random generator the whole client draws from. Integer ranges include both ends, as the
// game's rules are written ("a random integer from 0 to 99"). Seed it in tests, or install a
// scripted subclass to force particular draws.

#include <cstdint>
#include <random>

namespace platform {

class Random {
 public:
  virtual ~Random() = default;
  // Uniform integer in [low, high], both ends included; when high < low the ends are swapped.
  virtual int32_t Range(int32_t low, int32_t high) = 0;
  // Uniform float in [0, 1).
  virtual double Value() = 0;
  // Uniform float in [low, high).
  double RangeFloat(double low, double high) { return low + (high - low) * Value(); }
};

// Mersenne twister with an unbiased range reduction of our own, so that a seed gives the same
// sequence with every standard library.
class SeededRandom final : public Random {
 public:
  SeededRandom();  // seeded from the operating system
  explicit SeededRandom(uint64_t seed) : _engine(seed) {}
  void Seed(uint64_t seed) { _engine.seed(seed); }
  int32_t Range(int32_t low, int32_t high) override;
  double Value() override;

 private:
  std::mt19937_64 _engine;
};

// The installed generator (an OS-seeded SeededRandom unless replaced). Ownership stays with the
// caller of SetRandom, who restores the previous one (ScopedRandom does).
Random& TheRandom();
Random* SetRandom(Random* random);  // nullptr restores the default; returns the previous one

class ScopedRandom {
 public:
  explicit ScopedRandom(Random& random) : _previous(SetRandom(&random)) {}
  ~ScopedRandom() { SetRandom(_previous); }
  ScopedRandom(const ScopedRandom&) = delete;
  ScopedRandom& operator=(const ScopedRandom&) = delete;

 private:
  Random* _previous;
};

}  // namespace platform
