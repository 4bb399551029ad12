#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/image.h"
#include "engine/render/image_baker.h"
#include "engine/render/mask.h"
#include "engine/render/render_test_support.h"
#include "engine/render/resources.h"
#include "engine/render/round_texture.h"
#include "engine/render/software_renderer.h"
#include "engine/render/text.h"
#include "engine/render/window_renderer.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "platform/testing/temp_folder.h"

namespace engine {
namespace {

using testing::Near;

// The design frame is 1136 x 640 centred on the origin, so design (x, y) is pixel
// (568 + x, 320 - y) on a renderer of the same size.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer = SoftwareRenderer::Create(1136, 640);
    ASSERT_TRUE(renderer);
    Node& v = scene.CreateNode("View");
    v.AddComponent<View>(0);
    view = &v;
  }
  Node& Box(Node& parent, Vec2 pos, Vec2 size, Color color) {
    Node& n = scene.CreateNode("Box", &parent);
    n.SetLocalPosition(pos);
    n.SetSize(size);
    n.AddComponent<Image>().SetColor(color);
    return n;
  }
  void Render() {
    ctx.Clear();
    scene.Draw(ctx);
    renderer->BeginFrame({1, 1, 1, 1});
    renderer->Draw(ctx);
    renderer->EndFrame();
  }
  uint32_t At(float x, float y) {
    Vec2 p = renderer->DesignToPixel({x, y});
    return renderer->PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
  }

  testing::TempAssets assets;
  Scene scene;
  Node* view = nullptr;
  DrawContext ctx;
  std::unique_ptr<SoftwareRenderer> renderer;
};

TEST_F(RendererTest, ScreenshotShowsSpritesTintsRotationAndText) {
  Box(*view, {-400, 200}, {100, 100}, {1, 0, 0, 1});   // red
  Box(*view, {-400, 200}, {50, 50}, {0, 0, 0, 0.5f});  // half black over red: dark red
  Node& quads = scene.CreateNode("Quads", view);       // 2x2 sprite scaled to 100x100
  quads.SetLocalPosition({0, 0});
  quads.AddComponent<Image>().SetSpriteByName("quads");
  quads.GetComponent<Image>()->SetNativeSize();
  Node& rotated = Box(*view, {300, 0}, {200, 20}, {0, 0, 1, 1});  // blue bar turned upright
  rotated.SetRotation(90);
  Node& tinted = scene.CreateNode("Tinted", view);
  tinted.SetLocalPosition({-200, -200});
  tinted.SetSize({40, 40});
  auto& ti = tinted.AddComponent<Image>();
  ti.SetSpriteByName("quads");
  ti.SetColor({0, 1, 0, 1});  // white corner under a green tint turns green
  Node& label = scene.CreateNode("Label", view);
  label.SetLocalPosition({0, -250});
  label.SetSize({400, 100});
  auto& text = label.AddComponent<Text>("IIII");
  text.SetFont(testing::TEST_FONT);
  text.SetFontSize(80);
  text.SetAlignment(4);
  text.SetColor({0, 0, 0, 1});
  Render();

  std::string path = (assets.Dir() / "shot.png").string();
  ASSERT_TRUE(renderer->Screenshot(path));
  SDL_Surface* loaded = IMG_Load(path.c_str());
  ASSERT_TRUE(loaded);
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_EQ(shot->w, 1136);
  ASSERT_EQ(shot->h, 640);
  auto px = [&](float x, float y) {
    Vec2 p = renderer->DesignToPixel({x, y});
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(shot->pixels) +
                                       static_cast<int>(p.y) * shot->pitch)[static_cast<int>(p.x)];
  };
  EXPECT_TRUE(Near(px(-440, 240), 255, 0, 0));     // red, outside the overlay
  EXPECT_TRUE(Near(px(-400, 200), 128, 0, 0, 4));  // half black over red
  // The enlarged sprite is filtered: half a pixel off a texel centre a few percent of the
  // neighbouring texel shows.
  EXPECT_TRUE(Near(px(-25, 25), 255, 0, 0, 8));      // sprite quadrants: upper left red
  EXPECT_TRUE(Near(px(25, 25), 0, 255, 0, 8));       // upper right green
  EXPECT_TRUE(Near(px(-25, -25), 0, 0, 255, 8));     // lower left blue
  EXPECT_TRUE(Near(px(25, -25), 255, 255, 255, 8));  // lower right white
  EXPECT_TRUE(Near(px(300, 90), 0, 0, 255));         // the bar now reaches up
  EXPECT_TRUE(Near(px(390, 0), 255, 255, 255));      // and no longer sideways
  EXPECT_TRUE(Near(px(-190, -210), 0, 255, 0));      // tinted white quadrant
  EXPECT_TRUE(Near(px(-210, -190), 0, 0, 0, 8));     // tinted red quadrant: no green in red
  EXPECT_TRUE(Near(px(500, -300), 255, 255, 255));   // background
  EXPECT_EQ(testing::Split(px(500, -300)).a, 255);
  int dark = 0;
  for (int x = -100; x <= 100; ++x)
    if (Near(px(static_cast<float>(x), -250), 0, 0, 0, 60)) ++dark;
  EXPECT_GT(dark, 20);  // the glyph stems cross the label's middle line
  SDL_FreeSurface(shot);
}

TEST_F(RendererTest, MasksClipChildrenAndNest) {
  Node& outer = scene.CreateNode("Mask", view);
  outer.SetSize({200, 200});
  outer.AddComponent<Mask>();
  Box(outer, {0, 0}, {600, 600}, {1, 0, 0, 1});  // clipped to 200x200
  Node& inner = scene.CreateNode("Inner", &outer);
  inner.SetLocalPosition({100, 0});
  inner.SetSize({100, 400});
  inner.AddComponent<Mask>();
  Box(inner, {0, 0}, {600, 600}, {0, 0, 1, 1});                  // clipped to x 50..100 (inner within outer)
  Box(*view, {400, 0}, {20, 20}, {0, 1, 0, 1});                  // after the masks: unclipped
  Node& turned = Box(outer, {-60, 0}, {20, 600}, {0, 1, 0, 1});  // rotated content is clipped too
  turned.SetRotation(10);
  Render();
  // Turned 10 degrees counter-clockwise, the bar's centre line runs through x = -60 - y tan(10).
  EXPECT_TRUE(Near(At(-60 - 80 * 0.1763f, 80), 0, 255, 0));
  EXPECT_TRUE(Near(At(-60 - 120 * 0.1763f, 120), 255, 255, 255));  // above the mask
  EXPECT_TRUE(Near(At(-90, 90), 255, 0, 0));
  EXPECT_TRUE(Near(At(-110, 0), 255, 255, 255));
  EXPECT_TRUE(Near(At(0, 110), 255, 255, 255));
  EXPECT_TRUE(Near(At(75, 0), 0, 0, 255));
  EXPECT_TRUE(Near(At(75, 150), 255, 255, 255));  // inside inner's rect, outside the outer mask
  EXPECT_TRUE(Near(At(120, 0), 255, 255, 255));
  EXPECT_TRUE(Near(At(400, 0), 0, 255, 0));
  EXPECT_GT(renderer->LastFrameStats().commands, 0);
}

TEST_F(RendererTest, SlicedAndRadialImagesDrawTheirShapes) {
  Node& frame = scene.CreateNode("Frame", view);
  frame.SetLocalPosition({-300, 0});
  frame.SetSize({300, 100});
  auto& fi = frame.AddComponent<Image>();
  fi.SetSpriteByName("frame");
  fi.SetType(1);
  Node& gauge = scene.CreateNode("Gauge", view);
  gauge.SetLocalPosition({200, 0});
  gauge.SetSize({200, 200});
  auto& gi = gauge.AddComponent<Image>();
  gi.SetColor({1, 0, 0, 1});
  gi.SetType(ImageType::Filled);
  gi.SetFillMethod(FillMethod::Radial360);
  gi.SetFillOrigin(2);
  gi.SetFillAmount(0.25f);
  Render();
  // Borders stay 10 units wide (green), the centre stretches (blue).
  EXPECT_TRUE(Near(At(-445, 0), 0, 255, 0));
  EXPECT_TRUE(Near(At(-435, 0), 0, 0, 255));
  EXPECT_TRUE(Near(At(-300, 45), 0, 255, 0));
  EXPECT_TRUE(Near(At(-300, 35), 0, 0, 255));
  // A quarter from the top, clockwise: the upper-right quadrant only.
  EXPECT_TRUE(Near(At(250, 50), 255, 0, 0));
  EXPECT_TRUE(Near(At(150, 50), 255, 255, 255));
  EXPECT_TRUE(Near(At(250, -50), 255, 255, 255));
}

// A sliced frame is baked at its size in pixels and drawn from the bake; wherever its edges fall
// between pixels, the bake lands one to one, not stretched by a pixel (which doubled or dropped a
// column somewhere inside it, a seam in the border).
TEST_F(RendererTest, SlicedFramesLandOnePixelPerPixelAtAnySubpixelPlace) {
  Node& frame = scene.CreateNode("Frame", view);
  frame.SetSize({233.5f, 40});
  auto& fi = frame.AddComponent<Image>();
  fi.SetSpriteByName("frame");
  fi.SetType(ImageType::Sliced);
  for (float x : {0.0f, 0.25f, 0.5f, 0.75f, 0.3f, 0.8f}) {
    SCOPED_TRACE(x);
    frame.SetLocalPosition({x, 0});
    Render();
    int first = -1, last = -1, left_border = 0, right_border = 0;
    int y = 320;
    for (int px = 0; px < 1136; ++px) {
      uint32_t p = renderer->PixelAt(px, y);
      if (Near(p, 255, 255, 255)) continue;  // the background
      if (first < 0) first = px;
      last = px;
    }
    ASSERT_GE(first, 0);
    for (int px = first; px <= last && Near(renderer->PixelAt(px, y), 0, 255, 0); ++px) ++left_border;
    for (int px = last; px >= first && Near(renderer->PixelAt(px, y), 0, 255, 0); --px) ++right_border;
    EXPECT_EQ(last - first + 1, 234);  // the bake's width: round(233.5)
    EXPECT_EQ(left_border, 10);
    EXPECT_EQ(right_border, 10);
  }
}

// A picture drawn smaller than its pixels is filtered by area: one-pixel stripes of opaque black
// and clear red average to half-transparent black (nearest sampling would show black or white
// columns; a filter blind to alpha would tint them red).
TEST_F(RendererTest, ShrunkPicturesAverageTheirTexelsByCoverage) {
  auto stripes = Texture::Create(60, 60);
  SDL_Surface* s = stripes->Surface();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
          x % 2 ? 0x00FF0000u : 0xFF000000u;
  Node& node = scene.CreateNode("Stripes", view);
  node.AddComponent<Image>().SetSprite(Sprite::FromTexture(stripes));
  struct Case {
    Vec2 size;
    int lo, hi;  // grey level range of every covered pixel
  };
  for (const Case& c : {Case{{30, 30}, 126, 129}, Case{{24, 40}, 100, 155}, Case{{60, 20}, 0, 0}}) {
    SCOPED_TRACE(c.size.x);
    node.SetSize(c.size);
    Render();
    Vec2 p = renderer->DesignToPixel({-c.size.x / 2, c.size.y / 2});
    for (int y = 0; y < static_cast<int>(c.size.y); ++y)
      for (int x = 0; x < static_cast<int>(c.size.x); ++x) {
        auto px = testing::Split(renderer->PixelAt(static_cast<int>(p.x) + x, static_cast<int>(p.y) + y));
        if (c.hi == 0) {  // unshrunk columns keep their texels: black, then the white background
          ASSERT_EQ(px.r, x % 2 ? 255 : 0) << x << "," << y;
          continue;
        }
        ASSERT_TRUE(px.r >= c.lo && px.r <= c.hi && px.g == px.r && px.b == px.r) << x << "," << y;
      }
  }
}

TEST_F(RendererTest, OutlinedSlicedImagesShareOneBakeAndKeepIt) {
  Image* images[2];
  for (int i = 0; i < 2; ++i) {
    Node& n = scene.CreateNode("Button", view);
    n.SetLocalPosition({i == 0 ? -200.0f : 200.0f, 0});
    n.SetSize({100, 60});
    images[i] = &n.AddComponent<Image>();
    images[i]->SetSpriteByName("frame");
    images[i]->SetType(ImageType::Sliced);
    images[i]->SetOutline({{1, 0, 0, 1}, {3, -3}});
  }
  uint64_t before = ImageBaker::BakeCount();
  Render();
  EXPECT_EQ(ImageBaker::BakeCount() - before, 2u);  // one shape and one outline layer for both
  EXPECT_EQ(ctx.Commands().size(), 4u);             // outline and face per image
  // The outline is the sprite tinted by the outline colour: green border x red = black.
  EXPECT_TRUE(Near(At(-252, 0), 0, 0, 0));        // the outline, outside the rect
  EXPECT_TRUE(Near(At(-245, 0), 0, 255, 0));      // the border
  EXPECT_TRUE(Near(At(-200, 0), 0, 0, 255));      // the stretched centre
  EXPECT_TRUE(Near(At(-256, 0), 255, 255, 255));  // beyond the outline
  images[0]->SetColor({0.5f, 0.5f, 0.5f, 1});     // a press tint reuses the bake
  Render();
  EXPECT_EQ(ImageBaker::BakeCount() - before, 2u);
  EXPECT_TRUE(Near(At(-200, 0), 0, 0, 128, 4));
  images[1]->GetNode().SetSize({120, 60});  // a new size is a new bake for that image only
  Render();
  EXPECT_EQ(ImageBaker::BakeCount() - before, 4u);
  EXPECT_TRUE(Near(At(-252, 0), 0, 0, 0));
  EXPECT_TRUE(Near(At(262, 0), 0, 0, 0));
}

TEST_F(RendererTest, OffscreenAndMaskedAwayDrawsAreCulled) {
  Box(*view, {2000, 0}, {50, 50}, {1, 0, 0, 1});
  Node& mask = scene.CreateNode("Mask", view);
  mask.SetSize({10, 10});
  mask.AddComponent<Mask>();
  Box(mask, {300, 0}, {50, 50}, {1, 0, 0, 1});
  Render();
  EXPECT_EQ(renderer->LastFrameStats().commands, 2);
  EXPECT_EQ(renderer->LastFrameStats().culled, 2);
}

TEST(RendererMapping, DesignFrameIsScaledToFitAndCentred) {
  auto r = SoftwareRenderer::Create(568, 640);
  ASSERT_TRUE(r);
  r->SetDesignSize({1136, 640});
  EXPECT_FLOAT_EQ(r->PixelsPerUnit(), 0.5f);
  Vec2 centre = r->DesignToPixel({0, 0});
  EXPECT_FLOAT_EQ(centre.x, 284);
  EXPECT_FLOAT_EQ(centre.y, 320);
  Vec2 back = r->PixelToDesign(r->DesignToPixel({100, -50}));
  EXPECT_NEAR(back.x, 100, 1e-3);
  EXPECT_NEAR(back.y, -50, 1e-3);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The window backend on SDL's dummy video driver (a framebuffer, software rendering): frames go
// through its offscreen target, so a screenshot after EndFrame still shows the frame.
TEST(WindowRenderer, ScreenshotAfterPresentShowsTheFrame) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 568, 320, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << SDL_GetError();
  {
    auto r = WindowRenderer::Create(window, VSync::Off);
    ASSERT_TRUE(r);
    r->SetDesignSize({1136, 640});
    EXPECT_FLOAT_EQ(r->PixelsPerUnit(), 0.5f);
    DrawContext ctx;
    ctx.AddQuad(nullptr, Affine::Identity(), {0, 0, 200, 200}, {}, {1, 0, 0, 1});  // upper right of centre
    r->BeginFrame({0, 0, 1, 1});
    r->Draw(ctx);
    r->EndFrame();
    platform::testing::TempFolder folder("window-shot");
    std::string path = (folder / "shot.png").string();
    ASSERT_TRUE(r->Screenshot(path));
    auto shot = Texture::Load(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->Width(), 568);
    EXPECT_TRUE(testing::Near(shot->PixelAt(284 + 20, 160 - 20), 255, 0, 0));
    EXPECT_TRUE(testing::Near(shot->PixelAt(284 - 20, 160 + 20), 0, 0, 255));
  }
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Texture, DecodesAndSavesPictures) {
  testing::TempAssets assets;
  auto red = Resources::Instance().GetSprite("red")->texture;
  std::string png = (assets.Dir() / "copy.png").string(), jpg = (assets.Dir() / "copy.jpg").string();
  ASSERT_TRUE(red->SavePng(png));
  ASSERT_TRUE(red->SaveJpg(jpg));
  for (const auto& file : {png, jpg}) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto t = Texture::Decode(bytes.data(), bytes.size());
    ASSERT_TRUE(t) << file;
    EXPECT_EQ(t->Width(), 8);
    EXPECT_TRUE(testing::Near(t->PixelAt(4, 4), 255, 0, 0, 12)) << file;
  }
  const char junk[] = "not a picture";
  EXPECT_FALSE(Texture::Decode(junk, sizeof junk));
}

}  // namespace
}  // namespace engine

TEST(Texture, RoundCopyKeepsTheCentreAndClearsTheCorners) {
  auto square = engine::Texture::Create(40, 30);  // not square: the centred 30 x 30 is cut
  SDL_FillRect(square->Surface(), nullptr, 0xFF3366CCu);
  auto round = engine::RoundTexture(square);
  ASSERT_TRUE(round);
  EXPECT_EQ(round->Width(), 30);
  EXPECT_EQ(round->Height(), 30);
  EXPECT_EQ(round->PixelAt(15, 15), 0xFF3366CCu);
  EXPECT_EQ(round->PixelAt(0, 0) >> 24, 0u);
  EXPECT_EQ(round->PixelAt(29, 29) >> 24, 0u);
  EXPECT_EQ(round->PixelAt(15, 0) & 0x00FFFFFFu, 0x3366CCu);  // the edge keeps its colour
  EXPECT_GT(round->PixelAt(15, 0) >> 24, 0u);
  EXPECT_FALSE(engine::RoundTexture(nullptr));
}
