// The pictures the server hands out, each made once and kept: files of the static folder as they are,
// the catalogue's /static/ pictures missing from it drawn, and the sandbox accounts' profile pictures.
// Any other name is not served, so requests cannot make the server draw or read anything new.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class PictureStore {
 public:
  struct Picture {
    std::string bytes;
    std::string type;  // content type
    std::string etag;
  };

  // `catalogue_names`: picture names (after "/static/") the catalogue links to.
  PictureStore(const std::string& static_dir, const std::vector<std::string>& catalogue_names,
               const std::vector<std::string>& profile_ids);

  // nullptr when the name is not one of the server's pictures.
  const Picture* Static(const std::string& name) const;
  const Picture* Profile(const std::string& id) const;

  static bool SafeName(const std::string& name);

 private:
  struct Slot {
    std::once_flag made;
    std::string source;  // a file to read, or empty to draw
    std::string seed;
    int width = 0, height = 0;
    Picture picture;
  };
  static const Picture* Make(Slot& slot);

  std::map<std::string, std::unique_ptr<Slot>, std::less<>> _static;
  std::map<std::string, std::unique_ptr<Slot>, std::less<>> _profiles;
};

}  // namespace server
