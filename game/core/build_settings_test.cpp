#include "game/core/build_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace game {
namespace {

const char* FULL =
    R"({"server_url": "http://127.0.0.1:8480/", "cross_url": "http://x", "review_url": "http://r",
  "cipher_key": "0123456789abcdef0123456789abcdef", "prefs_key_password": "k", "prefs_cipher_password": "c",
  "prefs_salt": "0102030405060708", "ad_unit_rewarded": "a", "ad_unit_banner": "b",
  "ad_unit_interstitial": "i", "graph_url": "http://g", "support_email": "s@x"})";

TEST(BuildSettingsTest, ReadsEveryMember) {
  std::string error;
  auto s = ParseBuildSettings(FULL, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->server_url, "http://127.0.0.1:8480");  // no trailing slash: paths start with "/"
  EXPECT_EQ(s->prefs_salt, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(s->support_email, "s@x");
}

TEST(BuildSettingsTest, NamesTheBadMember) {
  std::string error;
  std::string text = FULL;
  text.replace(text.find("0102030405060708"), 16, "01020304");
  EXPECT_FALSE(ParseBuildSettings(text, &error));
  EXPECT_NE(error.find("prefs_salt"), std::string::npos);

  text = FULL;
  text.replace(text.find("\"graph_url\""), 11, "\"graph_uri\"");
  EXPECT_FALSE(ParseBuildSettings(text, &error));
  EXPECT_NE(error.find("graph_url"), std::string::npos);

  EXPECT_FALSE(ParseBuildSettings("[]", &error));
}

TEST(BuildSettingsTest, TheCommittedDevelopmentSettingsLoad) {
  std::string error;
  auto s = LoadBuildSettings(std::filesystem::path(CORVELLA_SOURCE) / "app/dev-settings.json", &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->server_url.rfind("http://127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace game
