/*
 * Checks the generated clips on disk against the catalogue and the manifest. Nothing is rendered
 * here, so the assets must be built first. The last test stands apart: it needs no files and tries
 * the loudness step on sine waves made in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "manifest.h"
#include "sound_catalog.h"
#include "wav.h"

namespace assets {
namespace {

std::string OutDir() {
  return ASSETS_OUT_DIR;
}

// Loudness in dB of the sounding parts alone. Counting pauses and fading tails would make a short
// effect with a long decay seem quieter than it is heard.
double ActiveRmsDb(const Clip& clip) {
  Clip copy = clip;
  double peak = 0;
  for (float s : copy.samples) peak = std::max(peak, double(std::fabs(s)));
  // Windows of 10 ms: 220 samples at 22050 Hz, 441 at 44100 Hz. A remainder shorter than one
  // window is left out.
  const size_t win = size_t(copy.sample_rate / 100);
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + win <= copy.samples.size(); i += win) {
    double e = 0;
    for (size_t j = i; j < i + win; ++j) e += double(copy.samples[j]) * copy.samples[j];
    // Keeps windows above a tenth of the peak, that is, within 20 dB of it. Energy and sample
    // count grow together so that the mean covers the kept windows.
    if (std::sqrt(e / double(win)) > peak * 0.1) sum += e, n += win;
  }
  // The lower bound of 1 avoids dividing by zero when no window qualified; a silent clip then
  // gives minus infinity.
  return 20 * std::log10(std::sqrt(sum / double(std::max<size_t>(n, 1))));
}

TEST(GeneratedSounds, EveryClipDecodesWithItsExpectedLength) {
  const auto manifest = ReadManifest(OutDir());
  ASSERT_TRUE(manifest) << "build the corvella_assets target first";
  for (const auto& sound : SoundCatalog()) {
    SCOPED_TRACE(sound.path);
    // Checked before at(), which would throw on a missing key instead of reporting the path.
    ASSERT_TRUE(manifest->at("sounds").contains(sound.path));
    const auto& entry = manifest->at("sounds").at(sound.path);
    const auto clip = ReadWav(OutDir() + "/" + entry.at("file").get<std::string>());
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->sample_rate == 22050 || clip->sample_rate == 44100) << clip->sample_rate;
    EXPECT_GE(clip->Duration(), sound.min_seconds);
    EXPECT_LE(clip->Duration(), sound.max_seconds);
    EXPECT_NEAR(double(entry.at("duration")), clip->Duration(), 0.002);
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << "silent clip";
    EXPECT_LT(peak, 0.99f) << "clipped";
  }
}

TEST(GeneratedSounds, EffectsAndCallsShareOneLoudness) {
  // Calls and effects within 3 dB of one another; the music a little below.
  std::vector<std::pair<std::string, double>> levels;
  for (const auto& sound : SoundCatalog()) {
    // Music is normalised to a lower target and would pull the mean down.
    if (sound.kind == SoundKind::MUSIC) continue;
    const auto clip = ReadWav(OutDir() + "/" + sound.file);
    ASSERT_TRUE(clip) << sound.file;
    levels.push_back({sound.path, ActiveRmsDb(*clip)});
  }
  double mean = 0;
  for (const auto& [p, db] : levels) mean += db;
  mean /= double(levels.size());
  // Levels are compared with their own mean and not a fixed figure, so changing the common target
  // does not break this test.
  for (const auto& [p, db] : levels) EXPECT_NEAR(db, mean, 3.0) << p;
}

TEST(GeneratedSounds, MusicLoopsWithoutAJump) {
  const auto clip = ReadWav(OutDir() + "/sounds/bgm_alices-birthday.wav");
  ASSERT_TRUE(clip);
  EXPECT_GE(clip->Duration(), 30.0);
  const auto& s = clip->samples;
  // The step across the loop point is no larger than the largest step inside the music.
  double largest = 0;
  for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, double(std::fabs(s[i] - s[i - 1])));
  EXPECT_LE(std::fabs(s.front() - s.back()), largest);
  // A silent clip would pass the step check with 0 <= 0, so some sound must be present at the
  // middle or at one third.
  EXPECT_GT(std::fabs(s[s.size() / 2]) + std::fabs(s[s.size() / 3]), 0.0);
}

TEST(Wav, NormaliseMeetsTargetAndPeakLimit) {
  Clip loud{22050, std::vector<float>(22050, 0.0f)};
  // This sine has an RMS of about 0.0071. Reaching 0.2 takes a gain of about 28, which lifts the
  // peak to 0.28, well below the limit.
  for (size_t i = 0; i < loud.samples.size(); ++i) loud.samples[i] = float(0.01 * std::sin(i * 0.1));
  NormaliseLoudness(loud, 0.2, 0.9);
  double rms = 0;
  for (float s : loud.samples) rms += double(s) * s;
  EXPECT_NEAR(std::sqrt(rms / double(loud.samples.size())), 0.2, 0.01);

  // A target that would push the peak past the limit stops at the limit.
  Clip capped{22050, std::vector<float>(22050, 0.0f)};
  // Here the RMS is about 0.354. Reaching 0.8 would push the peak to about 1.13, so the gain has
  // to stop at 1.8, where the peak is 0.9.
  for (size_t i = 0; i < capped.samples.size(); ++i) capped.samples[i] = float(0.5 * std::sin(i * 0.1));
  NormaliseLoudness(capped, 0.8, 0.9);
  float peak = 0;
  for (float s : capped.samples) peak = std::max(peak, std::fabs(s));
  EXPECT_NEAR(peak, 0.9, 1e-3);
}

}  // namespace
}  // namespace assets
