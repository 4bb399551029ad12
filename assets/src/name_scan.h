// Finds the asset names a piece of game source asks for: sprite names passed to GetSprite /
// CreateSpriteImage / CreateSpriteButton and "Images/", "Sounds/", "Fonts/" paths. A literal that
// is continued with '+' ("ball_" + n) is a prefix: some asset must start with it.
#pragma once

#include <string>
#include <vector>

namespace assets {

enum class NameKind { SPRITE, IMAGE, SOUND, FONT };

struct NameUse {
  NameKind kind;
  std::string name;
  bool prefix = false;
};

std::vector<NameUse> ScanSource(const std::string& text);

}  // namespace assets
