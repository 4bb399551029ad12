#pragma once
// The art's own repeatable random numbers (splitmix64): the same seed draws the same picture.

#include <cstdint>

namespace assets {

class Rng {
 public:
  explicit Rng(uint64_t seed) : _s(seed) {}
  double Next() {  // 0..1
    uint64_t z = (_s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return double((z ^ (z >> 31)) >> 11) / double(1ull << 53);
  }

 private:
  uint64_t _s;
};

}  // namespace assets
