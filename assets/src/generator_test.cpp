/*
 * Runs the generator twice on a small catalogue in a temporary folder. The first run is checked
 * through the manifest it wrote, the second by comparing file times with those noted in between.
 */
#include "generator.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>

#include "manifest.h"
#include "platform/testing/temp_folder.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// The two themes differ in type: 1 is expected to bring stamps and collection items, 0 only its
// theme pictures.
TEST(Generator, DrawsEveryCatalogueThemeAndRemakesNothingWhenUnchanged) {
  platform::testing::TempFolder folder("assets-generator");
  const fs::path dir = folder.Path();
  {
    std::ofstream f(dir / "catalogue.json");
    f << R"({"themes":[{"theme_id":7,"theme_name":"testland","type":1},{"theme_id":8,"theme_name":"plains","type":0}]})";
  }
  // The style is the real one from the source tree, so its fonts must be installed for the first
  // run to succeed. The 0 lets the generator choose its thread count, and true silences progress.
  GeneratorOptions options{std::string(ASSETS_SOURCE_DIR) + "/style.json", (dir / "catalogue.json").string(),
                           (dir / "out").string(), 0, true};
  ASSERT_EQ(RunGenerator(options), 0);
  const auto manifest = ReadManifest(options.out_dir);
  ASSERT_TRUE(manifest);
  for (const char* sprite :
       {"stamp_testland", "stamp_free_testland", "stamp_bingo_testland", "icon_collection_testland"})
    EXPECT_TRUE(manifest->at("sprites").contains(sprite)) << sprite;
  for (const char* image :
       {"Images/Themes/background_testland", "Images/Themes/main_plains", "Images/Themes/title_plains",
        "Images/Themes/collection_plains", "Images/Collections/testland_20"})
    EXPECT_TRUE(manifest->at("images").contains(image)) << image;
  // A normal theme has no collection items or special stamps.
  EXPECT_FALSE(manifest->at("images").contains("Images/Collections/plains_1"));
  EXPECT_FALSE(manifest->at("sprites").contains("stamp_plains"));

  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::recursive_directory_iterator(options.out_dir))
    if (e.is_regular_file()) before[e.path().string()] = e.last_write_time();
  ASSERT_EQ(RunGenerator(options), 0);
  for (const auto& e : fs::recursive_directory_iterator(options.out_dir)) {
    // The state file is exempt because each run rewrites it; the manifest is not, so it must keep
    // its time too.
    if (e.is_regular_file() && e.path().filename() != ".generated.json") {
      EXPECT_EQ(before[e.path().string()], e.last_write_time()) << e.path() << " was made again";
    }
  }
}

}  // namespace
}  // namespace assets
