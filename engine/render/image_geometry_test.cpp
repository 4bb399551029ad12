#include "engine/render/image_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// A sprite over a 100x50 pixel texture, native 100x50 units, with the given borders.
std::shared_ptr<Sprite> MakeSprite(SpriteBorder border) {
  auto s = Sprite::FromTexture(Texture::Create(100, 50), 1, "test");
  s->border = border;
  return s;
}

float TriangleArea(const std::vector<DrawVertex>& t) {
  float area = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    Vec2 a = t[i].pos, b = t[i + 1].pos, c = t[i + 2].pos;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  return area;
}

TEST(ImageGeometry, SlicedKeepsBordersAndStretchesTheCentre) {
  auto sprite = MakeSprite({10, 5, 20, 15});
  ImageMesh mesh;
  ImageGeometry::Sliced({-100, -50, 200, 100}, sprite.get(), mesh);
  ASSERT_EQ(mesh.quads.size(), 9u);
  // Row-major from the lower-left: columns end at -90, 80, 100; rows at -45, 35, 50.
  const auto& ll = mesh.quads[0];
  EXPECT_FLOAT_EQ(ll.rect.x, -100);
  EXPECT_FLOAT_EQ(ll.rect.w, 10);
  EXPECT_FLOAT_EQ(ll.rect.h, 5);
  const auto& centre = mesh.quads[4];
  EXPECT_FLOAT_EQ(centre.rect.x, -90);
  EXPECT_FLOAT_EQ(centre.rect.y, -45);
  EXPECT_FLOAT_EQ(centre.rect.w, 170);
  EXPECT_FLOAT_EQ(centre.rect.h, 80);
  // The centre shows the sprite without its borders: u 10..80 of 100, v (top down) 15..45 of 50.
  EXPECT_FLOAT_EQ(centre.uv.u0, 0.1f);
  EXPECT_FLOAT_EQ(centre.uv.u1, 0.8f);
  EXPECT_FLOAT_EQ(centre.uv.v0, 0.3f);
  EXPECT_FLOAT_EQ(centre.uv.v1, 0.9f);
  const auto& ur = mesh.quads[8];
  EXPECT_FLOAT_EQ(ur.rect.x + ur.rect.w, 100);
  EXPECT_FLOAT_EQ(ur.rect.w, 20);
  EXPECT_FLOAT_EQ(ur.rect.h, 15);
  EXPECT_FLOAT_EQ(ur.uv.v0, 0);
}

TEST(ImageGeometry, SlicedShrinksBordersOnASmallRectAndFallsBackWithoutBorders) {
  auto sprite = MakeSprite({10, 0, 30, 0});
  ImageMesh mesh;
  ImageGeometry::Sliced({0, 0, 20, 10}, sprite.get(), mesh);
  // Borders 10 + 30 squeezed into 20: 5 and 15, no centre column.
  ASSERT_EQ(mesh.quads.size(), 2u);
  EXPECT_FLOAT_EQ(mesh.quads[0].rect.w, 5);
  EXPECT_FLOAT_EQ(mesh.quads[1].rect.x, 5);
  EXPECT_FLOAT_EQ(mesh.quads[1].rect.w, 15);
  // Squeezed borders still show the whole border of the sprite (u 0..0.1 and 0.7..1), not a cut.
  EXPECT_FLOAT_EQ(mesh.quads[0].uv.u1, 0.1f);
  EXPECT_FLOAT_EQ(mesh.quads[1].uv.u0, 0.7f);

  mesh.Clear();
  auto plain = MakeSprite({});
  ImageGeometry::Sliced({0, 0, 20, 10}, plain.get(), mesh);
  ASSERT_EQ(mesh.quads.size(), 1u);
  EXPECT_FLOAT_EQ(mesh.quads[0].uv.u1, 1);
}

TEST(ImageGeometry, TiledRepeatsAtNativeSizeAndCutsTheLastTile) {
  auto sprite = MakeSprite({});  // 100 x 50 units
  ImageMesh mesh;
  ImageGeometry::Tiled({0, 0, 250, 50}, sprite.get(), mesh);
  ASSERT_EQ(mesh.quads.size(), 3u);
  EXPECT_FLOAT_EQ(mesh.quads[1].rect.x, 100);
  EXPECT_FLOAT_EQ(mesh.quads[2].rect.w, 50);
  EXPECT_FLOAT_EQ(mesh.quads[2].uv.u1, 0.5f);
}

TEST(ImageGeometry, RadialFillCoversTheRightShare) {
  auto sprite = MakeSprite({});
  const Rect rect{-50, -50, 100, 100};
  struct Case {
    int origin;
    bool clockwise;
    float amount;
    // Where every vertex must lie, and the area share.
    bool (*inside)(Vec2);
    float share;
  };
  const Case cases[] = {
      {2, true, 0.25f, [](Vec2 p) { return p.x >= -1e-3f && p.y >= -1e-3f; },
       0.25f},  // top, towards 3 o'clock
      {2, false, 0.25f, [](Vec2 p) { return p.x <= 1e-3f && p.y >= -1e-3f; },
       0.25f},                                                     // top, towards 9 o'clock
      {0, true, 0.5f, [](Vec2 p) { return p.x <= 1e-3f; }, 0.5f},  // bottom, up the left
      {1, true, 0.5f, [](Vec2 p) { return p.y <= 1e-3f; }, 0.5f},  // right, down the bottom
      {3, true, 0.125f, [](Vec2 p) { return p.y >= -1e-3f && p.y <= -p.x + 1e-3f; }, 0.125f},  // left, up
      {2, true, 0.75f, [](Vec2) { return true; }, 0.75f},
  };
  for (const auto& c : cases) {
    ImageMesh mesh;
    ImageGeometry::Filled(rect, sprite.get(), {FillMethod::Radial360, c.origin, c.amount, c.clockwise}, mesh);
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_NEAR(TriangleArea(mesh.triangles), c.share * 10000, 1)
        << "origin " << c.origin << " amount " << c.amount;
    for (const auto& v : mesh.triangles) {
      EXPECT_TRUE(c.inside(v.pos)) << "origin " << c.origin << " vertex " << v.pos.x << "," << v.pos.y;
      // uv follows the position linearly: x -50..50 -> u 0..1, y -50..50 -> v 1..0.
      EXPECT_NEAR(v.uv.x, (v.pos.x + 50) / 100, 1e-4);
      EXPECT_NEAR(v.uv.y, (50 - v.pos.y) / 100, 1e-4);
    }
  }
}

TEST(ImageGeometry, RadialFillOnAWideRectSharesByAngleInTheRect) {
  auto sprite = MakeSprite({});
  ImageMesh mesh;
  ImageGeometry::Filled({0, 0, 200, 100}, sprite.get(), {FillMethod::Radial360, 2, 0.125f, true}, mesh);
  // An eighth from the top reaches the upper-right corner exactly.
  float max_x = 0;
  for (const auto& v : mesh.triangles) max_x = std::max(max_x, v.pos.x);
  EXPECT_NEAR(max_x, 200, 1e-3);
  EXPECT_NEAR(TriangleArea(mesh.triangles), 200 * 100 / 8.0f, 1);

  // Between corners the edge follows the angle: 30 degrees from the top meets the top edge at
  // tan(30) of the half width, measured in the rect's own proportions.
  mesh.Clear();
  ImageGeometry::Filled({-100, -50, 200, 100}, sprite.get(), {FillMethod::Radial360, 2, 1 / 12.0f, true},
                        mesh);
  ASSERT_EQ(mesh.triangles.size(), 3u);
  EXPECT_NEAR(mesh.triangles[2].pos.x, 100 * std::tan(3.14159265f / 6), 1e-2);
  EXPECT_NEAR(mesh.triangles[2].pos.y, 50, 1e-3);
}

TEST(ImageGeometry, LinearFillsAndEmptyAmounts) {
  auto sprite = MakeSprite({});
  ImageMesh mesh;
  ImageGeometry::Filled({0, 0, 100, 10}, sprite.get(), {FillMethod::Horizontal, 1, 0.3f, true}, mesh);
  ASSERT_EQ(mesh.quads.size(), 1u);
  EXPECT_FLOAT_EQ(mesh.quads[0].rect.x, 70);
  EXPECT_FLOAT_EQ(mesh.quads[0].uv.u0, 0.7f);
  mesh.Clear();
  ImageGeometry::Filled({0, 0, 100, 10}, sprite.get(), {FillMethod::Vertical, 0, 0.5f, true}, mesh);
  ASSERT_EQ(mesh.quads.size(), 1u);
  EXPECT_FLOAT_EQ(mesh.quads[0].rect.h, 5);
  EXPECT_FLOAT_EQ(mesh.quads[0].uv.v0, 0.5f);  // the lower half of the picture
  mesh.Clear();
  ImageGeometry::Filled({0, 0, 100, 10}, sprite.get(), {FillMethod::Radial360, 0, 0, true}, mesh);
  EXPECT_TRUE(mesh.quads.empty() && mesh.triangles.empty());
}

}  // namespace
}  // namespace engine
