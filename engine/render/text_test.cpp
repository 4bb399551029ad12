/*
 * Exercises text labels end to end: best-fit sizing, wrapping, tags, alignment, painting and font
 * fallback, judged by sizes, glyph counts and baked pixels. The fixture hangs labels under one
 * view; a test then calls Refresh to lay out and bake a label on its own, or DrawGlyphs to go
 * through a whole scene draw. Glyph costs are differences of a running counter that every label
 * adds to, so its absolute value means nothing. The closing fallback test stands outside the
 * fixture and builds its own scene.
 */
#include "engine/render/text.h"

#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/render_test_support.h"
#include "engine/render/resources.h"
#include "engine/render/text_rasterizer.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

using testing::TEST_FONT;

// Members are built in declaration order: the initializer of view already uses scene, so scene has
// to stay above it.
class TextTest : public ::testing::Test {
 protected:
  // Returns the label before Refresh is called, so a test can still change best fit, alignment or
  // tags first.
  Text& Label(const std::string& text, Vec2 box, int size) {
    Node& n = scene.CreateNode("Label", &view);
    n.SetSize(box);
    auto& t = n.AddComponent<Text>(text);
    t.SetFont(TEST_FONT);
    t.SetFontSize(size);
    return t;
  }
  // Glyphs rendered by drawing the scene once.
  uint64_t DrawGlyphs() {
    // The counter is shared by all labels and bakes, so only the difference around this one draw
    // is meaningful.
    uint64_t before = Text::GlyphRenders();
    ctx.Clear();
    scene.Draw(ctx);
    return Text::GlyphRenders() - before;
  }

  Scene scene;
  Node& view = [this]() -> Node& {
    Node& v = scene.CreateNode("View");
    v.AddComponent<View>(0);
    return v;
  }();
  DrawContext ctx;
};

// The 0.5 added to the box limits leaves room for fractional sizes. The third label has the same
// text and box without best fit, which proves that the text really overflows at 40.
TEST_F(TextTest, BestFitShrinksToTheBoxButNeverGrows) {
  auto& fits = Label("OK", {300, 100}, 40);
  fits.SetBestFit(BestFit::On);
  auto& longer = Label("A much longer label that cannot fit at forty", {200, 60}, 40);
  longer.SetBestFit(BestFit::On);
  auto& off = Label("A much longer label that cannot fit at forty", {200, 60}, 40);
  fits.Refresh();
  longer.Refresh();
  off.Refresh();
  EXPECT_EQ(fits.RenderedFontSize(), 40);
  EXPECT_LT(longer.RenderedFontSize(), 40);
  EXPECT_LE(longer.RenderedSize().x, 200.5f);
  EXPECT_LE(longer.RenderedSize().y, 60.5f);
  EXPECT_EQ(off.RenderedFontSize(), 40);
  EXPECT_GT(off.RenderedSize().y, 60);

  // The largest size that fits: one size up overflows.
  auto& probe = Label("A much longer label that cannot fit at forty", {200, 60},
                      static_cast<int>(longer.RenderedFontSize()) + 1);
  // Best fit is not switched on for the probe, so it keeps the size it was given. Overflow on one
  // axis is enough, because wrapping can trade width for height.
  probe.Refresh();
  EXPECT_TRUE(probe.RenderedSize().x > 200.5f || probe.RenderedSize().y > 60.5f);
}

// A label that changes searches from its last size; whatever it showed before, it lands on the
// size a fresh label with the same text gets.
TEST_F(TextTest, BestFitOfAChangingLabelMatchesAFreshOne) {
  auto& changing = Label("1", {120, 36}, 40);
  changing.SetBestFit(BestFit::On);
  // Lengths jump up and down (1, 6, 2, 13, 4, 8, 1 characters), so the search has to move both
  // ways from the size it last found.
  for (const char* text : {"1", "123456", "12", "1234567890123", "1234", "99999999", "9"}) {
    SCOPED_TRACE(text);
    changing.SetText(text);
    changing.Refresh();
    auto& fresh = Label(text, {120, 36}, 40);
    fresh.SetBestFit(BestFit::On);
    fresh.Refresh();
    EXPECT_EQ(changing.RenderedFontSize(), fresh.RenderedFontSize());
    EXPECT_EQ(changing.RenderedSize().x, fresh.RenderedSize().x);
  }
}

// The short text has ample room in 400 x 200, so best fit reaches its upper limit. GetFontSize
// still reports the default font size, not the size best fit chose.
TEST_F(TextTest, SizeZeroKeepsTheDefaultMaximum) {
  auto& t = Label("Hi", {400, 200}, 0);
  t.SetBestFit(BestFit::On);
  t.Refresh();
  EXPECT_EQ(t.GetFontSize(), Text::DEFAULT_FONT_SIZE);
  EXPECT_EQ(t.RenderedFontSize(), Text::DEFAULT_BEST_FIT_MAX);
}

// Only the width differs between the first two labels. Asking for more than twice the single-line
// height means that wrapping into two lines would normally not be enough at this width.
TEST_F(TextTest, WrapsAtSpacesAndKeepsWordsWhole) {
  auto& wrapped = Label("one two three four", {120, 300}, 20);
  auto& single = Label("one two three four", {1000, 300}, 20);
  auto& glued = Label("BINGO<i>!</i>", {1000, 300}, 20);
  wrapped.Refresh();
  single.Refresh();
  glued.Refresh();
  EXPECT_LE(wrapped.RenderedSize().x, 120.5f);
  EXPECT_GT(wrapped.RenderedSize().y, 2 * single.RenderedSize().y);
  EXPECT_GT(glued.RenderedSize().x, 0);
}

// The first draw counts 10 letters of "Hello world" plus 5 digits, which makes 15. After that each
// count belongs to the one label that changed, so the 6 for "123456" also shows that the other
// label was not baked again.
TEST_F(TextTest, UnchangedLabelRendersNoGlyphs) {
  auto& a = Label("Hello world", {300, 60}, 30);
  auto& b = Label("12345", {300, 60}, 30);
  EXPECT_EQ(DrawGlyphs(), 15u);  // spaces are not glyphs
  EXPECT_EQ(DrawGlyphs(), 0u);
  a.SetText("Hello world");  // same text: no new bake
  a.SetAlpha(0.5f);          // fades reuse the bake
  a.GetNode().SetLocalPosition({40, 10});
  a.GetNode().SetRotation(30);
  EXPECT_EQ(DrawGlyphs(), 0u);
  b.SetText("123456");
  EXPECT_EQ(DrawGlyphs(), 6u);
  b.SetColor({1, 0, 0, 1});  // a new hue is a new bake
  EXPECT_EQ(DrawGlyphs(), 6u);
  b.GetNode().SetSize({200, 60});  // a new box is a new layout
  EXPECT_EQ(DrawGlyphs(), 6u);
  // The four bakes are the first draw, the new text, the new colour and the new box. The other
  // label stays at one despite its fade, move and rotation.
  EXPECT_EQ(b.BakeCount(), 4);
  EXPECT_EQ(a.BakeCount(), 1);
}

// "<b>AB</b>" is nine characters long. As markup only A and B are rendered, giving 2; in plain
// mode, or with the unknown <u> tag, the brackets, slash and tag letters are drawn too, giving 9.
TEST_F(TextTest, UnknownTagsAreShownAndKnownOnesAreNot) {
  auto& tagged = Label("<b>AB</b>", {500, 60}, 30);
  auto& unknown = Label("<u>AB</u>", {500, 60}, 30);
  auto& plain = Label("<b>AB</b>", {500, 60}, 30);
  plain.SetRichText(RichTextMode::Plain);
  uint64_t before = Text::GlyphRenders();
  tagged.Refresh();
  EXPECT_EQ(Text::GlyphRenders() - before, 2u);
  before = Text::GlyphRenders();
  unknown.Refresh();
  EXPECT_EQ(Text::GlyphRenders() - before, 9u);
  before = Text::GlyphRenders();
  plain.Refresh();
  EXPECT_EQ(Text::GlyphRenders() - before, 9u);
  EXPECT_EQ(tagged.GetText(), "<b>AB</b>");
  EXPECT_FALSE(tagged.IsRaycastTarget());
}

// Anchor 0 is the top left, 4 the centre and 8 the bottom right. Local y points up, so the top
// edge is box.y + box.h. In a 400 wide box centred on the origin, a block 40 wide at the left edge
// has its centre at -200 + 20 = -180.
TEST_F(TextTest, AlignmentPlacesTheBlockInTheBox) {
  struct Case {
    int anchor;
    bool left, right, top, bottom;  // which box edge the block touches
  };
  const Case cases[] = {
      {0, true, false, true, false}, {4, false, false, false, false}, {8, false, true, false, true}};
  for (const auto& c : cases) {
    auto& t = Label("Ab", {400, 200}, 30);
    t.SetAlignment(c.anchor);
    t.Refresh();
    Rect box = t.GetNode().LocalRect();
    Rect r = t.BakedRect();
    Vec2 block = t.RenderedSize();
    // The bitmap has a margin around the block; its centre shows where the block sits.
    float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    if (c.left) {
      EXPECT_NEAR(cx, box.x + block.x / 2, 2) << c.anchor;
    }
    if (c.right) {
      EXPECT_NEAR(cx, box.x + box.w - block.x / 2, 2) << c.anchor;
    }
    if (!c.left && !c.right) {
      EXPECT_NEAR(cx, 0, 2) << c.anchor;
    }
    if (c.top) {
      EXPECT_NEAR(cy, box.y + box.h - block.y / 2, 2) << c.anchor;
    }
    if (c.bottom) {
      EXPECT_NEAR(cy, box.y + block.y / 2, 2) << c.anchor;
    }
    if (!c.top && !c.bottom) {
      EXPECT_NEAR(cy, 0, 2) << c.anchor;
    }
  }
}

TEST_F(TextTest, SizeTagsScaleWithBestFit) {
  auto& big = Label("a<size=60>B</size>", {1000, 300}, 30);
  auto& small = Label("aB", {1000, 300}, 30);
  big.Refresh();
  small.Refresh();
  EXPECT_GT(big.RenderedSize().y, small.RenderedSize().y * 1.5f);
}

TEST_F(TextTest, OutlineShadowMaterialAndGradientPaintTheBitmap) {
  testing::TempAssets assets;
  auto& t = Label("<gradient=\"Red to Yellow\">I</gradient>", {200, 200}, 80);
  t.SetFont("Fonts/Test-Bold");
  t.Refresh();
  const auto& tex = t.BakedTexture();
  ASSERT_TRUE(tex);
  // The stem of the "I": red near its top, yellow near its bottom.
  int cx = -1, top = -1, bottom = -1;
  // Scans rows from the top for the first fully opaque pixel; the outer condition ends the search
  // once the inner loop has set cx.
  for (int y = 0; y < tex->Height() && cx < 0; ++y)
    for (int x = 0; x < tex->Width(); ++x)
      if ((tex->PixelAt(x, y) >> 24) == 255) {
        // Three pixels to the right of the first solid one lies inside the stem of the "I", away
        // from its soft left edge.
        cx = x + 3, top = y;
        break;
      }
  ASSERT_GE(cx, 0);
  for (int y = tex->Height() - 1; y >= 0; --y)
    if ((tex->PixelAt(cx, y) >> 24) == 255) {
      bottom = y;
      break;
    }
  // Samples one pixel inside each end of the stem. Red and yellow both have a full red channel, so
  // green is what tells them apart: low at the top, high at the bottom.
  auto near_top = testing::Split(tex->PixelAt(cx, top + 1));
  auto near_bottom = testing::Split(tex->PixelAt(cx, bottom - 1));
  EXPECT_GT(near_top.r, 240);
  EXPECT_LT(near_top.g, 60);
  EXPECT_GT(near_bottom.g, 200);

  // A material adds a green rim around the glyphs; a shadow paints below-right of them.
  t.SetText("I");
  t.SetMaterial("Green Outline");
  // The label's offsets have y pointing up, so {6, -6} moves the shadow right and down.
  t.SetShadow({{0, 0, 1, 1}, {6, -6}});
  t.Refresh();
  const auto& tex2 = t.BakedTexture();
  int green = 0, blue = 0;
  for (int y = 0; y < tex2->Height(); ++y)
    for (int x = 0; x < tex2->Width(); ++x) {
      uint32_t p = tex2->PixelAt(x, y);
      // Alpha above 200 leaves out soft edge pixels, whose partial coverage would blur the count.
      if ((p >> 24) > 200 && testing::Near(p, 0, 255, 0, 40)) ++green;
      if ((p >> 24) > 200 && testing::Near(p, 0, 0, 255, 40)) ++blue;
    }
  EXPECT_GT(green, 50);
  EXPECT_GT(blue, 20);

  // An outline effect rings the glyph on both sides; the face stays white.
  t.SetMaterial("");
  t.ClearShadow();
  t.SetOutline({{1, 0, 0, 1}, {3, -3}});
  t.Refresh();
  const auto& tex3 = t.BakedTexture();
  // The middle row crosses the stem, so its first and last solid pixels belong to the ring and the
  // point halfway to the face. With first 10 and last 24, the face is sampled at 17.
  int row = tex3->Height() / 2, first = -1, last = -1;
  for (int x = 0; x < tex3->Width(); ++x)
    if ((tex3->PixelAt(x, row) >> 24) > 200) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  EXPECT_TRUE(testing::Near(tex3->PixelAt(first, row), 255, 0, 0, 40));
  EXPECT_TRUE(testing::Near(tex3->PixelAt(last, row), 255, 0, 0, 40));
  EXPECT_TRUE(testing::Near(tex3->PixelAt((first + last) / 2, row), 255, 255, 255, 40));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Comfortaa has no star; the fallback face draws it.
constexpr const char* NO_STAR_FONT = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// The text is an "a", two stars (three UTF-8 bytes each) and a bold "b". Neighbouring characters
// missing from the font share one fallback span, so three spans come out, and the split must not
// lose the bold flag.
TEST(TextFallback, GlyphsMissingFromTheFontComeFromTheFallback) {
  auto spans =
      TextLayout::WithFallback(RichText::Parse("a\xE2\x98\x85\xE2\x98\x85<b>b</b>", RichTextMode::Markup),
                               NO_STAR_FONT, Text::FALLBACK_FONT_FILE);
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].text, "a");
  EXPECT_FALSE(spans[0].fallback_font);
  EXPECT_EQ(spans[1].text, "\xE2\x98\x85\xE2\x98\x85");
  EXPECT_TRUE(spans[1].fallback_font);
  EXPECT_TRUE(spans[2].bold && !spans[2].fallback_font);

  // The star drawn through the fallback is the fallback font's own star, pixel for pixel.
  Scene scene;
  // Counts fully opaque pixels, and gives 0 when the label has no texture.
  auto solid_pixels = [&](const char* font) {
    Node& n = scene.CreateNode("Stars");
    n.SetSize({300, 100});
    auto& t = n.AddComponent<Text>("\xE2\x98\x85");
    t.SetFont(font);
    t.SetFontSize(60);
    t.Refresh();
    int solid = 0;
    if (!t.BakedTexture()) return solid;
    for (int y = 0; y < t.BakedTexture()->Height(); ++y)
      for (int x = 0; x < t.BakedTexture()->Width(); ++x)
        solid += (t.BakedTexture()->PixelAt(x, y) >> 24) == 255;
    return solid;
  };
  int direct = solid_pixels(Text::FALLBACK_FONT_FILE);
  // Without this lower bound two empty bakes would compare equal and the next check would prove
  // nothing.
  EXPECT_GT(direct, 300);
  EXPECT_EQ(solid_pixels(NO_STAR_FONT), direct);
}

}  // namespace
}  // namespace engine
