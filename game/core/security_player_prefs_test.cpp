#include "game/core/security_player_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/testing/temp_folder.h"
#include "protocol/crypto.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// secure-prefs.txt: "k=v" words per line; the second line holds the secrets.
std::vector<std::map<std::string, std::string>> ReadVectors() {
  std::ifstream in(fs::path(CORVELLA_TESTDATA) / "secure-prefs.txt");
  std::vector<std::map<std::string, std::string>> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::map<std::string, std::string> words;
    std::istringstream split(line);
    std::string word;
    while (split >> word) {
      auto eq = word.find('=');
      if (eq != std::string::npos) words[word.substr(0, eq)] = word.substr(eq + 1);
    }
    lines.push_back(words);
  }
  return lines;
}

class SecurityPlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _vectors = ReadVectors();
    ASSERT_GE(_vectors.size(), 3u);
    _dir = _folder.Path() / "prefs";
    _store = std::make_unique<platform::PreferenceStore>(_dir);
    auto& secrets = _vectors[0];
    SecurityPlayerPrefsSettings settings{secrets["keypass"], secrets["cipherpass"],
                                         *protocol::crypto::FromHex(secrets["salt"])};
    ASSERT_TRUE(SecurityPlayerPrefs::Install(_store.get(), settings));
  }
  void TearDown() override {
    SecurityPlayerPrefs::Uninstall();
    _store.reset();
  }
  std::string RawValue(const std::string& key) {
    return _store->GetString(SecurityPlayerPrefs::EntryName(key), "");
  }

  std::vector<std::map<std::string, std::string>> _vectors;
  platform::testing::TempFolder _folder{"secure-prefs"};
  fs::path _dir;
  std::unique_ptr<platform::PreferenceStore> _store;
};

TEST_F(SecurityPlayerPrefsTest, DerivationsAndEntriesMatchTheVectors) {
  auto& derived = _vectors[1];
  EXPECT_EQ(SecurityPlayerPrefs::SaltForKey(), derived["saltForKey"]);
  // The value key and vector show through the stored texts below; encrypting a known text with
  // them directly checks they are the derived ones.
  auto keys = *protocol::crypto::FromHex(derived["keys"]);
  auto iv = *protocol::crypto::FromHex(derived["iv"]);
  auto direct = protocol::crypto::Aes256CbcEncrypt(keys, iv, protocol::crypto::AsBytes("probe"));
  EXPECT_EQ(SecurityPlayerPrefs::Encrypt("probe"), protocol::crypto::Base64Encode(*direct));

  size_t entries = 0;
  for (size_t i = 2; i < _vectors.size(); ++i) {
    auto& entry = _vectors[i];
    SCOPED_TRACE(entry["key"]);
    SecurityPlayerPrefs::SetString(entry["key"], entry["value"]);
    EXPECT_EQ(SecurityPlayerPrefs::EntryName(entry["key"]), entry["name"]);
    EXPECT_EQ(_store->GetString(entry["name"], ""), entry["stored"]);
    EXPECT_EQ(SecurityPlayerPrefs::GetString(entry["key"], "none"), entry["value"]);
    ++entries;
  }
  EXPECT_EQ(entries, 5u);
}

TEST_F(SecurityPlayerPrefsTest, IntRoundTripStoresOnlyHashedNameAndBase64) {
  SecurityPlayerPrefs::SetInt("Theme", 3);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", 0), 3);
  EXPECT_FALSE(_store->HasKey("Theme"));
  ASSERT_EQ(_store->Entries().size(), 1u);
  const auto& [name, value] = *_store->Entries().begin();
  EXPECT_EQ(name.size(), 32u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(protocol::crypto::Base64Decode(value).has_value());

  std::string first = RawValue("Theme");
  SecurityPlayerPrefs::SetInt("Theme", 3);
  EXPECT_EQ(RawValue("Theme"), first);  // a fixed vector: the same text each time
  SecurityPlayerPrefs::SetInt("Theme", -12);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", 0), -12);
}

TEST_F(SecurityPlayerPrefsTest, DamagedOrForeignEntriesReadAsDefault) {
  SecurityPlayerPrefs::SetString("BannerInfo", "https://example.test/b.png|https://example.test/app");
  std::string stored = RawValue("BannerInfo");
  std::string name = SecurityPlayerPrefs::EntryName("BannerInfo");

  struct Case {
    const char* what;
    std::string stored;
  };
  std::string flipped = stored;
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  // A value whose check sum belongs to other text: encrypt "abc" + hash of "abd".
  std::string wrongSum = SecurityPlayerPrefs::Encrypt("abc" + SecurityPlayerPrefs::MakeHash("abd"));
  std::vector<Case> cases = {
      {"one character altered", flipped},
      {"not base64", "%%%%"},
      {"shorter than the check sum", SecurityPlayerPrefs::Encrypt("short")},
      {"check sum of other text", wrongSum},
      {"cut short", stored.substr(0, 24)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    _store->SetString(name, c.stored);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("BannerInfo", "default"), "default");
  }
}

TEST_F(SecurityPlayerPrefsTest, TypedGettersFallBackToDefaults) {
  SecurityPlayerPrefs::SetBool("isSound", false);
  EXPECT_EQ(SecurityPlayerPrefs::GetString("isSound", ""), "False");
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool("isSound", true));
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("isSound", 7), 7);  // a boolean text is no number

  SecurityPlayerPrefs::SetString("isBGM", "tRuE");
  EXPECT_TRUE(SecurityPlayerPrefs::GetBool("isBGM", false));
  SecurityPlayerPrefs::SetString("isBGM", "yes");
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool("isBGM", false));

  SecurityPlayerPrefs::SetString("FBToken", "");
  EXPECT_EQ(SecurityPlayerPrefs::GetString("FBToken", "fallback"), "fallback");

  for (const char* text : {"12x", "", "99999999999", " ", "+", "+-5", "-", "--5", "0x10", "1e3"}) {
    SecurityPlayerPrefs::SetString("OpenCount", text);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 4), 4) << text;
  }
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("never written", 9), 9);
  for (auto [text, value] : {std::pair{"+7", 7}, std::pair{"-2147483648", INT32_MIN}, std::pair{"007", 7}}) {
    SecurityPlayerPrefs::SetString("OpenCount", text);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 4), value) << text;
  }
}

TEST_F(SecurityPlayerPrefsTest, DeleteKeyRemovesOnlyThatEntry) {
  SecurityPlayerPrefs::SetInt("Theme", 2);
  SecurityPlayerPrefs::SetInt("PlayCount", 5);
  SecurityPlayerPrefs::DeleteKey("Theme");
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", -1), -1);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), 5);
  EXPECT_EQ(_store->Entries().size(), 1u);
}

TEST_F(SecurityPlayerPrefsTest, ValuesSurviveReopeningTheStore) {
  SecurityPlayerPrefs::SetString("banner", "2026-12-22T20:00:00.0000000Z");
  SecurityPlayerPrefs::Uninstall();
  _store.reset();
  _store = std::make_unique<platform::PreferenceStore>(_dir);
  auto& secrets = _vectors[0];
  ASSERT_TRUE(SecurityPlayerPrefs::Install(_store.get(), {secrets["keypass"], secrets["cipherpass"],
                                                          *protocol::crypto::FromHex(secrets["salt"])}));
  EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "2026-12-22T20:00:00.0000000Z");
}

}  // namespace
}  // namespace game
