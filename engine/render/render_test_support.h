#pragma once
// Shared fixtures of the render tests: a temporary asset folder with a manifest and small PNGs,
// and colour helpers for reading pixels back.

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/math.h"

namespace engine {
class SoftwareRenderer;
}

namespace engine::testing {

constexpr const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Argb {
  int a, r, g, b;
};
inline Argb Split(uint32_t p) {
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
          static_cast<int>(p & 255)};
}
// True when every channel of `p` is within `tol` of (r, g, b).
bool Near(uint32_t p, int r, int g, int b, int tol = 3);

// Compares the renderer's frame with engine/render/testdata/golden/<name>.png: every channel of
// every pixel within `tolerance`. On a mismatch it writes the frame next to the build as
// golden-diff/<name>.png and says how many pixels differ. CORVELLA_UPDATE_GOLDEN=1 rewrites the
// golden instead (look at the picture before committing it).
std::string GoldenMismatch(SoftwareRenderer& renderer, const std::string& name, int tolerance = 0);

// A temp folder holding manifest.json and:
//  sprites/red.png     8x8 opaque red          -> sprite "red"   (size 8x8, ppu 1)
//  sprites/frame.png   30x30: 10px border of green, blue centre -> sprite "frame" (border 10 all round)
//  sprites/quads.png   2x2: TL red, TR green, BL blue, BR white  -> sprite "quads" (size 100x100, ppu 0.02)
//  images/light/{0,1,2,10}.png -> images "Images/light/<k>"; "Images/intro" = red.png
//  sequence "Images/seq" = ["Images/light/2", "Images/light/0"]
//  font "Fonts/Test-Bold" -> DejaVuSans-Bold; sound "Sounds/m_1"
//  material "Green Outline" (outline #00ff00ff width 3, face white), gradient "Red to Yellow"
class TempAssets {
 public:
  TempAssets();
  ~TempAssets();
  const std::filesystem::path& Dir() const { return _dir; }
  std::string Manifest() const { return (_dir / "manifest.json").string(); }

 private:
  std::filesystem::path _dir;
};

}  // namespace engine::testing
