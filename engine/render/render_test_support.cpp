/*
 * Gives render tests known input and a way to judge output. TempAssets writes small generated PNGs
 * and a manifest into a fresh temp folder and loads that manifest into the shared Resources
 * instance, which its destructor empties again, so two of them must not be alive at once.
 * GoldenMismatch compares a renderer's frame with a stored PNG and returns an empty string on
 * success or a message otherwise.
 */
#include "engine/render/render_test_support.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "engine/render/resources.h"
#include "engine/render/software_renderer.h"

namespace engine::testing {

namespace fs = std::filesystem;

// Alpha is ignored, so a clear pixel of the right colour still passes; a test that cares must
// check Split(p).a.
bool Near(uint32_t p, int r, int g, int b, int tol) {
  Argb c = Split(p);
  return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

std::string GoldenMismatch(SoftwareRenderer& renderer, const std::string& name, int tolerance) {
  fs::path golden = fs::path(CORVELLA_SOURCE_DIR) / "engine/render/testdata/golden" / (name + ".png");
  fs::path actual = fs::path(CORVELLA_BINARY_DIR) / "golden-diff" / (name + ".png");
  const char* update = std::getenv("CORVELLA_UPDATE_GOLDEN");
  // Update mode compares nothing: the current frame becomes the golden, and an empty result means
  // only that it was written.
  if (update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    return renderer.Screenshot(golden.string()) ? "" : "cannot write " + golden.string();
  }
  SDL_Surface* loaded = IMG_Load(golden.string().c_str());
  if (!loaded) return "no golden " + golden.string() + " (CORVELLA_UPDATE_GOLDEN=1 writes it)";
  // Converted so that each pixel is one 32-bit ARGB value, whatever format the PNG decoded to.
  SDL_Surface* want = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  SDL_Surface* frame = renderer.Surface();
  std::string out;
  if (!want || want->w != frame->w || want->h != frame->h) {
    out = "golden " + name + " has another size";
  } else {
    int differ = 0, worst = 0;
    for (int y = 0; y < want->h; ++y) {
      const auto* a =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(want->pixels) + y * want->pitch);
      for (int x = 0; x < want->w; ++x) {
        uint32_t p = renderer.PixelAt(x, y), q = a[x];
        // Shifts 0, 8 and 16 pick blue, green and red; alpha is left out. A pixel is judged by its
        // worst channel: off by 2, 5 and 0 gives d = 5, which passes a tolerance of 5 and fails
        // one of 4.
        int d = 0;
        for (int shift : {0, 8, 16})
          d = std::max(d,
                       std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
        worst = std::max(worst, d);
        if (d > tolerance) ++differ;
      }
    }
    if (differ > 0) {
      fs::create_directories(actual.parent_path());
      renderer.Screenshot(actual.string());
      out = std::to_string(differ) + " pixels of " + name + " differ (worst by " + std::to_string(worst) +
            "); the frame is in " + actual.string();
    }
  }
  if (want) SDL_FreeSurface(want);
  return out;
}

namespace {

void WritePng(const fs::path& file, int w, int h, const std::function<uint32_t(int, int)>& argb) {
  fs::create_directories(file.parent_path());
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] = argb(x, y);
  }
  if (IMG_SavePNG(s, file.string().c_str()) != 0) throw std::runtime_error("cannot write " + file.string());
  SDL_FreeSurface(s);
}

}  // namespace

TempAssets::TempAssets() {
  std::string tmpl = (fs::temp_directory_path() / "corvella-render-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the writable buffer, and _dir is taken from the
  // string afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  _dir = tmpl;
  WritePng(_dir / "sprites/red.png", 8, 8, [](int, int) { return 0xFFFF0000u; });
  WritePng(_dir / "sprites/frame.png", 30, 30, [](int x, int y) {
    bool centre = x >= 10 && x < 20 && y >= 10 && y < 20;
    return centre ? 0xFF0000FFu : 0xFF00FF00u;
  });
  WritePng(_dir / "sprites/quads.png", 2, 2, [](int x, int y) {
    static const uint32_t c[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
    return c[y][x];
  });
  // The index becomes the blue channel, so a test can tell which picture it got. As plain text 10
  // sorts before 2, which makes this set show whether frames are ordered by number.
  for (int k : {0, 1, 2, 10})
    WritePng(_dir / ("images/light/" + std::to_string(k) + ".png"), 4, 4,
             [k](int, int) { return 0xFF000000u | static_cast<uint32_t>(k); });
  // The temporary stream closes at the end of this statement, so the file is complete before
  // LoadManifest reads it. No wav is written for the sound: loading records paths without opening
  // them.
  std::ofstream(_dir / "manifest.json") << R"({
  "version": 1,
  "sprites": {
    "red": {"file": "sprites/red.png", "size": [8, 8], "ppu": 1, "border": [0, 0, 0, 0]},
    "frame": {"file": "sprites/frame.png", "size": [30, 30], "ppu": 1, "border": [10, 10, 10, 10]},
    "quads": {"file": "sprites/quads.png", "size": [100, 100], "ppu": 0.02, "border": [0, 0, 0, 0]}
  },
  "images": {
    "Images/intro": {"file": "sprites/red.png", "size": [8, 8], "ppu": 1, "border": [0, 0, 0, 0]},
    "Images/light/0": {"file": "images/light/0.png", "size": [4, 4], "ppu": 1, "border": [0, 0, 0, 0]},
    "Images/light/1": {"file": "images/light/1.png", "size": [4, 4], "ppu": 1, "border": [0, 0, 0, 0]},
    "Images/light/2": {"file": "images/light/2.png", "size": [4, 4], "ppu": 1, "border": [0, 0, 0, 0]},
    "Images/light/10": {"file": "images/light/10.png", "size": [4, 4], "ppu": 1, "border": [0, 0, 0, 0]}
  },
  "sequences": {"Images/seq": ["Images/light/2", "Images/light/0"]},
  "sounds": {"Sounds/m_1": {"file": "sounds/m_1.wav", "duration": 0.9}},
  "fonts": {"Fonts/Test-Bold": {"file": "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}},
  "materials": {"Green Outline": {"font": "Fonts/Test-Bold", "outline": "#00ff00ff", "outline_width": 3.0, "face": "#ffffffff"}},
  "gradients": {"Red to Yellow": {"top": "#ff0000ff", "bottom": "#ffff00ff"}}
})";
  if (!Resources::Instance().LoadManifest(Manifest())) throw std::runtime_error("test manifest did not load");
}

TempAssets::~TempAssets() {
  Resources::Instance().Clear();
  // Clear keeps the missing policy, so without this a test that chose Throw would pass it on to
  // the next.
  Resources::Instance().SetMissingPolicy(MissingPolicy::LogOnce);
  // The error_code overload reports failure instead of throwing, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(_dir, ec);
}

}  // namespace engine::testing
