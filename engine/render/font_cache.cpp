/*
 * Get looks a font up by key and, on a miss, opens it from file bytes that FileData keeps in
 * memory, then stores it through Remember. Failed opens and unreadable files are stored as null,
 * so neither is retried on each call. Clear drops the fonts but not the file bytes.
 */
#include "engine/render/font_cache.h"

#include <SDL.h>

#include <fstream>
#include <iterator>

namespace engine {

FontCache& FontCache::Instance() {
  static FontCache cache;
  return cache;
}

FontCache::~FontCache() {
  Clear();
}

void FontCache::Clear() {
  // After TTF_Quit the fonts can no longer be closed, so only the entries are dropped.
  if (TTF_WasInit()) {
    for (auto& [key, entry] : _fonts)
      if (entry->font) TTF_CloseFont(entry->font);
  }
  _fonts.clear();
}

const std::vector<unsigned char>* FontCache::FileData(const std::string& file) {
  auto it = _files.find(file);
  if (it != _files.end()) return it->second.get();
  // Fonts are read once into memory so each size opens without touching the disk again.
  std::ifstream in(file, std::ios::binary);
  std::unique_ptr<std::vector<unsigned char>> data;
  if (in) {
    data = std::make_unique<std::vector<unsigned char>>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>());
  }
  if (!data || data->empty()) {
    SDL_Log("font: cannot read '%s'; labels using it draw nothing", file.c_str());
    data.reset();
  }
  // The vector sits on the heap behind its unique_ptr, so this pointer stays valid as the map
  // grows.
  auto* raw = data.get();
  _files[file] = std::move(data);
  return raw;
}

TTF_Font* FontCache::Get(const FontKey& key) {
  auto it = _fonts.find(key);
  if (it != _fonts.end()) return it->second->font;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    SDL_Log("font: TTF_Init failed: %s", TTF_GetError());
    return nullptr;
  }
  std::string file(key.file);
  const auto* data = FileData(file);
  if (!data || key.pixel_size <= 0) return nullptr;
  // Runs before the open, so the new font survives, but fonts handed out earlier become invalid
  // here.
  if (_fonts.size() >= MAX_OPEN_FONTS) Clear();
  // SDL does not copy the bytes; the open font reads from them, which is why _files must outlive
  // it.
  SDL_RWops* rw = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
  TTF_Font* font = TTF_OpenFontRW(rw, 1, key.pixel_size);
  if (!font) {
    SDL_Log("font: cannot open '%s' at %d px: %s", file.c_str(), key.pixel_size, TTF_GetError());
    Remember(key, std::move(file), nullptr);
    return nullptr;
  }
  int style = (key.bold ? TTF_STYLE_BOLD : 0) | (key.italic ? TTF_STYLE_ITALIC : 0);
  TTF_SetFontStyle(font, style);
  if (key.outline > 0) TTF_SetFontOutline(font, key.outline);
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  Remember(key, std::move(file), font);
  return font;
}

void FontCache::Remember(const FontKey& key, std::string file, TTF_Font* font) {
  auto entry = std::make_unique<Entry>(Entry{std::move(file), font});
  FontKey owned = key;
  // The caller's string may vanish after the call, so the stored key views the entry's own copy,
  // whose address does not change when the entry moves into the map.
  owned.file = entry->file;
  _fonts[owned] = std::move(entry);
}

}  // namespace engine
