#pragma once
// The asset manifest and everything looked up through it: atlas sprites by name ("bt_green"),
// pictures by resource path ("Images/intro"), sprite sequences, sound clips, fonts, font
// materials, gradient presets, and templates (registered factory functions building a node).
//
// The manifest is <build>/assets/manifest.json, written by the asset generator:
//   {"version":1,
//    "sprites":   {"bt_green": {"file":"sprites/bt_green.png","size":[w,h],"ppu":2,"border":[l,b,r,t]}},
//    "images":    {"Images/intro": {...same as a sprite...}},
//    "sequences": {"Images/light": ["Images/light/0", "Images/light/1"]},
//    "sounds":    {"Sounds/m_12": {"file":"sounds/m_12.wav","duration":0.9}},
//    "fonts":     {"Fonts/Asap-Bold": {"file":"/usr/share/fonts/.../X.ttf"}},
//    "materials": {"NAME":
//    {"font":"Fonts/...","outline":"#rrggbbaa","outline_width":2.0,"face":"#rrggbbaa"}}, "gradients":
//    {"NAME": {"top":"#rrggbbaa","bottom":"#rrggbbaa"}}}
// size and border are design units, ppu pixels per design unit; a sprite may add "rect":[x,y,w,h]
// (pixels, y down) to cut it from a shared sheet. Relative files are relative to the manifest's
// folder. Found via env CORVELLA_ASSETS (the manifest's path) or <exe_dir>/../assets/manifest.json.
//
// A missing name is logged once and yields nothing (it draws nothing). Every miss is recorded in
// Missing(); with MissingPolicy::Throw (tests) a miss throws MissingResource instead.
// Pixel data loads lazily, on first use, and stays cached for the process.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/rich_text.h"
#include "engine/render/sprite.h"

namespace engine {

class Node;
class Scene;

struct SoundInfo {
  std::string file;  // absolute
  float duration = 0;
};

struct FontMaterial {
  std::string font;  // the font path it belongs to ("Fonts/PaytoneOne-Regular"); may be empty
  Rgba8 outline{0, 0, 0, 0};
  float outline_width = 0;  // design units
  Rgba8 face{255, 255, 255, 255};
};

struct GradientPreset {
  Rgba8 top, bottom;
};

class MissingResource : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class MissingPolicy { LogOnce, Throw };

using TemplateFactory = std::function<Node&(Scene&)>;

class Resources {
 public:
  // The process-wide instance that components resolve names through.
  static Resources& Instance();

  // Replaces the loaded manifest. False (and logged, with the reason) when unreadable or invalid.
  bool LoadManifest(const std::string& path);
  // CORVELLA_ASSETS when set, else <exe_dir>/../assets/manifest.json.
  static std::string DefaultManifestPath();
  bool LoadDefaultManifest() { return LoadManifest(DefaultManifestPath()); }
  // Forgets the manifest, caches, registered entries and recorded misses (templates stay).
  void Clear();

  void SetMissingPolicy(MissingPolicy policy) { _policy = policy; }
  MissingPolicy GetMissingPolicy() const { return _policy; }
  // Every name that was asked for and not found ("sprite:bt_red"), in order, without repeats.
  const std::vector<std::string>& Missing() const { return _missing; }
  void ClearMissing();

  // Atlas sprite by name; nullptr when the name is empty or unknown.
  std::shared_ptr<const Sprite> GetSprite(const std::string& name);
  // Picture by resource path ("Images/intro"); nullptr when unknown.
  std::shared_ptr<const Sprite> LoadSprite(const std::string& path);
  // The sequence under `path`: the manifest's list, else every picture named "path/<k>", by k.
  std::vector<std::shared_ptr<const Sprite>> LoadSequence(const std::string& path);
  // Installed font file for "Fonts/..." (an existing file path is accepted as is).
  std::optional<std::string> FontFile(const std::string& path);
  // The same without a copy: valid until the manifest changes; nullptr when unknown (logged).
  const std::string* FindFontFile(const std::string& path);
  std::optional<SoundInfo> GetSound(const std::string& path);
  std::optional<FontMaterial> GetMaterial(const std::string& name);
  std::optional<GradientPreset> GetGradient(const std::string& name);

  // Entries added by code (generated or downloaded pictures, tests).
  void AddSprite(const std::string& name, std::shared_ptr<const Sprite> sprite);
  void AddImage(const std::string& path, std::shared_ptr<const Sprite> sprite);
  void AddFont(const std::string& path, const std::string& file);
  void AddMaterial(const std::string& name, const FontMaterial& material);
  void AddGradient(const std::string& name, const GradientPreset& gradient);

  // Templates: a name standing for a small object that screens copy.
  void RegisterTemplate(const std::string& name, TemplateFactory factory);
  bool HasTemplate(const std::string& name) const { return _templates.count(name) > 0; }
  // A new node built by the template (a root of `scene`); nullptr when unknown.
  Node* Instantiate(const std::string& name, Scene& scene);

 private:
  struct SpriteEntry {
    std::string file;
    Vec2 size;
    float ppu = 1;
    SpriteBorder border;
    std::optional<std::array<int, 4>> rect;
    std::shared_ptr<const Sprite> loaded;
    bool failed = false;
  };

  std::shared_ptr<const Sprite> Resolve(std::map<std::string, SpriteEntry>& table, const std::string& name,
                                        const char* kind);
  std::shared_ptr<Texture> TextureFor(const std::string& file);
  void Miss(const char* kind, const std::string& name);
  std::string Absolute(const std::string& file) const;

  std::string _folder;
  std::map<std::string, SpriteEntry> _sprites;
  std::map<std::string, SpriteEntry> _images;
  std::map<std::string, std::vector<std::string>> _sequences;
  std::map<std::string, SoundInfo> _sounds;
  std::map<std::string, std::string> _fonts;
  std::map<std::string, bool> _fontFiles;  // font files named by absolute path: found on disk
  std::map<std::string, FontMaterial> _materials;
  std::map<std::string, GradientPreset> _gradients;
  std::map<std::string, std::weak_ptr<Texture>> _textures;
  std::map<std::string, TemplateFactory> _templates;
  std::vector<std::string> _missing;
  std::set<std::string> _missingSet;
  MissingPolicy _policy = MissingPolicy::LogOnce;
};

}  // namespace engine
