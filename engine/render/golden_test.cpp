// Golden screenshots: a sheet of label styles (at text scale 1 and 2) and a sheet of images
// (rotated, scaled, sliced, tiled), each compared pixel for pixel with the picture in
// testdata/golden. A change of the drawing code that changes a pixel shows up here.
#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/image.h"
#include "engine/render/render_test_support.h"
#include "engine/render/resources.h"
#include "engine/render/software_renderer.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

// Each test fills one scene with nodes under a common view, then renders that same scene at one or
// more sizes.
class GoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Node& v = scene.CreateNode("View");
    v.AddComponent<View>(0);
    // Anchors at opposite corners with no size delta stretch the view over its whole parent.
    v.SetAnchors({0, 0}, {1, 1});
    v.SetSizeDelta({0, 0});
    view = &v;
  }
  Node& At(Vec2 pos, Vec2 size, float rotation = 0) {
    Node& n = scene.CreateNode("Node", view);
    n.SetLocalPosition(pos);
    n.SetSize(size);
    n.SetRotation(rotation);
    return n;
  }
  // Alignment 4 is the middle of the values 0 to 8 that the sheet runs through. The returned
  // reference lets a test restyle the label before the first Render.
  Text& Label(const std::string& text, Vec2 pos, Vec2 box, int size, int alignment = 4) {
    auto& t = At(pos, box).AddComponent<Text>(text);
    t.SetFont("Fonts/Test-Bold");
    t.SetFontSize(size);
    t.SetAlignment(alignment);
    return t;
  }
  Image& Picture(const std::string& sprite, Vec2 pos, Vec2 size, float rotation = 0) {
    auto& img = At(pos, size, rotation).AddComponent<Image>();
    img.SetSpriteByName(sprite);
    return img;
  }
  // Returns an empty string on a match. Any other text, including the one for a missing renderer,
  // fails the test's comparison and appears in its message.
  std::string Render(int width, int height) {
    auto renderer = SoftwareRenderer::Create(width, height);
    if (!renderer) return "no renderer";
    DrawContext ctx;
    // Must precede scene.Draw, because labels bake their bitmaps while drawing and read the scale
    // then.
    ctx.SetTextScale(renderer->PixelsPerUnit());
    scene.Draw(ctx);
    renderer->BeginFrame({0.12f, 0.16f, 0.3f, 1});
    renderer->Draw(ctx);
    renderer->EndFrame();
    // The picture is named after the test and the width, as in LabelStyles_1136, so renaming a
    // test or changing a width calls for a matching picture.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return testing::GoldenMismatch(*renderer, name + "_" + std::to_string(width));
  }
  void BuildLabelSheet() {
    Label("Plain label 0123456789", {-300, 280}, {500, 40}, 28);
    Label("<b>bold</b> <i>italic</i> <color=#ff8040>orange</color> <size=40>big</size> tiny", {-300, 230},
          {520, 50}, 24);
    // At size 40 the text is far too long for a box 260 wide, so best fit has to choose a smaller
    // size.
    auto& fit = Label("Best fit shrinks this long text to the box", {-300, 180}, {260, 40}, 40);
    fit.SetBestFit(BestFit::On);
    Label("Words wrap onto the next line when the box is narrow, centred", {-300, 110}, {300, 90}, 20);
    Label("<gradient=\"Red to Yellow\">GRADIENT</gradient> text", {-300, 40}, {500, 50}, 36);
    Label("Material outline", {-300, -20}, {500, 50}, 34).SetMaterial("Green Outline");
    auto& effects = Label("Outline and shadow", {-300, -80}, {500, 50}, 34);
    effects.SetOutline({{0, 0, 0, 1}, {2, -2}});
    effects.SetShadow({{0, 0, 0, 0.5f}, {4, -4}});
    auto& faded = Label("Faded with outline", {-300, -140}, {500, 50}, 34);
    // An opaque outline on half-transparent text pins down how the two alphas combine.
    faded.SetOutline({{1, 0, 0, 1}, {1, -1}});
    faded.SetColor({1, 1, 1, 0.5f});
    Label("Fallback: \xE2\x98\x85 \xE2\x99\xA5 stars", {-300, -200}, {500, 40}, 28);
    for (int a = 0; a < 9; ++a) {
      // Three columns going right and three rows going down: a = 5 is column 2, row 1, at (460,
      // 110).
      Node& box = At({200.0f + (a % 3) * 130.0f, 200.0f - (a / 3) * 90.0f}, {120, 80});
      box.AddComponent<Image>().SetColor({0.3f, 0.3f, 0.4f, 1});
      // Has the same centre and size as its box, so the backdrop shows where each alignment puts
      // the text.
      auto& t = Label("A" + std::to_string(a), box.GetLocalPosition(), {120, 80}, 22, a);
      t.SetColor({1, 0.9f, 0.5f, 1});
    }
    // Built by hand because Label takes no rotation.
    Node& turned = At({330, -150}, {220, 50}, 20);
    auto& t = turned.AddComponent<Text>("Rotated label");
    t.SetFont("Fonts/Test-Bold");
    t.SetFontSize(30);
    t.SetAlignment(4);
  }

  // Declared before the scene so that it is created first and destroyed last, after the components
  // that may use its files.
  testing::TempAssets assets;
  Scene scene;
  Node* view = nullptr;
};

TEST_F(GoldenTest, LabelStyles) {
  BuildLabelSheet();
  EXPECT_EQ(Render(1136, 640), "");
  // At twice the design size labels bake at text scale 2.
  EXPECT_EQ(Render(2272, 1280), "");
}

TEST_F(GoldenTest, ImagesRotatedScaledSlicedAndTiled) {
  // One sprite at several sizes and angles covers scaling and rotation together.
  Picture("frame", {-450, 200}, {30, 30});
  Picture("frame", {-350, 200}, {60, 60}, 30);
  Picture("frame", {-230, 200}, {90, 90}, 45);
  Picture("quads", {-80, 200}, {100, 100}, 10);
  Picture("red", {60, 200}, {64, 64}, 60);
  Picture("frame", {250, 200}, {150, 45}).SetType(ImageType::Simple);
  auto& sliced = Picture("frame", {-300, -20}, {400, 140});
  sliced.SetType(ImageType::Sliced);
  auto& thin = Picture("frame", {200, -20}, {300, 33});
  thin.SetType(ImageType::Sliced);
  // Fractional sizes put the edges between whole units, where rounding of the slices would show.
  auto& odd = Picture("frame", {-300, -200}, {233.5f, 97.25f});
  odd.SetType(ImageType::Sliced);
  // Sliced and turned at once, so the seams between the slices do not run along pixel rows.
  auto& turned = Picture("frame", {60, -200}, {200, 90}, 12);
  turned.SetType(ImageType::Sliced);
  auto& tiled = Picture("frame", {350, -200}, {170, 100});
  tiled.SetType(ImageType::Tiled);
  EXPECT_EQ(Render(1136, 640), "");
  // 1.5 times the design size, so an odd design coordinate lands on half a pixel.
  EXPECT_EQ(Render(1704, 960), "");
}

}  // namespace
}  // namespace engine
