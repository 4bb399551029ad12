/*
 * Checks the primitives three ways: against vector files in the test data folder, against fixed
 * known answers, and by round trips with deliberately wrong sizes or damaged input. Vector lines
 * pass through DataLines and then Hex or Pairs, so a missing file or malformed hex fails the test
 * instead of leaving it with nothing to check. Refusals are asserted as an empty optional, since
 * the wrappers report bad arguments that way.
 */
#include "protocol/crypto.h"

#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/testing/vector_file.h"

namespace protocol::crypto {
namespace {

// Uses EXPECT because the fatal ASSERT macros work only in functions returning void. A test that
// indexes the result must therefore assert its size itself.
std::vector<std::string> DataLines(const std::string& name) {
  const auto file = platform::testing::VectorFolder(PROTOCOL_TESTDATA_DIR) / name;
  auto lines = platform::testing::VectorLines(file);
  EXPECT_FALSE(lines.empty()) << "no test data in " << file;
  return lines;
}

// Malformed hex marks the test failed but still returns an empty buffer, so check the length
// before building a fixed-size span over the result.
Bytes Hex(std::string_view hex) {
  auto bytes = FromHex(hex);
  EXPECT_TRUE(bytes) << hex;
  return bytes.value_or(Bytes{});
}

std::map<std::string, std::string> Pairs(const std::string& line) {
  return platform::testing::VectorFields(line);
}

TEST(Rijndael256, BlockVectorsBothWays) {
  const auto lines = DataLines("rijndael256-block.txt");
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string key_hex, plain_hex, cipher_hex;
    fields >> key_hex >> plain_hex >> cipher_hex;
    const Bytes key = Hex(key_hex), plain = Hex(plain_hex), cipher = Hex(cipher_hex);
    // A fixed 32-byte span over a shorter key would read past its end, so a wrong length has to
    // stop the test here.
    ASSERT_EQ(key.size(), 32u);
    const Rijndael256 rijndael(std::span<const uint8_t, 32>(key.data(), 32));
    std::array<uint8_t, 32> out{};
    rijndael.EncryptBlock(std::span<const uint8_t, 32>(plain.data(), 32), out);
    EXPECT_EQ(ToHex(out), cipher_hex);
    rijndael.DecryptBlock(std::span<const uint8_t, 32>(cipher.data(), 32), out);
    EXPECT_EQ(ToHex(out), plain_hex);
  }
}

TEST(Rijndael256, CbcChainsBlocksAndRefusesPartialBlocks) {
  const Bytes key(32, 7), iv(32, 9);
  // Three blocks with different contents, so the chain runs through a first, a middle and a last
  // block.
  Bytes plain(96);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i);
  const Bytes cipher = Rijndael256CbcEncrypt(key, iv, plain).value();
  // The first block is E(p0 ^ iv); each later block depends on the one before.
  const Rijndael256 block(std::span<const uint8_t, 32>(key.data(), 32));
  std::array<uint8_t, 32> first_in{}, first_out{};
  for (size_t i = 0; i < 32; ++i) first_in[i] = plain[i] ^ iv[i];
  block.EncryptBlock(first_in, first_out);
  EXPECT_TRUE(std::equal(first_out.begin(), first_out.end(), cipher.begin()));
  EXPECT_NE(Bytes(cipher.begin(), cipher.begin() + 32), Bytes(cipher.begin() + 32, cipher.begin() + 64));
  EXPECT_EQ(Rijndael256CbcDecrypt(key, iv, cipher), plain);
  // Zero is a whole number of blocks, and without padding nothing is added: the result is an
  // engaged, empty buffer rather than nullopt.
  EXPECT_EQ(Rijndael256CbcEncrypt(key, iv, {}), Bytes{});
  // Decryption keeps the last key's schedule per thread; a call with another key must not reuse it.
  const Bytes other(32, 8);
  EXPECT_NE(Rijndael256CbcDecrypt(other, iv, cipher), plain);
  EXPECT_EQ(Rijndael256CbcDecrypt(other, iv, Rijndael256CbcEncrypt(other, iv, plain).value()), plain);
  // The thread now holds the schedule of `other`, so this call has to expand the first key again.
  EXPECT_EQ(Rijndael256CbcDecrypt(key, iv, cipher), plain);

  // 31 and 33 lie on either side of one block. The 16-byte key and iv below are ordinary AES sizes
  // that this cipher must still refuse.
  EXPECT_FALSE(Rijndael256CbcEncrypt(key, iv, Bytes(31)));
  EXPECT_FALSE(Rijndael256CbcDecrypt(key, iv, Bytes(33)));
  EXPECT_FALSE(Rijndael256CbcEncrypt(Bytes(16), iv, plain));
  EXPECT_FALSE(Rijndael256CbcEncrypt(key, Bytes(16), plain));
}

// The settings store builds names and values from these primitives; the vectors pin every one.
TEST(Crypto, SettingsStoreVectors) {
  const auto lines = DataLines("secure-prefs.txt");
  ASSERT_GE(lines.size(), 3u);
  auto settings = Pairs(lines[0]);
  auto derived = Pairs(lines[1]);
  const Bytes salt = Hex(settings["salt"]);

  const Bytes key_name = Pbkdf2HmacSha1(settings["keypass"], salt, 1000, 16).value();
  const std::string salt_for_key = Base64Encode(key_name);
  EXPECT_EQ(salt_for_key, derived["saltForKey"]);
  // One derivation supplies both secrets: bytes 0 to 31 are the AES key and bytes 32 to 47 the iv.
  const Bytes cipher_bytes = Pbkdf2HmacSha1(settings["cipherpass"], salt, 1000, 48).value();
  EXPECT_EQ(ToHex(std::span(cipher_bytes).first(32)), derived["keys"]);
  EXPECT_EQ(ToHex(std::span(cipher_bytes).subspan(32)), derived["iv"]);
  const Bytes aes_key(cipher_bytes.begin(), cipher_bytes.begin() + 32);
  const Bytes aes_iv(cipher_bytes.begin() + 32, cipher_bytes.end());

  for (size_t i = 2; i < lines.size(); ++i) {
    auto entry = Pairs(lines[i]);
    const std::string value = entry["value"];
    // The salt is appended as its Base64 text, not as the 16 raw bytes, before hashing.
    EXPECT_EQ(Md5Hex(entry["key"] + salt_for_key), entry["name"]);
    const std::string plain = value + Md5Hex(value);
    const Bytes stored = Aes256CbcEncrypt(aes_key, aes_iv, AsBytes(plain)).value();
    // Key and iv are the same for all entries, so encryption is repeatable and the stored text can
    // be compared exactly.
    EXPECT_EQ(Base64Encode(stored), entry["stored"]) << entry["key"];
    const Bytes back = Aes256CbcDecrypt(aes_key, aes_iv, Base64Decode(entry["stored"]).value()).value();
    EXPECT_EQ(AsText(back), plain);
  }
}

// A leading word without "=" is not a field, a later "=" belongs to the value, and trailing spaces
// survive.
TEST(Crypto, VectorLinesKeepSpacesInsideValues) {
  EXPECT_EQ(
      Pairs("entry key=banner value=2027-01-05 10:11:12Z name=5f70 stored=a+b/=="),
      (std::map<std::string, std::string>{
          {"key", "banner"}, {"value", "2027-01-05 10:11:12Z"}, {"name", "5f70"}, {"stored", "a+b/=="}}));
  EXPECT_EQ(Pairs("key=x value=ends with  two spaces  "),
            (std::map<std::string, std::string>{{"key", "x"}, {"value", "ends with  two spaces  "}}));
}

TEST(Crypto, AesRejectsBadPaddingAndSizes) {
  const Bytes key(32, 1), iv(16, 2);
  Bytes cipher = Aes256CbcEncrypt(key, iv, AsBytes("sixteen bytes!!!")).value();
  EXPECT_EQ(cipher.size(), 32u);  // a full block of padding
  EXPECT_EQ(AsText(Aes256CbcDecrypt(key, iv, cipher).value()), "sixteen bytes!!!");
  // Padding is added even to empty input, giving one whole block.
  EXPECT_EQ(Aes256CbcEncrypt(key, iv, {})->size(), 16u);
  cipher.back() ^= 1;  // corrupts the padding of the last block
  EXPECT_FALSE(Aes256CbcDecrypt(key, iv, cipher));
  EXPECT_FALSE(Aes256CbcDecrypt(key, iv, Bytes(15)));
  EXPECT_FALSE(Aes256CbcEncrypt(Bytes(16), iv, Bytes(3)));
  EXPECT_FALSE(Aes256CbcEncrypt(key, Bytes(32), Bytes(3)));
}

TEST(Crypto, Md5AndPbkdf2KnownAnswers) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
  // RFC 6070, test 2.
  EXPECT_EQ(ToHex(Pbkdf2HmacSha1("password", AsBytes("salt"), 2, 20).value()),
            "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
}

TEST(Crypto, Base64AcceptsOnlyTheCanonicalForm) {
  // An empty optional in `bytes` means the text must be refused, which differs from "", an
  // accepted text that decodes to no bytes.
  struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},     {"QQ==", "A"},    {"QUI=", "AB"}, {"QUJD", "ABC"}, {"+/+/", "\xfb\xff\xbf"},
      {"QR==", {}}, {"QUJ=", {}},     {"QQ=", {}},    {"QQ", {}},      {"Q===", {}},
      {"=QQ=", {}}, {"QQ==QQ==", {}}, {" QQ==", {}},  {"QQ==\n", {}},  {"QU I=", {}},
      {"QQ-_", {}}, {"====", {}},
  };
  for (const Case& c : cases) {
    const auto decoded = Base64Decode(c.text);
    if (c.bytes) {
      ASSERT_TRUE(decoded) << c.text;
      EXPECT_EQ(AsText(*decoded), *c.bytes);
      EXPECT_EQ(Base64Encode(*decoded), c.text);
    } else {
      EXPECT_FALSE(decoded) << c.text;
    }
  }
  // The explicit length keeps the NUL bytes in the view. Eight characters pass the
  // multiple-of-four test, so it is the alphabet check that must refuse them.
  EXPECT_FALSE(Base64Decode(std::string_view("QUJD\0\0\0\0", 8)));
}

TEST(Crypto, HexAndRandom) {
  // Both letter cases are accepted: 7A is 7 * 16 + 10 = 122.
  EXPECT_EQ(FromHex("00ff7A"), (Bytes{0, 255, 122}));
  EXPECT_FALSE(FromHex("0"));
  EXPECT_FALSE(FromHex("0g"));
  std::array<uint8_t, 32> a{}, b{};
  ASSERT_TRUE(SecureRandom(a));
  ASSERT_TRUE(SecureRandom(b));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace protocol::crypto
