#pragma once
// Process-wide cache of opened TrueType fonts, one per (file, pixel size, style, outline).
// The cache owns every TTF_Font it hands out; callers never close them.

#include <SDL_ttf.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

// What a caller asks for; the file is borrowed for the call (a lookup copies nothing).
struct FontKey {
  std::string_view file;
  int pixel_size = 0;
  bool bold = false;
  bool italic = false;
  int outline = 0;  // outline thickness in pixels, 0 for the plain face
  auto operator<=>(const FontKey&) const = default;
};

class FontCache {
 public:
  // Best fit tries many sizes; past this many open faces the cache starts over (the font files
  // stay in memory, so reopening is cheap). Callers use a font before asking for the next.
  static constexpr size_t MAX_OPEN_FONTS = 160;

  static FontCache& Instance();
  ~FontCache();

  // The font for `key`, valid until the next Get; nullptr when the file cannot be read (logged once per
  // file).
  TTF_Font* Get(const FontKey& key);
  // Drops every opened font (e.g. before TTF_Quit in a test).
  void Clear();

 private:
  FontCache() = default;
  const std::vector<unsigned char>* FileData(const std::string& file);
  void Remember(const FontKey& key, std::string file, TTF_Font* font);

  // Keys own their file name: the FontKey of an entry points into its string.
  struct Entry {
    std::string file;
    TTF_Font* font = nullptr;
  };
  std::map<FontKey, std::unique_ptr<Entry>> _fonts;
  std::map<std::string, std::unique_ptr<std::vector<unsigned char>>> _files;  // nullptr: unreadable
};

}  // namespace engine
