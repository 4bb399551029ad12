/*
 * Breaks styled runs into lines at a given pixel size and searches for the largest size that fits
 * the box. WithFallback runs first and splits the runs by font; Layout then calls LayoutAt once
 * for each size it tries. LayoutAt cuts the runs into words, spaces and breaks, fills lines with
 * measured pieces, and sets the baselines in a second pass. Pieces keep indices into the runs, so
 * the caller must hold on to the same vector for drawing.
 */
#include "engine/render/text_layout.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font_cache.h"

namespace engine {

namespace {

enum class SegKind { Word, Space, Newline };

struct Segment {
  SegKind kind;
  size_t span;
  std::string text;
};

// Segments never cross a run, so a word styled halfway through yields two Word segments side by
// side. "a  b" in one run yields Word "a", Space "  ", Word "b"; a newline is a segment of its own
// with no text.
std::vector<Segment> Split(const std::vector<RichSpan>& spans) {
  std::vector<Segment> out;
  for (size_t s = 0; s < spans.size(); ++s) {
    const std::string& t = spans[s].text;
    size_t i = 0;
    while (i < t.size()) {
      char c = t[i];
      if (c == '\n') {
        out.push_back({SegKind::Newline, s, {}});
        ++i;
        continue;
      }
      bool space = c == ' ' || c == '\t';
      size_t j = i;
      while (j < t.size() && t[j] != '\n' && ((t[j] == ' ' || t[j] == '\t') == space)) ++j;
      out.push_back({space ? SegKind::Space : SegKind::Word, s, t.substr(i, j - i)});
      i = j;
    }
  }
  return out;
}

struct Measurer {
  const std::vector<RichSpan>& spans;
  const LayoutRequest& request;
  int base_size;

  // With a label size of 40, scale 1 and a run sized 20, trying base size 30 gives 20 * 30 / 40 =
  // 15. Both floors of 1 matter: one avoids dividing by zero, the other a zero font size.
  int SizeOf(size_t span) const {
    const auto& s = spans[span];
    if (!s.size) return base_size;
    // Sized runs keep their ratio to the label's size when best fit shrinks it.
    float scaled = *s.size * request.scale * static_cast<float>(base_size) / std::max(1.0f, request.size);
    return std::max(1, static_cast<int>(std::lround(scaled)));
  }
  TTF_Font* Font(size_t span) const {
    const auto& s = spans[span];
    const std::string& file =
        s.fallback_font && !request.fallback_file.empty() ? request.fallback_file : request.font_file;
    return FontCache::Instance().Get({file, SizeOf(span), s.bold, s.italic, 0});
  }
  // A missing font or a failed measurement counts as zero width, so layout carries on without that
  // text's width.
  float Width(size_t span, const std::string& text) const {
    TTF_Font* f = Font(span);
    int w = 0, h = 0;
    if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w);
  }
  // Measures a word by rendering it (the surface is as wide as TTF_SizeUTF8 says); the render is
  // kept in `out` and its index returned through `index` (-1 when not rendered).
  float RenderedWidth(size_t span, const std::string& text, RenderedPieces& out, int& index) const {
    index = -1;
    TTF_Font* f = Font(span);
    if (!f || text.empty()) return 0;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255});
    // A failed render still gets a measured width; the index stays -1, so the rasterizer renders
    // the word itself.
    if (!s) return Width(span, text);
    index = static_cast<int>(out.surfaces.size());
    out.surfaces.emplace_back(s);
    return static_cast<float>(s->w);
  }
};

// Neighbouring text from the same run is merged into one piece, so "BINGO NOW" in one run ends as
// a single piece. A new piece starts at the line's width so far, which is why the width is added
// last.
void AddToLine(LaidLine& line, const Measurer& m, size_t span, const std::string& text, float width,
               int rendered = -1) {
  if (!line.pieces.empty() && line.pieces.back().span == span) {
    auto& p = line.pieces.back();
    p.text += text;
    p.width += width;
    p.rendered = -1;  // several words: rendered again as one run
  } else {
    const auto& s = m.spans[span];
    line.pieces.push_back({span, text, line.width, width, m.SizeOf(span), s.bold, s.italic, rendered});
  }
  line.width += width;
}

// Decodes one UTF-8 sequence at `i` (advancing it); malformed bytes read as U+FFFD.
uint32_t NextCodepoint(const std::string& t, size_t& i) {
  auto c = static_cast<unsigned char>(t[i++]);
  // The lead byte's high bits give the number of continuation bytes. E2 98 85 has two: 2, then
  // 0x18, then 5 combine to U+2605, a star.
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0xFFFD;
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so it is read as the start of the next character. The
    // lead byte always is, which keeps callers' loops moving.
    if (i >= t.size() || (static_cast<unsigned char>(t[i]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(t[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::vector<RichSpan> TextLayout::WithFallback(std::vector<RichSpan> spans, const std::string& primary,
                                               const std::string& fallback) {
  if (fallback.empty() || fallback == primary) return spans;
  TTF_Font* main = FontCache::Instance().Get({primary, 16, false, false, 0});
  if (!main) return spans;
  std::vector<RichSpan> out;
  for (auto& span : spans) {
    size_t i = 0, start = 0;
    bool current = false;
    // Emits the text from `start` to `end` as a copy of the run's style and skips empty stretches,
    // so a run without text disappears from the result.
    auto flush = [&](size_t end, bool use_fallback) {
      if (end <= start) return;
      RichSpan part = span;
      part.text = span.text.substr(start, end - start);
      part.fallback_font = use_fallback;
      out.push_back(std::move(part));
      start = end;
    };
    while (i < span.text.size()) {
      size_t at = i;
      uint32_t cp = NextCodepoint(span.text, i);
      bool missing = cp > 0x7F && !TTF_GlyphIsProvided32(main, cp);
      if (missing) {
        // Ask again each time: the cache may have reopened the primary face meanwhile.
        TTF_Font* alt = FontCache::Instance().Get({fallback, 16, false, false, 0});
        // From here `missing` means "use the fallback": a character that neither font has stays
        // with the primary one.
        missing = alt && TTF_GlyphIsProvided32(alt, cp);
        main = FontCache::Instance().Get({primary, 16, false, false, 0});
        if (!main) return spans;
      }
      // A part ends where the font choice changes. For "A", a three-byte star and "B", the flushes
      // fall at bytes 1 and 4 and at the end, giving three runs with only the middle one marked.
      if (missing != current) {
        flush(at, current);
        current = missing;
      }
    }
    flush(span.text.size(), current);
  }
  return out;
}

TextLayoutResult TextLayout::Layout(const std::vector<RichSpan>& spans, const LayoutRequest& request) {
  int max_size = std::max(1, static_cast<int>(std::lround(request.size)));
  if (request.best_fit == BestFit::Off) return LayoutAt(spans, request, max_size, true);
  auto best = LayoutAt(spans, request, max_size, true);
  if (best.fits) return best;
  int lo = std::max(1, static_cast<int>(std::lround(request.min_size)));
  if (lo >= max_size) return best;
  // Invariant: lo fits, hi does not.
  int hi = max_size;
  int hint = request.size_hint;
  // At either end of the range the hint would tell nothing new: the maximum has already failed and
  // `lo` is tried below.
  if (hint > lo && hint < max_size) {
    // A label that changes keeps nearly the same size: its last size and the next one up
    // usually settle the search in two layouts.
    auto at_hint = LayoutAt(spans, request, hint, true);
    if (at_hint.fits) {
      if (hint + 1 == hi) return at_hint;
      auto above = LayoutAt(spans, request, hint + 1);
      if (!above.fits) return at_hint;
      lo = hint + 1;
      best = std::move(above);
    } else {
      hi = hint;
    }
  }
  if (best.fits) {
    // lo is known to fit already.
  } else {
    auto smallest = LayoutAt(spans, request, lo);
    // Even the smallest size overflows: it is returned anyway, with `fits` false.
    if (!smallest.fits) return smallest;
    best = std::move(smallest);
  }
  // If 23 is the largest fitting size between 2 and 40, the tries are 21, 30, 25, 23 and 24, and
  // `best` holds the layout for 23. This relies on larger sizes not fitting once a smaller one
  // fails.
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    auto r = LayoutAt(spans, request, mid);
    if (r.fits) {
      lo = mid;
      best = std::move(r);
    } else {
      hi = mid;
    }
  }
  return best;
}

void RenderedPieces::Free::operator()(SDL_Surface* s) const {
  SDL_FreeSurface(s);
}

TextLayoutResult TextLayout::LayoutAt(const std::vector<RichSpan>& spans, const LayoutRequest& request,
                                      int pixel_size, bool render) {
  Measurer m{spans, request, pixel_size};
  TextLayoutResult out;
  out.size = static_cast<float>(pixel_size);
  auto segs = Split(spans);
  bool wrap = request.wrap == WrapMode::Words && request.box_w > 0;
  // Half a pixel of slack: a 100 px line still fits a box of 99.6 px.
  const float limit = request.box_w + 0.5f;

  std::vector<LaidLine> lines(1);
  // Runs parallel to `lines`: whatever adds a line must add an entry here too.
  std::vector<size_t> line_span(1, 0);  // a run whose metrics an empty line takes
  std::vector<const Segment*> pending_spaces;
  float pending_w = 0;
  bool wrapped_start = false;  // the current line began at a wrap: it drops leading spaces
  size_t i = 0;
  while (i < segs.size()) {
    const Segment& seg = segs[i];
    if (seg.kind == SegKind::Newline) {
      // Spaces waiting at an explicit break are dropped, so they add nothing to the line's width.
      // Spaces after the break are kept, since `wrapped_start` is cleared.
      pending_spaces.clear();
      pending_w = 0;
      lines.emplace_back();
      line_span.push_back(seg.span);
      wrapped_start = false;
      ++i;
      continue;
    }
    if (seg.kind == SegKind::Space) {
      pending_spaces.push_back(&seg);
      pending_w += m.Width(seg.span, seg.text);
      ++i;
      continue;
    }
    // A word may continue across runs ("BINGO<i>!</i>"): no break inside it.
    size_t j = i;
    float word_w = 0;
    std::vector<float> widths;
    std::vector<int> renders;
    while (j < segs.size() && segs[j].kind == SegKind::Word) {
      int index = -1;
      widths.push_back(render ? m.RenderedWidth(segs[j].span, segs[j].text, out.renders, index)
                              : m.Width(segs[j].span, segs[j].text));
      renders.push_back(index);
      word_w += widths.back();
      ++j;
    }
    LaidLine* line = &lines.back();
    bool empty = line->pieces.empty();
    // Spaces are held back until the next word shows whether they are needed. With a limit of
    // 100.5, a 60 px line, a 5 px space and a 40 px word make 105, so the word moves down and the
    // space goes. An empty line never wraps, so an overlong word overflows.
    if (wrap && !empty && line->width + pending_w + word_w > limit) {
      lines.emplace_back();
      line_span.push_back(seg.span);
      line = &lines.back();
      pending_spaces.clear();
      pending_w = 0;
      wrapped_start = true;
      empty = true;
    }
    if (!(empty && wrapped_start)) {
      for (const auto* sp : pending_spaces)
        AddToLine(*line, m, sp->span, sp->text, m.Width(sp->span, sp->text));
    }
    pending_spaces.clear();
    pending_w = 0;
    for (size_t k = i; k < j; ++k)
      AddToLine(*line, m, segs[k].span, segs[k].text, widths[k - i], renders[k - i]);
    i = j;
  }
  // Trailing spaces before an explicit line end are kept; they only count at the very end.
  if (!pending_spaces.empty()) {
    for (const auto* sp : pending_spaces)
      AddToLine(lines.back(), m, sp->span, sp->text, m.Width(sp->span, sp->text));
  }

  float y = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    auto& line = lines[li];
    float asc = 0, desc = 0, skip = 0;
    // The tallest font on the line decides its metrics. SDL_ttf reports descent as negative, hence
    // the sign change.
    auto take = [&](size_t span) {
      if (spans.empty()) return;
      if (TTF_Font* f = m.Font(span)) {
        asc = std::max(asc, static_cast<float>(TTF_FontAscent(f)));
        desc = std::max(desc, static_cast<float>(-TTF_FontDescent(f)));
        skip = std::max(skip, static_cast<float>(TTF_FontLineSkip(f)));
      }
    };
    if (line.pieces.empty()) {
      take(std::min(line_span[li], spans.empty() ? 0 : spans.size() - 1));
    } else {
      for (const auto& p : line.pieces) take(p.span);
    }
    line.ascent = asc;
    line.descent = desc;
    if (li == 0) {
      y = asc;
    } else {
      // With ascent 12, descent 4, line skip 18 and spacing 1, two lines have baselines at 12 and
      // 30 and the block is 34 high.
      y += std::max(skip, asc + desc) * request.line_spacing;
    }
    line.baseline = y;
    out.width = std::max(out.width, line.width);
  }
  out.height = lines.empty() ? 0 : std::max(0.0f, lines.back().baseline + lines.back().descent);
  out.fits = out.width <= limit && out.height <= request.box_h + 0.5f;
  out.lines = std::move(lines);
  return out;
}

}  // namespace engine
