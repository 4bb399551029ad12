/*
 * Adds tones, bells and filtered noise into one float clip. A bell is five tones, and both tones
 * and noise turn seconds into sample positions and mix through Add, which decides what happens
 * outside the buffer. Wrapping therefore has to be set before the sounds it should affect. Noise
 * draws from one running generator state, so the order of noise calls changes the result.
 */
#include "synth.h"

#include <cmath>
#include <numbers>

namespace assets {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

double Shape(Wave wave, double phase) {
  const double p = phase - std::floor(phase);
  switch (wave) {
    case Wave::SINE:
      return std::sin(TAU * p);
    case Wave::TRIANGLE:
      return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case Wave::SQUARE:
      // Softened so the effects stay gentle on phone speakers.
      return std::tanh(4.0 * std::sin(TAU * p)) * 0.8;
    case Wave::SAW:
      return 2 * p - 1;
  }
  return 0;
}

}  // namespace

Synth::Synth(int sample_rate, double seconds, uint64_t seed) : _state(seed * 0x9E3779B97F4A7C15ull + 1) {
  _clip.sample_rate = sample_rate;
  _clip.samples.assign(size_t(std::max(0.0, seconds) * sample_rate), 0.0f);
}

void Synth::Add(long index, float value) {
  const long n = long(_clip.samples.size());
  if (n == 0) return;
  // In C++ the result of % keeps the sign of the left operand, so n is added before the second %:
  // with n = 100, index -1 gives 99 and 100 gives 0.
  if (_wrap) index = ((index % n) + n) % n;
  if (index >= 0 && index < n) _clip.samples[size_t(index)] += value;
}

double Synth::Random() {
  // splitmix64
  uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits are what a double holds exactly; they give [0, 1), which is then stretched to
  // [-1, 1).
  return double(z >> 11) / double(1ull << 53) * 2.0 - 1.0;
}

void Synth::Tone(double start, double length, double freq, double freq_end, double amp, Wave wave,
                 double attack, double decay) {
  const double sr = _clip.sample_rate;
  const long first = long(start * sr);
  const long count = long(length * sr);
  const double release = std::min(0.02, length * 0.3);
  double phase = 0;
  for (long i = 0; i < count; ++i) {
    const double t = double(i) / sr;
    const double f = freq + (freq_end - freq) * (t / length);
    // Summing the phase sample by sample keeps the wave continuous while the frequency glides.
    phase += f / sr;
    double env = attack > 0 && t < attack ? t / attack : 1.0;
    // The exponent stays 0 until the attack ends, so the decay starts from full level.
    if (decay > 0) env *= std::exp(-(t - std::min(t, attack)) / decay);
    if (t > length - release) env *= std::max(0.0, (length - t) / release);
    Add(first + i, float(amp * env * Shape(wave, phase)));
  }
}

void Synth::Bell(double start, double freq, double amp, double length) {
  static const double RATIO[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  static const double LEVEL[] = {1.0, 0.45, 0.35, 0.18, 0.12};
  for (int k = 0; k < 5; ++k)
    Tone(start, length, freq * RATIO[k], freq * RATIO[k], amp * LEVEL[k], Wave::SINE, 0.002,
         length / (1.5 + k));
}

void Synth::Noise(double start, double length, double amp, double lowpass, double highpass, double attack,
                  double decay) {
  const double sr = _clip.sample_rate;
  const long first = long(start * sr);
  const long count = long(length * sr);
  // One-pole filter coefficients: a_lp = 1 passes the noise unchanged, and a_hp = 0 holds hp_low
  // at 0, so nothing is subtracted.
  const double a_lp = lowpass > 0 ? 1.0 - std::exp(-TAU * lowpass / sr) : 1.0;
  const double a_hp = highpass > 0 ? 1.0 - std::exp(-TAU * highpass / sr) : 0.0;
  double lp = 0, hp_low = 0;
  const double release = std::min(0.02, length * 0.3);
  for (long i = 0; i < count; ++i) {
    const double t = double(i) / sr;
    lp += a_lp * (Random() - lp);
    hp_low += a_hp * (lp - hp_low);
    const double v = lp - hp_low;
    double env = attack > 0 && t < attack ? t / attack : 1.0;
    if (decay > 0) env *= std::exp(-(t - std::min(t, attack)) / decay);
    if (t > length - release) env *= std::max(0.0, (length - t) / release);
    Add(first + i, float(amp * env * v));
  }
}

}  // namespace assets
