/*
 * Lists the clips and turns one entry at a time into a WAV file. Effects are small recipes played
 * on a Synth as long as their table entry says, the music is composed bar by bar on a wrapping
 * Synth, and calls pass through two helper programs and temporary files. The three routes meet at
 * the end, where loudness is evened out and the clip is written. An effect's recipe is found again
 * through its path, so the names in the list and in the table must agree.
 */
#include "sound_catalog.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "process.h"
#include "synth.h"
#include "wav.h"

namespace assets {

namespace {

// The sox command in RenderSound spells this rate out as text, so the two must change together for
// calls and effects to keep one rate.
constexpr int EFFECT_RATE = 22050;
constexpr int MUSIC_RATE = 44100;
// One loudness for every effect and call; the music sits lower under them.
constexpr double TARGET_RMS = 0.16;
constexpr double PEAK_LIMIT = 0.89;
// RenderMusic sets its own bar count and beat, and 16 bars * 4 beats * 0.5 s must equal this
// length. Otherwise the ring would close in the middle of a bar or after a gap.
constexpr double MUSIC_SECONDS = 32.0;  // 16 bars at 120 beats per minute

// Equal temperament with MIDI note 69 at 440 Hz: twelve steps double the frequency, so 81 gives
// 880 Hz and 72 about 523 Hz.
double Note(int midi) {
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

using Recipe = std::function<void(Synth&)>;

// The length serves twice: it sizes the buffer the recipe plays into and sets the duration limits
// in SoundCatalog. A recipe made longer needs a larger value here.
struct Effect {
  double seconds;
  Recipe recipe;
};

// Each effect is short, bright and soft-edged; names match the clips the game loads.
const std::map<std::string, Effect>& Effects() {
  // Built once, on the first call, and then shared. A std::map is sorted by key, so SoundCatalog
  // lists the effects alphabetically and not in the order written here.
  static const std::map<std::string, Effect> effects = {
      {"button",
       {0.12,
        [](Synth& s) {
          s.Tone(0, 0.1, 900, 620, 0.6, Wave::SINE, 0.002, 0.03);
          s.Noise(0, 0.02, 0.15, 6000, 1500, 0.001, 0.005);
        }}},
      {"close", {0.16, [](Synth& s) { s.Tone(0, 0.14, 700, 330, 0.6, Wave::TRIANGLE, 0.003, 0.05); }}},
      {"daub",
       {0.22,
        [](Synth& s) {
          s.Tone(0, 0.2, 180, 90, 0.5, Wave::SINE, 0.002, 0.04);
          s.Tone(0, 0.2, Note(72), Note(72), 0.4, Wave::SINE, 0.002, 0.06);
          s.Tone(0, 0.2, Note(79), Note(79), 0.15, Wave::SINE, 0.002, 0.04);
        }}},
      {"tick",
       {0.06,
        [](Synth& s) {
          s.Tone(0, 0.05, 1500, 1400, 0.5, Wave::SINE, 0.001, 0.012);
          s.Noise(0, 0.015, 0.2, 8000, 2000, 0.0005, 0.004);
        }}},
      {"board_change",
       {0.3,
        [](Synth& s) {
          s.Noise(0, 0.28, 0.6, 2500, 300, 0.08, 0.1);
          s.Tone(0.02, 0.25, 300, 600, 0.15, Wave::SINE, 0.05, 0.1);
        }}},
      {"bell", {1.3, [](Synth& s) { s.Bell(0, Note(81), 0.5, 1.28); }}},
      {"chip_drop",
       {0.45,
        [](Synth& s) {
          // The gaps shrink from 90 to 40 ms like a chip settling on a table, while each hit is
          // weaker and lower: noise falls from 0.5 to 0.22 and pitch from 2400 to 2040.
          const double at[] = {0, 0.09, 0.16, 0.21, 0.25};
          for (int i = 0; i < 5; ++i) {
            s.Noise(at[i], 0.04, 0.5 - i * 0.07, 7000, 1800, 0.001, 0.01);
            s.Tone(at[i], 0.05, 2400 - i * 90, 2300 - i * 90, 0.25 - i * 0.03, Wave::SINE, 0.001, 0.015);
          }
        }}},
      {"coin_drop",
       {0.6,
        [](Synth& s) {
          s.Bell(0, 1760, 0.35, 0.4);
          s.Bell(0.12, 2093, 0.3, 0.45);
        }}},
      {"clap",
       {1.3,
        [](Synth& s) {
          for (int i = 0; i < 26; ++i) {
            // Added offsets of 0, 11 and 22 ms break the even 45 ms beat, so it sounds like
            // several hands. The last burst starts at 1.136 s and ends at 1.196 s, inside the 1.3
            // s clip.
            const double t = i * 0.045 + (i % 3) * 0.011;
            s.Noise(t, 0.06, 0.6 * (1.0 - i / 30.0), 3500, 700, 0.002, 0.015);
          }
        }}},
      {"credit",
       {0.7,
        [](Synth& s) {
          const int notes[] = {84, 88, 91, 96};
          for (int i = 0; i < 4; ++i) s.Bell(i * 0.08, Note(notes[i]), 0.3, 0.4);
        }}},
      {"gift",
       {0.9,
        [](Synth& s) {
          const int notes[] = {72, 76, 79, 84, 88};
          for (int i = 0; i < 5; ++i) s.Bell(i * 0.09, Note(notes[i]), 0.28, 0.45);
          s.Noise(0.3, 0.5, 0.05, 12000, 6000, 0.1, 0.2);
        }}},
      {"puzzle_add",
       {0.4,
        [](Synth& s) {
          s.Noise(0, 0.03, 0.4, 5000, 800, 0.001, 0.008);
          s.Tone(0.02, 0.35, Note(67), Note(67), 0.3, Wave::TRIANGLE, 0.003, 0.1);
          s.Tone(0.06, 0.32, Note(74), Note(74), 0.25, Wave::TRIANGLE, 0.003, 0.1);
        }}},
      {"reward",
       {1.1,
        [](Synth& s) {
          const int notes[] = {72, 76, 79};
          for (int i = 0; i < 3; ++i)
            s.Tone(i * 0.1, 0.2, Note(notes[i]), Note(notes[i]), 0.3, Wave::SQUARE, 0.005, 0.1);
          // Four notes sound together, so each is kept at 0.18, 0.72 in sum. They start at 0.32 s
          // and end at 1.07 s, just inside the 1.1 s clip.
          for (int n : {72, 76, 79, 84})
            s.Tone(0.32, 0.75, Note(n), Note(n), 0.18, Wave::TRIANGLE, 0.01, 0.35);
        }}},
      {"powerup",
       {0.7,
        [](Synth& s) {
          s.Tone(0, 0.4, 300, 1200, 0.35, Wave::TRIANGLE, 0.01, 0.3);
          s.Tone(0.3, 0.38, Note(84), Note(84), 0.2, Wave::SINE, 0.005, 0.15);
          s.Noise(0.2, 0.45, 0.06, 12000, 5000, 0.05, 0.15);
        }}},
      {"item",
       {0.3,
        [](Synth& s) {
          s.Tone(0, 0.09, Note(79), Note(79), 0.35, Wave::SQUARE, 0.002, 0.05);
          s.Tone(0.08, 0.2, Note(86), Note(86), 0.35, Wave::SQUARE, 0.002, 0.08);
        }}},
      {"bingo",
       {1.5,
        [](Synth& s) {
          const int run[] = {67, 72, 76, 79};
          for (int i = 0; i < 4; ++i)
            s.Tone(i * 0.09, 0.15, Note(run[i]), Note(run[i]), 0.28, Wave::SQUARE, 0.004, 0.08);
          // The held chord starts as the run ends, at 0.38 s. Four notes of 0.16 plus the bell's
          // 0.12 add up to 0.76.
          for (int n : {72, 76, 79, 84}) s.Tone(0.38, 1.1, Note(n), Note(n), 0.16, Wave::SAW, 0.01, 0.5);
          s.Bell(0.38, Note(96), 0.12, 1.0);
        }}},
      {"powerup_ready",
       {0.55,
        [](Synth& s) {
          const int notes[] = {76, 81, 88};
          for (int i = 0; i < 3; ++i)
            s.Tone(i * 0.1, 0.25, Note(notes[i]), Note(notes[i]), 0.3, Wave::TRIANGLE, 0.004, 0.1);
        }}},
      {"chest_open",
       {1.1,
        [](Synth& s) {
          s.Tone(0, 0.35, 110, 160, 0.25, Wave::SAW, 0.02, 0.3);
          s.Noise(0, 0.3, 0.15, 900, 120, 0.05, 0.2);
          const int notes[] = {84, 88, 91, 96, 100};
          for (int i = 0; i < 5; ++i) s.Bell(0.35 + i * 0.07, Note(notes[i]), 0.22, 0.5);
        }}},
      {"levelup",
       {1.6,
        [](Synth& s) {
          const int scale[] = {60, 64, 67, 72, 76};
          for (int i = 0; i < 5; ++i)
            s.Tone(i * 0.09, 0.16, Note(scale[i]), Note(scale[i]), 0.28, Wave::SQUARE, 0.004, 0.08);
          for (int n : {72, 76, 79, 84})
            s.Tone(0.48, 1.05, Note(n), Note(n), 0.15, Wave::TRIANGLE, 0.01, 0.5);
          s.Bell(0.48, Note(91), 0.15, 1.0);
        }}},
      {"paging", {0.22, [](Synth& s) { s.Noise(0, 0.2, 0.5, 3000, 600, 0.05, 0.06); }}},
      {"purchase",
       {0.8,
        [](Synth& s) {
          s.Noise(0, 0.05, 0.3, 6000, 1200, 0.001, 0.02);
          s.Bell(0.05, Note(88), 0.35, 0.35);
          s.Bell(0.2, Note(93), 0.35, 0.55);
        }}},
  };
  return effects;
}

// A gentle loop: I-vi-IV-V in C, pad, bass, arpeggio and a simple melody, rendered into a ring so
// the tails of the last bar ring into the first and the loop point has no click.
void RenderMusic(Synth& s) {
  // Must come before the first note, since notes near the end rely on wrapping to the start.
  s.SetWrap(true);
  const double beat = 0.5;
  const int roots[] = {60, 57, 53, 55};  // C, Am, F, G
  // Semitones from root to third: 4 makes a major chord, 3 the minor one on A. The table runs
  // parallel to roots.
  const int thirds[] = {4, 3, 4, 4};
  const int melody[] = {76, 79, 77, 76, 72, 74, 76, 72, 77, 76, 74, 72, 74, 71, 72, 74};
  for (int bar = 0; bar < 16; ++bar) {
    const int chord = bar % 4;
    const double t0 = bar * 4 * beat;
    const int root = roots[chord];
    const int tones[] = {root, root + thirds[chord], root + 7};
    // The pad lasts 2.3 s in a 2 s bar, so neighbouring chords overlap. In the last bar it starts
    // at 30 s and its final 0.3 s lands at the start of the loop.
    for (int n : tones) s.Tone(t0, 4 * beat + 0.3, Note(n), Note(n), 0.05, Wave::TRIANGLE, 0.3, 0);
    s.Tone(t0, 2 * beat, Note(root - 24), Note(root - 24), 0.2, Wave::SINE, 0.01, 0.6);
    // root - 17 is the fifth, root + 7, taken two octaves down. Over C the bass plays 36 and then
    // 43.
    s.Tone(t0 + 2 * beat, 2 * beat, Note(root - 17), Note(root - 17), 0.16, Wave::SINE, 0.01, 0.6);
    for (int k = 0; k < 8; ++k) {
      // Climbs the chord, repeats it an octave higher and starts again: over C, n runs 60, 64, 67,
      // 72, 76, 79, 60, 64. The tone itself sounds another octave up.
      const int n = tones[k % 3] + 12 * (k / 3 % 2);
      s.Tone(t0 + k * beat / 2, 0.3, Note(n + 12), Note(n + 12), 0.045, Wave::SINE, 0.005, 0.12);
    }
    // The first four bars stay without melody. From then on the phrase number equals the chord
    // number, so each group of four melody notes falls on the chord it was written for. Bars 12 to
    // 15 repeat the tune an octave higher.
    if (bar >= 4) {
      const int phrase = (bar - 4) % 4;
      for (int k = 0; k < 4; ++k) {
        const int n = melody[phrase * 4 + k] + (bar >= 12 ? 12 : 0);
        s.Tone(t0 + k * beat, beat * 0.95, Note(n), Note(n), 0.09, Wave::TRIANGLE, 0.01, 0.35);
      }
    }
    s.Noise(t0, 0.05, 0.03, 9000, 4000, 0.001, 0.02);
    s.Noise(t0 + 2 * beat, 0.05, 0.02, 9000, 4000, 0.001, 0.02);
  }
}

// Expects 1 to 75; anything beyond would index outside the five letters. Subtracting 1 keeps 15 in
// "B" and puts 16 in "I", so 16 becomes "I, 16".
std::string ColumnCall(int n) {
  static const char* LETTERS[] = {"B", "I", "N", "G", "O"};
  return std::string(LETTERS[(n - 1) / 15]) + ", " + std::to_string(n);
}

}  // namespace

std::vector<SoundSpec> SoundCatalog() {
  std::vector<SoundSpec> list;
  for (int n = 1; n <= 75; ++n)
    list.push_back({"Sounds/m_" + std::to_string(n), "sounds/m_" + std::to_string(n) + ".wav",
                    SoundKind::CALL, ColumnCall(n), 0.4, 2.5});
  list.push_back({"Sounds/m_bingo", "sounds/m_bingo.wav", SoundKind::CALL, "Bingo!", 0.3, 2.0});
  // Accepts from half the planned length to 0.05 s more: the 1.3 s bell may last from 0.65 to 1.35
  // s.
  for (const auto& [name, effect] : Effects())
    list.push_back({"Sounds/" + name, "sounds/" + name + ".wav", SoundKind::EFFECT, "", effect.seconds * 0.5,
                    effect.seconds + 0.05});
  list.push_back({"Sounds/bgm_alices-birthday", "sounds/bgm_alices-birthday.wav", SoundKind::MUSIC, "",
                  MUSIC_SECONDS - 0.01, MUSIC_SECONDS + 0.01});
  return list;
}

std::string RenderSound(const SoundSpec& sound, const std::string& out_dir, const std::string& work_dir) {
  const std::string out = out_dir + "/" + sound.file;
  // The file name carries its own "sounds/" folder, so the parent has to exist before writing.
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  if (sound.kind == SoundKind::CALL) {
    // Temporary files are named after the clip, so different calls can share one work folder: m_12
    // uses m_12.raw.wav and m_12.22k.wav.
    const std::string stem = std::filesystem::path(sound.file).stem().string();
    const std::string raw = work_dir + "/" + stem + ".raw.wav";
    const std::string cooked = work_dir + "/" + stem + ".22k.wav";
    if (RunProgram({"espeak-ng", "-v", "en-us", "-s", "135", "-p", "55", "-w", raw, sound.text}) != 0)
      return "espeak-ng failed (is it installed? ./dev setup)";
    if (RunProgram({"sox", raw, "-r", "22050", "-c", "1", "-b", "16", cooked}) != 0)
      return "sox failed converting the call (is sox installed? ./dev setup)";
    auto clip = ReadWav(cooked);
    // The clip is already in memory here. Removing the files before the check clears them even
    // when reading failed.
    std::filesystem::remove(raw);
    std::filesystem::remove(cooked);
    if (!clip) return "could not read the converted call";
    // Trimming comes first so that silence around the voice does not count in the loudness
    // measured next.
    TrimSilence(*clip, 0.01f, 0.03);
    NormaliseLoudness(*clip, TARGET_RMS, PEAK_LIMIT);
    return WriteWav(out, *clip) ? "" : "cannot write " + out;
  }
  if (sound.kind == SoundKind::MUSIC) {
    Synth s(MUSIC_RATE, MUSIC_SECONDS, 7);
    RenderMusic(s);
    // 0.8 of the common target is 0.128, about 2 dB below effects and calls.
    NormaliseLoudness(s.clip(), TARGET_RMS * 0.8, PEAK_LIMIT);
    return WriteWav(out, s.clip()) ? "" : "cannot write " + out;
  }
  const std::string name = sound.path.substr(std::string("Sounds/").size());
  // at() throws for a name without a recipe, so an entry of kind EFFECT must have one in the
  // table.
  const auto& effect = Effects().at(name);
  Synth s(EFFECT_RATE, effect.seconds, std::hash<std::string>{}(name));
  effect.recipe(s);
  NormaliseLoudness(s.clip(), TARGET_RMS, PEAK_LIMIT);
  return WriteWav(out, s.clip()) ? "" : "cannot write " + out;
}

}  // namespace assets
