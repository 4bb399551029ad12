// A tiny additive synthesiser for the game's effects and music: tones, bells, noise bursts mixed
// into a mono buffer. Deterministic: noise comes from a seeded generator.
#pragma once

#include <cstdint>

#include "wav.h"

namespace assets {

enum class Wave { SINE, TRIANGLE, SQUARE, SAW };

class Synth {
 public:
  Synth(int sample_rate, double seconds, uint64_t seed);

  // A tone from `start` lasting `length` s, gliding from `freq` to `freq_end`, with a linear attack
  // and an exponential decay (`decay` = time constant in s; <= 0 keeps it flat until a short release).
  void Tone(double start, double length, double freq, double freq_end, double amp, Wave wave, double attack,
            double decay);
  // A struck metal bar: inharmonic partials decaying at different rates.
  void Bell(double start, double freq, double amp, double length);
  // Filtered noise: `lowpass` and `highpass` are cut-off frequencies in Hz (0 = off).
  void Noise(double start, double length, double amp, double lowpass, double highpass, double attack,
             double decay);

  // Treat the buffer as a ring: what rings past the end continues at the start, for seamless loops.
  void SetWrap(bool wrap) { _wrap = wrap; }
  Clip& clip() { return _clip; }

 private:
  void Add(long index, float value);
  double Random();

  Clip _clip;
  uint64_t _state;
  bool _wrap = false;
};

}  // namespace assets
