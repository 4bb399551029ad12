/*
 * Encodes generated pictures, decodes them again and compares the pixels: exactly for PNG, within
 * a tolerance for JPEG. Damaged or inconsistent input must give an empty result.
 */
#include "platform/device/image_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

RgbaImage Gradient(int width, int height, bool opaque) {
  RgbaImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Runs from 0 at the left edge to 255 at the right; width and height must be at least 2, or
      // this divides by zero.
      image.pixels.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
      image.pixels.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
      image.pixels.push_back(128);
      image.pixels.push_back(opaque ? 255 : static_cast<uint8_t>((x + y) % 256));
    }
  }
  return image;
}

TEST(PlatformImageCodec, PngRoundTripIsExact) {
  // Uneven sides and changing alpha would expose mistakes in row length or channel order.
  const RgbaImage image = Gradient(37, 21, false);
  const auto png = ImageCodec::EncodePng(image);
  ASSERT_GT(png.size(), 8u);
  // A PNG file has "PNG" in bytes 1 to 3.
  EXPECT_EQ(png[1], 'P');
  std::string problem;
  const auto decoded = ImageCodec::Decode(png, &problem);
  ASSERT_TRUE(decoded) << problem;
  EXPECT_EQ(decoded->width, 37);
  EXPECT_EQ(decoded->height, 21);
  EXPECT_EQ(decoded->pixels, image.pixels);
}

TEST(PlatformImageCodec, JpegRoundTripIsClose) {
  // Opaque, because JPEG stores no alpha and decodes to 255.
  const RgbaImage image = Gradient(64, 48, true);
  const auto jpeg = ImageCodec::EncodeJpeg(image, 95);
  ASSERT_GT(jpeg.size(), 2u);
  // FF D8 is the marker that starts every JPEG.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  const auto decoded = ImageCodec::Decode(jpeg);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 64);
  ASSERT_EQ(decoded->height, 48);
  int worst = 0;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    worst = std::max(worst, std::abs(int(image.pixels[i]) - int(decoded->pixels[i])));
  }
  EXPECT_LE(worst, 24);
}

TEST(PlatformImageCodec, BadInputIsRefused) {
  const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  std::string problem;
  EXPECT_FALSE(ImageCodec::Decode(garbage, &problem));
  EXPECT_FALSE(problem.empty());
  EXPECT_FALSE(ImageCodec::Decode({}));
  auto png = ImageCodec::EncodePng(Gradient(8, 8, true));
  // Half a file still has a valid header, so the decoder must notice the missing data.
  png.resize(png.size() / 2);
  EXPECT_FALSE(ImageCodec::Decode(png));
  // 4 x 4 pixels need 64 bytes, not 10.
  EXPECT_TRUE(ImageCodec::EncodePng(RgbaImage{4, 4, std::vector<uint8_t>(10)}).empty());
  EXPECT_TRUE(ImageCodec::EncodeJpeg(RgbaImage{}).empty());
}

}  // namespace
}  // namespace platform
