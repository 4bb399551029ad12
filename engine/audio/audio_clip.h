// A sound clip: the name it was asked for by ("Sounds/m_12" or a file path), the file holding it
// and its length. Clips are shared, immutable and cached by the audio device that loaded them.
#pragma once

#include <string>

namespace engine {

struct AudioClip {
  std::string name;
  std::string file;
  float duration = 0;  // seconds; 0 when unknown
};

}  // namespace engine
