/*
 * Decides at construction which names can be served, and produces the bytes of each only when it
 * is first asked for. The constructor fills two maps with slots that hold either a file to read or
 * a seed and size to draw. Static and Profile look a name up and pass its slot to Make, which
 * fills it once. The maps do not change afterwards, so lookups need no lock.
 */
#include "server/picture_store.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "server/picture.h"

namespace server {
namespace {

constexpr uintmax_t MAX_FILE_BYTES = 8 << 20;

std::string TypeOf(const std::string& name) {
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
  if (name.ends_with(".gif")) return "image/gif";
  if (name.ends_with(".webp")) return "image/webp";
  return "application/octet-stream";
}

}  // namespace

// Without a slash or a leading dot, a name can only mean an entry directly in the folder, not
// "..", a hidden file or a path elsewhere.
bool PictureStore::SafeName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
         std::string::npos;
}

PictureStore::PictureStore(const std::string& static_dir, const std::vector<std::string>& catalogue_names,
                           const std::vector<std::string>& profile_ids) {
  std::error_code ec;
  if (!static_dir.empty()) {
    for (const auto& entry : std::filesystem::directory_iterator(static_dir, ec)) {
      std::string name = entry.path().filename().string();
      if (!SafeName(name) || !entry.is_regular_file(ec) || entry.file_size(ec) > MAX_FILE_BYTES) continue;
      auto slot = std::make_unique<Slot>();
      slot->source = entry.path().string();
      _static.emplace(name, std::move(slot));
    }
  }
  for (const auto& name : catalogue_names) {
    // A file found in the folder wins over a drawing of the same name. Drawings are PNG data, so
    // other endings get no slot.
    if (!SafeName(name) || _static.count(name) || !name.ends_with(".png")) continue;
    auto slot = std::make_unique<Slot>();
    slot->seed = name;
    bool banner = name.find("banner") != std::string::npos;
    slot->width = banner ? 600 : 800;
    slot->height = banner ? 300 : 450;
    _static.emplace(name, std::move(slot));
  }
  for (const auto& id : profile_ids) {
    auto slot = std::make_unique<Slot>();
    slot->seed = "profile:" + id;
    slot->width = slot->height = 100;
    _profiles.emplace(id, std::move(slot));
  }
}

const PictureStore::Picture* PictureStore::Make(Slot& slot) {
  // Threads asking for the same slot at once wait here until the first has filled it. The picture
  // is not changed after that, so the returned pointer can be read without a lock for as long as
  // the store lives.
  std::call_once(slot.made, [&slot] {
    Picture& p = slot.picture;
    if (!slot.source.empty()) {
      std::ifstream in(slot.source, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      p.bytes = bytes.str();
      p.type = TypeOf(slot.source);
    } else {
      p.bytes = DrawPicture(slot.seed, slot.width, slot.height);
      p.type = "image/png";
    }
    std::ostringstream tag;
    tag << '"' << std::hex << std::hash<std::string>()(p.bytes) << '"';
    p.etag = tag.str();
  });
  return &slot.picture;
}

const PictureStore::Picture* PictureStore::Static(const std::string& name) const {
  auto it = _static.find(name);
  if (it == _static.end()) return nullptr;
  const Picture* p = Make(*it->second);
  // The empty result stays in the slot, because Make does not read a second time.
  return p->bytes.empty() ? nullptr : p;  // a file that went away
}

const PictureStore::Picture* PictureStore::Profile(const std::string& id) const {
  auto it = _profiles.find(id);
  return it == _profiles.end() ? nullptr : Make(*it->second);
}

}  // namespace server
