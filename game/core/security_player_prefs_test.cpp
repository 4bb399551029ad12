/*
 * Runs the encrypted settings against a real PreferenceStore, checking them against recorded
 * vectors and damaging stored entries to see them read as defaults. The fixture gives each test
 * its own TempFolder and installs the store with the secrets from the first vector line. Tests
 * write through the public setters, then look beneath the encryption with RawValue or the store's
 * own entries. The installation is static state holding a bare pointer, so a test that reopens the
 * store must uninstall, drop the old store, open a new one and install again, in that order.
 */
#include "game/core/security_player_prefs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/log.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/vector_file.h"
#include "protocol/crypto.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// secure-prefs.txt: named fields per line: the secrets, the derived values, then the entries.
std::vector<std::map<std::string, std::string>> ReadVectors() {
  std::vector<std::map<std::string, std::string>> lines;
  for (const std::string& line : platform::testing::VectorLines(
           platform::testing::VectorFolder(CORVELLA_TESTDATA) / "secure-prefs.txt"))
    lines.push_back(platform::testing::VectorFields(line));
  return lines;
}

class SecurityPlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _vectors = ReadVectors();
    // One line of secrets, one of derived values and at least one entry. With fewer, indexes 0 and
    // 1 could fall outside the list or the loop over the entries would check nothing.
    ASSERT_GE(_vectors.size(), 3u);
    _dir = _folder.Path() / "prefs";
    _store = std::make_unique<platform::PreferenceStore>(_dir);
    // Not const, because the map's operator[] inserts what it does not find: a field name missing
    // from the line reads as an empty text.
    auto& secrets = _vectors[0];
    SecurityPlayerPrefsSettings settings{secrets["keypass"], secrets["cipherpass"],
                                         *protocol::crypto::FromHex(secrets["salt"])};
    ASSERT_TRUE(SecurityPlayerPrefs::Install(_store.get(), settings));
  }
  void TearDown() override {
    // The static class still points at the store, so it must let go before the reset destroys it.
    SecurityPlayerPrefs::Uninstall();
    _store.reset();
  }
  // Hashes the name as the vectors expect but reads the store directly, so the result is the
  // Base64 text as stored, or empty when there is no such entry.
  std::string RawValue(const std::string& key) {
    return _store->GetString(SecurityPlayerPrefs::EntryName(key), "");
  }

  std::vector<std::map<std::string, std::string>> _vectors;
  // Members are destroyed in reverse order, so the folder outlives a _store that is still open at
  // that point.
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

  for (size_t i = 2; i < _vectors.size(); ++i) {
    auto& entry = _vectors[i];
    SCOPED_TRACE(entry["key"]);
    SecurityPlayerPrefs::SetString(entry["key"], entry["value"]);
    EXPECT_EQ(SecurityPlayerPrefs::EntryName(entry["key"]), entry["name"]);
    // Looking under the recorded name ties both the hash and the cipher text to the vectors. The
    // round trip checked next would also pass if writing and reading shared the same mistake.
    EXPECT_EQ(_store->GetString(entry["name"], ""), entry["stored"]);
    EXPECT_EQ(SecurityPlayerPrefs::GetString(entry["key"], "none"), entry["value"]);
  }
}

TEST_F(SecurityPlayerPrefsTest, IntRoundTripStoresOnlyHashedNameAndBase64) {
  SecurityPlayerPrefs::SetInt("Theme", 3);
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", 0), 3);
  EXPECT_FALSE(_store->HasKey("Theme"));
  ASSERT_EQ(_store->Entries().size(), 1u);
  const auto& [name, value] = *_store->Entries().begin();
  // An MD5 sum is 16 bytes, which gives 32 hexadecimal digits.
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
  // Swapping to 'A' or 'B' always changes the character and stays within the Base64 alphabet.
  // Character 5 carries bits of bytes 3 and 4, inside the first cipher block. The 51-character
  // value plus 32 digits of check sum is 83 bytes, padded to 96, so the padding in the sixth block
  // still decrypts cleanly and only the check sum can expose the change.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  // A value whose check sum belongs to other text: encrypt "abc" + hash of "abd".
  std::string wrongSum = SecurityPlayerPrefs::Encrypt("abc" + SecurityPlayerPrefs::MakeHash("abd"));
  // The cases stop at different stages: "%%%%" fails as Base64, 24 characters decode to 18 bytes,
  // which is no multiple of the 16-byte block, and "short" decrypts to 5 characters where the
  // check sum alone needs 32.
  std::vector<Case> cases = {
      {"one character altered", flipped},
      {"not base64", "%%%%"},
      {"shorter than the check sum", SecurityPlayerPrefs::Encrypt("short")},
      {"check sum of other text", wrongSum},
      {"cut short", stored.substr(0, 24)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written past the encryption and under the same hashed name, so each case replaces the one
    // before.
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
  // The default is false here, so a parser that took "yes" for true would be noticed.
  SecurityPlayerPrefs::SetString("isBGM", "yes");
  EXPECT_FALSE(SecurityPlayerPrefs::GetBool("isBGM", false));

  SecurityPlayerPrefs::SetString("FBToken", "");
  // A stored empty text cannot be told from an absent entry: both give the default.
  EXPECT_EQ(SecurityPlayerPrefs::GetString("FBToken", "fallback"), "fallback");

  // The whole text must be one decimal number with at most one sign and must fit 32 bits;
  // 99999999999 is above 2147483647.
  for (const char* text : {"12x", "", "99999999999", " ", "+", "+-5", "-", "--5", "0x10", "1e3"}) {
    SecurityPlayerPrefs::SetString("OpenCount", text);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 4), 4) << text;
  }
  EXPECT_EQ(SecurityPlayerPrefs::GetInt("never written", 9), 9);
  // A leading plus and leading zeros are accepted. The magnitude of INT32_MIN, 2147483648, does
  // not fit a positive int32_t, so the sign has to be taken into account while converting.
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
  // Counting entries shows that the deleted one left the store, not merely that it reads as the
  // default.
  EXPECT_EQ(_store->Entries().size(), 1u);
}

TEST_F(SecurityPlayerPrefsTest, ValuesSurviveReopeningTheStore) {
  SecurityPlayerPrefs::SetString("banner", "2026-12-22T20:00:00.0000000Z");
  SecurityPlayerPrefs::Uninstall();
  _store.reset();
  // A new object on the same folder, so the value can only come from what was saved there; the
  // same secrets derive the same names and key again.
  _store = std::make_unique<platform::PreferenceStore>(_dir);
  auto& secrets = _vectors[0];
  ASSERT_TRUE(SecurityPlayerPrefs::Install(_store.get(), {secrets["keypass"], secrets["cipherpass"],
                                                          *protocol::crypto::FromHex(secrets["salt"])}));
  EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "2026-12-22T20:00:00.0000000Z");
}

// One damaged entry in the file costs that setting only; the others read as before, the loss is
// logged by the setting's name, and the file holds only what verified.
TEST_F(SecurityPlayerPrefsTest, DamagedFileKeepsEverySettingThatStillVerifies) {
  SecurityPlayerPrefs::SetInt("Theme", 3);
  SecurityPlayerPrefs::SetInt("PlayCount", 5);
  SecurityPlayerPrefs::SetBool("isSound", false);
  SecurityPlayerPrefs::SetString("banner", "2027-01-05 10:11:12Z");
  // Taken while the store is open, to find each entry's text in the file later.
  const std::string theme = RawValue("Theme");
  const std::string playCount = RawValue("PlayCount");
  SecurityPlayerPrefs::Uninstall();
  _store.reset();
  const fs::path file = _dir / platform::PreferenceStore::FILE_NAME;
  std::stringstream good;
  good << std::ifstream(file, std::ios::binary).rdbuf();

  std::string altered = good.str();
  // Ten characters in is still the first cipher block, so the Base64 stays valid and the value
  // fails only when it is verified.
  const size_t at = altered.find(theme) + 10;
  altered[at] = altered[at] == 'A' ? 'B' : 'A';
  std::string unreadable = good.str();
  // Puts a backslash and a q in front of the PlayCount value, damaging the line itself instead of
  // the encrypted text.
  unreadable.insert(unreadable.find(playCount), "\\q");
  const struct {
    const char* what;
    std::string text;
    const char* lost;
  } cases[] = {{"one character of a value altered", altered, "Theme"},
               {"a line that no longer reads", unreadable, "PlayCount"}};
  auto& secrets = _vectors[0];
  const SecurityPlayerPrefsSettings settings{secrets["keypass"], secrets["cipherpass"],
                                             *protocol::crypto::FromHex(secrets["salt"])};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // store opens it. Opening it also truncates, which puts back all four entries after the
    // previous case.
    std::ofstream(file, std::ios::binary) << c.text;
    std::vector<std::string> log;
    // Set before the store is opened, so messages from both the opening and the installation are
    // collected.
    auto previous = platform::SetLogSink([&](platform::LogLevel, const std::string& m) { log.push_back(m); });
    _store = std::make_unique<platform::PreferenceStore>(_dir);
    ASSERT_TRUE(SecurityPlayerPrefs::Install(_store.get(), settings));
    platform::SetLogSink(previous);

    EXPECT_EQ(_store->Entries().size(), 3u);
    // -1 was not stored for either number, so it can only be the default of a lost setting.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Theme", -1), std::string(c.lost) == "Theme" ? -1 : 3);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", -1), std::string(c.lost) == "PlayCount" ? -1 : 5);
    EXPECT_FALSE(SecurityPlayerPrefs::GetBool("isSound", true));
    EXPECT_EQ(SecurityPlayerPrefs::GetString("banner", ""), "2027-01-05 10:11:12Z");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find(std::string("lost to the damaged file: \"") + c.lost + "\""), std::string::npos)
        << log[1];
    SecurityPlayerPrefs::Uninstall();
    _store.reset();
    // The next start finds a whole file with the three that verified.
    EXPECT_EQ(platform::PreferenceStore(_dir).Entries().size(), 3u);
  }
  ASSERT_TRUE(
      SecurityPlayerPrefs::Install(_store.get(), settings));  // TearDown's uninstall has a store to drop
}

}  // namespace
}  // namespace game
