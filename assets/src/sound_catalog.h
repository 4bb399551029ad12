// Every clip the game plays: the spoken ball calls, the effects and the background music, with the
// resource path the game loads them by and how each is made.
#pragma once

#include <string>
#include <vector>

namespace assets {

enum class SoundKind { CALL, EFFECT, MUSIC };

struct SoundSpec {
  std::string path;  // resource path, e.g. "Sounds/m_12"
  std::string file;  // relative to the output folder
  SoundKind kind;
  std::string text;                 // what the caller says (calls only)
  double min_seconds, max_seconds;  // the length the clip must have
};

std::vector<SoundSpec> SoundCatalog();

// Writes the clip; `work_dir` holds temporary files. Returns an empty string or what went wrong.
std::string RenderSound(const SoundSpec& sound, const std::string& out_dir, const std::string& work_dir);

}  // namespace assets
