/*
 * Turns names from a JSON manifest into sprites, image sequences, fonts, sounds, materials and
 * gradients, and builds nodes from registered templates. LoadManifest only fills tables; a picture
 * is decoded when it is first asked for, through Resolve and TextureFor, and its entry keeps the
 * result. Failed lookups go through Miss, which logs a name once and may throw, depending on the
 * policy. The Add methods write to the same tables, which loading a manifest clears, so they must
 * be called after it.
 */
#include "engine/render/resources.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

namespace {

using nlohmann::json;

// A missing key, a value that is not a string and text that does not parse all yield fallback, so
// a bad colour does not fail the manifest.
Rgba8 ColorOr(const json& obj, const char* key, Rgba8 fallback) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return fallback;
  return ParseHexColor(it->get<std::string>()).value_or(fallback);
}

// Orders "x/2" before "x/10": frames of a sequence are numbered.
bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      // Digit runs compare by value: "x/2" and "x/10" give 2 and 10, so 2 comes first although '1'
      // < '2' as text. Eighteen digits fit in unsigned long long, so the cut keeps stoull from
      // throwing.
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      unsigned long long na = std::stoull(a.substr(i, std::min<size_t>(ie - i, 18)));
      unsigned long long nb = std::stoull(b.substr(j, std::min<size_t>(je - j, 18)));
      if (na != nb) return na < nb;
      i = ie, j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i, ++j;
  }
  return a.size() - i < b.size() - j;
}

}  // namespace

Resources& Resources::Instance() {
  static Resources resources;
  return resources;
}

// CORVELLA_ASSETS wins if set and not empty. Otherwise a program in /app/bin/ gets
// /app/assets/manifest.json; without a base path the result is relative to the working directory.
std::string Resources::DefaultManifestPath() {
  if (const char* env = std::getenv("CORVELLA_ASSETS"); env && *env) return env;
  std::string base;
  if (char* p = SDL_GetBasePath()) {
    base = p;
    SDL_free(p);
  }
  return (std::filesystem::path(base) / ".." / "assets" / "manifest.json").lexically_normal().string();
}

std::string Resources::Absolute(const std::string& file) const {
  std::filesystem::path p(file);
  if (p.is_absolute() || _folder.empty()) return p.string();
  return (std::filesystem::path(_folder) / p).lexically_normal().string();
}

// Leaves _templates and _policy alone, so registered templates outlive a manifest reload.
void Resources::Clear() {
  _folder.clear();
  _sprites.clear();
  _images.clear();
  _sequences.clear();
  _sounds.clear();
  _fonts.clear();
  _fontFiles.clear();
  _materials.clear();
  _gradients.clear();
  _textures.clear();
  ClearMissing();
}

void Resources::ClearMissing() {
  _missing.clear();
  _missingSet.clear();
}

bool Resources::LoadManifest(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    SDL_Log("resources: no manifest at '%s'; run the asset generator or set CORVELLA_ASSETS", path.c_str());
    return false;
  }
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    SDL_Log("resources: '%s' is not valid JSON; regenerate the assets", path.c_str());
    return false;
  }
  if (doc.value("version", 0) != 1) {
    SDL_Log("resources: '%s' has an unknown version; regenerate the assets", path.c_str());
    return false;
  }
  // No table was touched up to here, so a file rejected above leaves the earlier entries in use.
  // _folder must be set before entries are read, because Absolute joins their paths to it.
  Clear();
  _folder = std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
  try {
    auto read_sprites = [&](const char* key, std::map<std::string, SpriteEntry>& table) {
      if (!doc.contains(key)) return;
      for (auto& [name, e] : doc[key].items()) {
        SpriteEntry entry;
        entry.file = Absolute(e.at("file").get<std::string>());
        entry.ppu = e.value("ppu", 1.0f);
        if (!(entry.ppu > 0)) entry.ppu = 1;
        if (e.contains("size")) entry.size = {e["size"].at(0).get<float>(), e["size"].at(1).get<float>()};
        if (e.contains("border")) {
          const auto& b = e["border"];
          entry.border = {b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(),
                          b.at(3).get<float>()};
        }
        if (e.contains("rect")) {
          const auto& r = e["rect"];
          entry.rect = std::array<int, 4>{r.at(0).get<int>(), r.at(1).get<int>(), r.at(2).get<int>(),
                                          r.at(3).get<int>()};
        }
        table[name] = std::move(entry);
      }
    };
    read_sprites("sprites", _sprites);
    read_sprites("images", _images);
    if (doc.contains("sequences"))
      for (auto& [name, list] : doc["sequences"].items())
        _sequences[name] = list.get<std::vector<std::string>>();
    if (doc.contains("sounds"))
      for (auto& [name, e] : doc["sounds"].items())
        _sounds[name] = {Absolute(e.at("file").get<std::string>()), e.value("duration", 0.0f)};
    if (doc.contains("fonts"))
      for (auto& [name, e] : doc["fonts"].items()) _fonts[name] = Absolute(e.at("file").get<std::string>());
    if (doc.contains("materials"))
      for (auto& [name, e] : doc["materials"].items()) {
        FontMaterial m;
        m.font = e.value("font", std::string());
        m.outline = ColorOr(e, "outline", m.outline);
        m.outline_width = e.value("outline_width", 0.0f);
        m.face = ColorOr(e, "face", m.face);
        _materials[name] = m;
      }
    if (doc.contains("gradients"))
      for (auto& [name, e] : doc["gradients"].items())
        _gradients[name] = {ColorOr(e, "top", {}), ColorOr(e, "bottom", {})};
  } catch (const json::exception& e) {
    // Tables read before the bad entry are dropped too, so a failed load leaves them empty rather
    // than half filled.
    SDL_Log("resources: '%s' has a malformed entry (%s); regenerate the assets", path.c_str(), e.what());
    Clear();
    return false;
  }
  return true;
}

// The key joins kind and name, as in "sprite:red". Only the first miss of a key is logged, but
// under Throw each call throws, so callers must update their own state before calling.
void Resources::Miss(const char* kind, const std::string& name) {
  std::string key = std::string(kind) + ":" + name;
  if (_missingSet.insert(key).second) {
    _missing.push_back(key);
    SDL_Log("resources: missing %s '%s'", kind, name.c_str());
  }
  if (_policy == MissingPolicy::Throw) throw MissingResource("missing " + key);
}

// The cache holds weak references: entries naming the same file share one texture while something
// still owns it, and after that the file is loaded again. A failed load is not cached here;
// Resolve remembers it per entry.
std::shared_ptr<Texture> Resources::TextureFor(const std::string& file) {
  if (auto it = _textures.find(file); it != _textures.end())
    if (auto t = it->second.lock()) return t;
  auto t = Texture::Load(file);
  if (t) _textures[file] = t;
  return t;
}

std::shared_ptr<const Sprite> Resources::Resolve(std::map<std::string, SpriteEntry>& table,
                                                 const std::string& name, const char* kind) {
  // An empty name means no sprite and is not reported as missing.
  if (name.empty()) return nullptr;
  auto it = table.find(name);
  if (it == table.end()) {
    Miss(kind, name);
    return nullptr;
  }
  SpriteEntry& e = it->second;
  if (e.loaded) return e.loaded;
  if (e.failed) return nullptr;
  auto texture = TextureFor(e.file);
  if (!texture) {
    // Set before Miss, which may throw, so the file is tried once and later requests return null
    // without another report.
    e.failed = true;
    SDL_Log("resources: cannot read '%s' for %s '%s': %s", e.file.c_str(), kind, name.c_str(),
            SDL_GetError());
    Miss(kind, name);
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->name = name;
  if (e.rect) {
    auto [x, y, w, h] = *e.rect;
    // Clamping keeps the rect inside the texture: in one 64 wide, x = 60 and w = 10 give px = 60
    // and pw = 4.
    s->px = std::clamp(x, 0, texture->Width());
    s->py = std::clamp(y, 0, texture->Height());
    s->pw = std::clamp(w, 0, texture->Width() - s->px);
    s->ph = std::clamp(h, 0, texture->Height() - s->py);
  } else {
    s->pw = texture->Width();
    s->ph = texture->Height();
  }
  s->ppu = e.ppu;
  // Without a size in the manifest it follows from the pixels: 30 pixels at ppu 2 make 15 units.
  s->size = e.size.SqrLength() > 0 ? e.size : Vec2(s->pw / e.ppu, s->ph / e.ppu);
  s->border = e.border;
  s->texture = std::move(texture);
  e.loaded = s;
  return s;
}

std::shared_ptr<const Sprite> Resources::GetSprite(const std::string& name) {
  return Resolve(_sprites, name, "sprite");
}

std::shared_ptr<const Sprite> Resources::LoadSprite(const std::string& path) {
  return Resolve(_images, path, "image");
}

std::vector<std::shared_ptr<const Sprite>> Resources::LoadSequence(const std::string& path) {
  std::vector<std::string> names;
  if (auto it = _sequences.find(path); it != _sequences.end()) {
    names = it->second;
  } else {
    // The map is sorted, so names with the prefix are adjacent, and the slash keeps "a/b" from
    // matching "a/bc". Map order puts "a/10" before "a/2", hence the sort by number; a listed
    // sequence keeps its own order.
    std::string prefix = path + "/";
    for (auto it2 = _images.lower_bound(prefix); it2 != _images.end() && it2->first.starts_with(prefix);
         ++it2)
      names.push_back(it2->first);
    std::sort(names.begin(), names.end(), NaturalLess);
  }
  if (names.empty()) {
    Miss("sequence", path);
    return {};
  }
  std::vector<std::shared_ptr<const Sprite>> out;
  // Frames that do not load are skipped, so the result can be shorter than names.
  for (const auto& n : names)
    if (auto s = LoadSprite(n)) out.push_back(std::move(s));
  return out;
}

std::optional<std::string> Resources::FontFile(const std::string& path) {
  if (const std::string* file = FindFontFile(path)) return *file;
  return std::nullopt;
}

// The pointer refers to a table entry and is dead after Clear; FontFile returns a copy instead.
const std::string* Resources::FindFontFile(const std::string& path) {
  if (auto it = _fonts.find(path); it != _fonts.end()) return &it->second;
  if (!path.empty() && std::filesystem::path(path).is_absolute()) {
    // Labels bake often; a font file is looked up on disk once per path, not per bake.
    auto [it, fresh] = _fontFiles.try_emplace(path, false);
    // A negative answer is kept as well, so a font file that appears later is not found until
    // Clear.
    if (fresh) it->second = std::filesystem::exists(path);
    if (it->second) return &it->first;
  }
  Miss("font", path);
  return nullptr;
}

std::optional<SoundInfo> Resources::GetSound(const std::string& path) {
  if (auto it = _sounds.find(path); it != _sounds.end()) return it->second;
  Miss("sound", path);
  return std::nullopt;
}

std::optional<FontMaterial> Resources::GetMaterial(const std::string& name) {
  if (auto it = _materials.find(name); it != _materials.end()) return it->second;
  Miss("material", name);
  return std::nullopt;
}

std::optional<GradientPreset> Resources::GetGradient(const std::string& name) {
  if (auto it = _gradients.find(name); it != _gradients.end()) return it->second;
  Miss("gradient", name);
  return std::nullopt;
}

// The entry has no file: with loaded set, Resolve returns the given sprite at once and reads
// nothing. An earlier entry of that name is replaced.
void Resources::AddSprite(const std::string& name, std::shared_ptr<const Sprite> sprite) {
  SpriteEntry e;
  e.loaded = std::move(sprite);
  _sprites[name] = std::move(e);
}

void Resources::AddImage(const std::string& path, std::shared_ptr<const Sprite> sprite) {
  SpriteEntry e;
  e.loaded = std::move(sprite);
  _images[path] = std::move(e);
}

// The file is stored as given, not joined to the manifest's folder.
void Resources::AddFont(const std::string& path, const std::string& file) {
  _fonts[path] = file;
}
void Resources::AddMaterial(const std::string& name, const FontMaterial& m) {
  _materials[name] = m;
}
void Resources::AddGradient(const std::string& name, const GradientPreset& g) {
  _gradients[name] = g;
}

void Resources::RegisterTemplate(const std::string& name, TemplateFactory factory) {
  _templates[name] = std::move(factory);
}

// The factory returns a reference, so a null result means only that the name is not registered.
Node* Resources::Instantiate(const std::string& name, Scene& scene) {
  auto it = _templates.find(name);
  if (it == _templates.end()) {
    Miss("template", name);
    return nullptr;
  }
  return &it->second(scene);
}

}  // namespace engine
