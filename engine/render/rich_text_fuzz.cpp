// libFuzzer target: rich-text markup from outside (server texts, player names) through the
// parser, line breaking and baking. Run: build/fuzz/engine/render/render_fuzz_rich_text -max_total_time=600
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/render/rich_text.h"
#include "engine/render/text_layout.h"
#include "engine/render/text_rasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  auto spans = engine::RichText::Parse(text, engine::RichTextMode::Markup);
  (void)engine::RichText::StripTags(text);
  engine::LayoutRequest req;
  req.font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  req.size = 12;
  req.box_w = 120;
  req.box_h = 40;
  req.best_fit = engine::BestFit::On;
  auto layout = engine::TextLayout::Layout(spans, req);
  engine::TextPaint paint;
  paint.font_file = req.font_file;
  paint.outline = engine::TextEffect{};
  (void)engine::TextRasterizer::Bake(spans, layout, paint);
  return 0;
}
