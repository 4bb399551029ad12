// The lists of every atlas sprite and resource picture the game names, each with its size in design
// units, its pixel density, its nine-slice borders and the code that draws it.
#pragma once

#include <cairo.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "style.h"

namespace assets {

// What a drawing needs besides its canvas: the house style and the font files it resolved.
struct ArtContext {
  const Style* style = nullptr;
  std::string title_font, number_font, button_font, display_font, symbol_font;
};

struct ArtSpec {
  std::string name;                          // atlas name ("bt_green") or resource path ("Images/intro")
  std::string file;                          // PNG path relative to the output folder
  double width = 0, height = 0;              // design units
  double ppu = 2;                            // pixels per design unit
  std::array<double, 4> border{0, 0, 0, 0};  // left, bottom, right, top, in design units
  std::string signature;                     // what the picture depends on besides the generator itself
  std::function<void(cairo_t*, const ArtContext&)> draw;
};

// Sprites of the atlas, including the per-theme ones of every special theme in `themes`.
std::vector<ArtSpec> SpriteCatalog(const std::vector<Theme>& themes);
// The icon sprites (icon_*, currencies, chests, badges, effects); part of SpriteCatalog.
std::vector<ArtSpec> IconSprites();
// Pictures by resource path: intro, theme art, puzzle pieces, collections, light frames.
std::vector<ArtSpec> PictureCatalog(const std::vector<Theme>& themes);
// Pictures the game server hands out for events, news and cross-promotion (under "server/").
std::vector<ArtSpec> ServerPictureCatalog();

}  // namespace assets
