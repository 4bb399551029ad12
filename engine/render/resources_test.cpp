/*
 * Checks lookup by name on the one shared Resources instance: sprites, pictures, sequences, fonts,
 * sounds, styles and templates, and what is recorded when a name leads nowhere. Tests that need
 * files construct a testing::TempAssets first and then query the instance, so its manifest is the
 * one in force. Because the instance is shared, the exact comparisons against Missing() hold only
 * if a test starts with no misses recorded.
 */
#include "engine/render/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/node.h"
#include "engine/render/draw_context.h"
#include "engine/render/image.h"
#include "engine/render/render_test_support.h"
#include "engine/scene.h"
#include "engine/view.h"

namespace engine {
namespace {

TEST(Resources, ResolvesSpritesImagesSequencesAndStyles) {
  testing::TempAssets assets;
  auto& res = Resources::Instance();
  auto frame = res.GetSprite("frame");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size, Vec2(30, 30));
  EXPECT_EQ(frame->border, (SpriteBorder{10, 10, 10, 10}));
  EXPECT_EQ(frame->texture->Width(), 30);
  EXPECT_EQ(res.GetSprite("frame"), frame);  // cached
  auto quads = res.GetSprite("quads");
  ASSERT_TRUE(quads);
  EXPECT_EQ(quads->size, Vec2(100, 100));
  // At 0.02 pixels per design unit, 100 units take 100 * 0.02 = 2 pixels, so size is in design
  // units and not the bitmap's pixel count.
  EXPECT_FLOAT_EQ(quads->ppu, 0.02f);
  // A picture and an atlas sprite from the same file share the texture.
  EXPECT_EQ(res.LoadSprite("Images/intro")->texture, res.GetSprite("red")->texture);

  // A listed sequence keeps the order of its list, so it may begin with picture 2.
  auto seq = res.LoadSequence("Images/seq");
  ASSERT_EQ(seq.size(), 2u);
  EXPECT_EQ(seq[0]->name, "Images/light/2");
  std::vector<std::string> names;
  // Numbered pictures are ordered by value; as text, 10 would come before 2.
  for (const auto& s : res.LoadSequence("Images/light")) names.push_back(s->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Images/light/0", "Images/light/1", "Images/light/2",
                                             "Images/light/10"}));

  EXPECT_EQ(res.FontFile("Fonts/Test-Bold"), std::string(testing::TEST_FONT));
  auto sound = res.GetSound("Sounds/m_1");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->file, (assets.Dir() / "sounds/m_1.wav").string());
  EXPECT_FLOAT_EQ(sound->duration, 0.9f);
  auto mat = res.GetMaterial("Green Outline");
  ASSERT_TRUE(mat);
  EXPECT_EQ(mat->outline, (Rgba8{0, 255, 0, 255}));
  EXPECT_FLOAT_EQ(mat->outline_width, 3);
  EXPECT_EQ(res.GetGradient("Red to Yellow")->bottom, (Rgba8{255, 255, 0, 255}));
  EXPECT_TRUE(res.Missing().empty());
}

TEST(Resources, MissingNamesAreLoggedOnceOrFailInStrictMode) {
  testing::TempAssets assets;
  auto& res = Resources::Instance();
  EXPECT_FALSE(res.GetSprite("no_such"));
  EXPECT_FALSE(res.GetSprite("no_such"));
  EXPECT_FALSE(res.GetSprite(""));  // "no sprite" is not a miss
  EXPECT_EQ(res.Missing(), (std::vector<std::string>{"sprite:no_such"}));

  // A missing sprite draws nothing: no placeholder square.
  Scene scene;
  Node& view = scene.CreateNode("View");
  view.AddComponent<View>(0);
  Node& n = scene.CreateNode("Img", &view);
  auto& img = n.AddComponent<Image>();
  img.SetSpriteByName("no_such");
  img.SetColor({1, 1, 1, 1});
  DrawContext ctx;
  scene.Draw(ctx);
  EXPECT_TRUE(ctx.Commands().empty());
  EXPECT_TRUE(img.IsRaycastTarget());  // it still blocks taps where it stands
  img.SetSpriteByName("");             // no sprite: a plain rectangle of its colour
  scene.Draw(ctx);
  ASSERT_EQ(ctx.Commands().size(), 1u);
  EXPECT_EQ(ctx.Commands()[0].texture, nullptr);

  res.SetMissingPolicy(MissingPolicy::Throw);
  EXPECT_THROW(res.GetSprite("bt_missing"), MissingResource);
  EXPECT_THROW(res.LoadSprite("Images/none"), MissingResource);
  EXPECT_THROW(res.FontFile("Fonts/None"), MissingResource);
  EXPECT_THROW(res.GetMaterial("None"), MissingResource);
  EXPECT_THROW(res.Instantiate("none", scene), MissingResource);
  EXPECT_NO_THROW(res.GetSprite("red"));
  // Six: sprite:no_such from above plus the five lookups that threw, so a miss is recorded even
  // when it throws. Using no_such again for the image added no repeat.
  EXPECT_EQ(res.Missing().size(), 6u);
}

TEST(Resources, UnreadableFilesCountAsMissing) {
  testing::TempAssets assets;
  // The manifest is valid and only the picture is absent. Pictures load on first use, so
  // LoadManifest succeeds and the miss appears at GetSprite.
  std::ofstream(assets.Dir() / "broken.json") << R"({"version":1,"sprites":{"gone":{"file":"nope.png"}}})";
  auto& res = Resources::Instance();
  ASSERT_TRUE(res.LoadManifest((assets.Dir() / "broken.json").string()));
  EXPECT_FALSE(res.GetSprite("gone"));
  EXPECT_EQ(res.Missing(), (std::vector<std::string>{"sprite:gone"}));
  // An entry without a file name makes the whole manifest invalid, unlike a named file that turns
  // out to be absent.
  std::ofstream(assets.Dir() / "bad.json") << R"({"version":1,"sprites":{"x":{"size":[1,1]}}})";
  EXPECT_FALSE(res.LoadManifest((assets.Dir() / "bad.json").string()));
  EXPECT_FALSE(res.LoadManifest((assets.Dir() / "absent.json").string()));
}

TEST(Resources, ManifestPathComesFromTheEnvironment) {
  // Only the path is worked out here, so the file needn't exist.
  setenv("CORVELLA_ASSETS", "/tmp/x/manifest.json", 1);
  EXPECT_EQ(Resources::DefaultManifestPath(), "/tmp/x/manifest.json");
  unsetenv("CORVELLA_ASSETS");
  EXPECT_TRUE(Resources::DefaultManifestPath().ends_with("assets/manifest.json"));
}

TEST(Resources, TemplatesBuildNodes) {
  auto& res = Resources::Instance();
  // The factory builds in the scene that Instantiate is given, and no manifest is needed.
  res.RegisterTemplate("_tmp_number", [](Scene& scene) -> Node& {
    Node& n = scene.CreateNode("Number");
    n.SetSize({80, 40});
    return n;
  });
  Scene scene;
  Node* n = res.Instantiate("_tmp_number", scene);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->GetName(), "Number");
  EXPECT_EQ(n->GetSize(), Vec2(80, 40));
}

}  // namespace
}  // namespace engine
