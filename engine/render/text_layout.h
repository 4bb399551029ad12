#pragma once
// Line breaking, alignment metrics and best fit of styled runs, measured with SDL_ttf.
// Works in bitmap pixels: design units times the label's render scale.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/rich_text.h"

struct SDL_Surface;

namespace engine {

enum class WrapMode { Off, Words };
enum class BestFit { Off, On };

struct LayoutRequest {
  std::string font_file;
  std::string fallback_file;   // for runs marked fallback_font
  float size = 14;             // font size in pixels; also the largest size best fit may use
  float min_size = 2;          // smallest size best fit may use
  float scale = 1;             // pixels per label unit: <size=N> tags are in label units
  int size_hint = 0;           // best fit: the size chosen last time, where the search starts
  float box_w = 0, box_h = 0;  // pixels
  float line_spacing = 1;
  WrapMode wrap = WrapMode::Words;
  BestFit best_fit = BestFit::Off;
};

struct LaidPiece {
  size_t span = 0;  // index into the runs
  std::string text;
  float x = 0;  // from the line's start
  float width = 0;
  int pixel_size = 0;
  bool bold = false, italic = false;
  // The piece already rendered white by the measurement (an index into the result's renders), or
  // -1; the rasterizer reuses it instead of rendering the same word again.
  int rendered = -1;
};

// Surfaces kept from measuring, freed with the layout.
struct RenderedPieces {
  struct Free {
    void operator()(SDL_Surface* s) const;
  };
  std::vector<std::unique_ptr<SDL_Surface, Free>> surfaces;
};

struct LaidLine {
  std::vector<LaidPiece> pieces;
  float width = 0;
  float ascent = 0, descent = 0;  // both positive
  float baseline = 0;             // from the top of the block
};

struct TextLayoutResult {
  std::vector<LaidLine> lines;
  float width = 0, height = 0;  // of the text block
  float size = 0;               // the font size used (after best fit)
  bool fits = true;             // false when even the smallest size overflows the box
  RenderedPieces renders;
};

class TextLayout {
 public:
  // Lays `spans` out in the box. With best fit the size is the largest whole size, not above
  // `size`, whose lines all fit the box; <size=N> runs scale along with it.
  static TextLayoutResult Layout(const std::vector<RichSpan>& spans, const LayoutRequest& request);
  // Splits runs so that characters `primary` lacks (and `fallback` has) are marked to be drawn
  // with the fallback font: a star in a font without one still shows as a star.
  static std::vector<RichSpan> WithFallback(std::vector<RichSpan> spans, const std::string& primary,
                                            const std::string& fallback);

 private:
  // `render`: words are measured by rendering them, and the renders kept for the rasterizer
  // (one shaping per word instead of two, when this layout is the one drawn).
  static TextLayoutResult LayoutAt(const std::vector<RichSpan>& spans, const LayoutRequest& request,
                                   int pixel_size, bool render = false);
};

}  // namespace engine
