// Simple pictures drawn on demand (event, news and banner art, sandbox profile pictures) when no file
// for them is configured: a two-colour gradient with stripes and a frame, chosen by the name.
#pragma once

#include <string>

namespace server {

// PNG bytes of a width x height RGB picture whose colours derive from `seed`.
std::string DrawPicture(const std::string& seed, int width, int height);

}  // namespace server
