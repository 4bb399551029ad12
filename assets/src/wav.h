// Mono 16-bit PCM WAV files: the format every clip of the game is written in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace assets {

struct Clip {
  int sample_rate = 22050;
  std::vector<float> samples;  // mono, -1..1

  double Duration() const { return sample_rate > 0 ? double(samples.size()) / sample_rate : 0.0; }
};

// Writes 16-bit mono PCM; samples are clamped to -1..1.
bool WriteWav(const std::string& path, const Clip& clip);

// Reads 8/16-bit PCM WAV (mono or the first channel of several); nullopt when the file is not one.
std::optional<Clip> ReadWav(const std::string& path);

// Length in seconds rounded to milliseconds; 0 when the file is not a readable WAV.
double WavDuration(const std::string& path);

// Loudness matching: scales the clip so its RMS over the louder parts meets `target_rms`, then
// lowers it again if a peak would pass `peak_limit`. One rule for every clip keeps them level.
void NormaliseLoudness(Clip& clip, double target_rms, double peak_limit);

// Cuts leading and trailing samples quieter than `threshold`, keeping `pad_seconds` of each edge.
void TrimSilence(Clip& clip, float threshold, double pad_seconds);

}  // namespace assets
