/*
 * Checks parsing, the error messages and the move to another server. The parsing tests start from
 * one complete JSON text and damage a single member at a time, so a failure can be traced to that
 * member. The server tests fill a BuildSettings by hand, since FollowServer() needs no file.
 */
#include "game/core/build_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace game {
namespace {

// Meets every rule of the parser; its short values show that most members need only be strings.
// The salt and the cipher key have the lengths the parser demands.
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
  // Eight digits are valid hexadecimal but decode to 4 bytes, so this reaches the length check.
  text.replace(text.find("0102030405060708"), 16, "01020304");
  EXPECT_FALSE(ParseBuildSettings(text, &error));
  EXPECT_NE(error.find("prefs_salt"), std::string::npos);

  text = FULL;
  // Renaming the key makes the member missing; the error must give the expected name, not the one
  // found.
  text.replace(text.find("\"graph_url\""), 11, "\"graph_uri\"");
  EXPECT_FALSE(ParseBuildSettings(text, &error));
  EXPECT_NE(error.find("graph_url"), std::string::npos);

  // Valid JSON, but an array where an object is required.
  EXPECT_FALSE(ParseBuildSettings("[]", &error));
}

TEST(BuildSettingsTest, TheCommittedDevelopmentSettingsLoad) {
  std::string error;
  auto s = LoadBuildSettings(std::filesystem::path(CORVELLA_SOURCE) / "app/dev-settings.json", &error);
  ASSERT_TRUE(s) << error;
  // rfind with start 0 can match only at the beginning, so this tests the prefix and leaves the
  // port open.
  EXPECT_EQ(s->server_url.rfind("http://127.0.0.1:", 0), 0u);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(BuildSettingsTest, AnotherServerMovesTheServicesThatLivedOnTheOldOne) {
  BuildSettings s;
  s.server_url = "http://127.0.0.1:8600";
  s.graph_url = "http://127.0.0.1:8600/graph";
  s.cross_url = "http://127.0.0.1:8600/cross/banner";
  s.review_url = "https://corvella.example/store";
  // The trailing slash is dropped before the addresses are joined; otherwise "/graph" would follow
  // a double slash.
  FollowServer(s, "http://127.0.0.1:41234/");
  EXPECT_EQ(s.server_url, "http://127.0.0.1:41234");
  EXPECT_EQ(s.graph_url, "http://127.0.0.1:41234/graph/");
  EXPECT_EQ(s.cross_url, "http://127.0.0.1:41234/cross/banner");
  EXPECT_EQ(s.review_url, "https://corvella.example/store");

  // A service elsewhere, or on a server whose address only starts alike, stays where it is.
  BuildSettings t;
  // This address is a plain text prefix of the graph address, but the next character is "0", not
  // "/".
  t.server_url = "http://127.0.0.1:86";
  t.graph_url = "http://127.0.0.1:8600/graph/";
  t.cross_url = "https://cross.example/x";
  FollowServer(t, "http://127.0.0.1:9");
  EXPECT_EQ(t.graph_url, "http://127.0.0.1:8600/graph/");
  EXPECT_EQ(t.cross_url, "https://cross.example/x");
}

}  // namespace
}  // namespace game
