/*
 * Tests the info cipher with recorded vectors, fresh round trips and damaged texts. The recorded
 * ones are decrypted and then encrypted again with their own vector through FixedRandom, so both
 * directions are compared exactly. The refusal test starts from one good text and either changes
 * its decoded bytes or seals a plaintext of its own choice, which lets it reach the checks before
 * and after the cipher separately.
 */
#include "protocol/security_network.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/vector_file.h"
#include "protocol/crypto.h"

namespace protocol {
namespace {

// Exactly 32 characters, the one key length that Encrypt and Decrypt accept.
constexpr std::string_view KEY = "q7w8e9r0t1y2u3i4o5p6a7s8d9f0g1h2";

struct Vector {
  std::string key, plain, text;
};

// Reads one vector per line, as key, plaintext and Base64 text with tabs between them. A malformed
// line fails the test but the remaining lines are still read.
std::vector<Vector> InfoVectors() {
  const auto file = platform::testing::VectorFolder(PROTOCOL_TESTDATA_DIR) / "info-cipher.tsv";
  std::vector<Vector> out;
  for (const std::string& line : platform::testing::VectorLines(file)) {
    // Testing b alone is enough: without a first tab a is npos, a + 1 wraps to 0, and the second
    // search finds nothing either.
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (b == std::string::npos) {
      ADD_FAILURE() << "not key<TAB>plain<TAB>text: " << line;
      continue;
    }
    out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

// A source that hands out a fixed vector, so an encryption can be compared byte for byte.
SecurityNetwork::RandomSource FixedRandom(crypto::Bytes iv) {
  // The vector is captured by value, so the source can outlive the argument it was made from. A
  // request for another length counts as a failing source.
  return [iv](std::span<uint8_t> out) {
    if (out.size() != iv.size()) return false;
    std::copy(iv.begin(), iv.end(), out.begin());
    return true;
  };
}

TEST(SecurityNetwork, DecryptsEveryVectorAndEncryptsItBackWithItsVector) {
  const auto vectors = InfoVectors();
  // Without this, an empty vector file would let the loop below pass without checking anything.
  ASSERT_FALSE(vectors.empty());
  for (const Vector& v : vectors) {
    EXPECT_EQ(SecurityNetwork::Decrypt(v.text, v.key), v.plain);
    const crypto::Bytes all = crypto::Base64Decode(v.text).value();
    // The vector is the last 32 bytes of the decoded text; feeding it back in makes Encrypt
    // repeatable.
    const crypto::Bytes iv(all.end() - 32, all.end());
    EXPECT_EQ(SecurityNetwork::Encrypt(v.plain, v.key, FixedRandom(iv)), v.text) << v.plain;
  }
}

TEST(SecurityNetwork, LengthFollowsWholeBlocks) {
  struct Case {
    size_t message_bytes, text_length;
  };
  // The length is that of the padded blocks plus the 41-byte tail, in Base64. One byte gives 32 +
  // 41 = 73 bytes, or 25 groups of four, 100 characters; 33 bytes give 64 + 41 = 105 and 140
  // characters. An empty message has no block at all: 41 bytes, 56 characters.
  for (const Case& c : {Case{0, 56}, Case{1, 100}, Case{31, 100}, Case{32, 100}, Case{33, 140}, Case{64, 140},
                        Case{65, 184}}) {
    const auto text = SecurityNetwork::Encrypt(std::string(c.message_bytes, 'm'), KEY);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), c.text_length) << c.message_bytes;
    EXPECT_EQ(SecurityNetwork::Decrypt(*text, KEY), std::string(c.message_bytes, 'm'));
  }
  // Multi-byte characters count in bytes: 11 three-byte stars are 33 bytes.
  std::string stars;
  for (int i = 0; i < 11; ++i) stars += "\u2b50";
  EXPECT_EQ(SecurityNetwork::Encrypt(stars, KEY)->size(), 140u);
}

TEST(SecurityNetwork, EveryCallDrawsAFreshVector) {
  const auto first = SecurityNetwork::Encrypt("12::3::4", KEY).value();
  const auto second = SecurityNetwork::Encrypt("12::3::4", KEY).value();
  EXPECT_NE(first, second);
  const auto a = crypto::Base64Decode(first).value(), b = crypto::Base64Decode(second).value();
  // Message and key are the same in both calls, so the vector is what has to differ; here the two
  // tails are compared on their own.
  EXPECT_NE(crypto::Bytes(a.end() - 32, a.end()), crypto::Bytes(b.end() - 32, b.end()));
  EXPECT_EQ(SecurityNetwork::Decrypt(first, KEY), "12::3::4");
  EXPECT_EQ(SecurityNetwork::Decrypt(second, KEY), "12::3::4");
}

TEST(SecurityNetwork, EncryptFailsWithoutKeyOrRandomness) {
  EXPECT_FALSE(SecurityNetwork::Encrypt("x", "short"));
  EXPECT_FALSE(SecurityNetwork::Encrypt("x", std::string(33, 'k')));
  EXPECT_FALSE(SecurityNetwork::Encrypt("x", KEY, [](std::span<uint8_t>) { return false; }));
}

TEST(SecurityNetwork, DecryptRefusesAnythingEncryptCannotProduce) {
  const std::string good = SecurityNetwork::Encrypt("42::7", KEY).value();
  crypto::Bytes raw = crypto::Base64Decode(good).value();
  auto encode = [](crypto::Bytes bytes) { return crypto::Base64Encode(bytes); };
  // Applies a change to a copy of the good bytes, so each case carries only its own damage.
  auto with = [&](auto change) {
    crypto::Bytes copy = raw;
    change(copy);
    return encode(copy);
  };
  // Encrypts a chosen plaintext block by block, to reach the checks that come after the cipher.
  auto sealed = [&](std::string_view plain) {
    // Builds the same layout as Encrypt with a constant vector. Block size, marker and cipher are
    // then in order, which leaves the plaintext as the reason for a refusal.
    crypto::Bytes padded((plain.size() + 31) / 32 * 32, 0);
    std::copy(plain.begin(), plain.end(), padded.begin());
    const crypto::Bytes iv(32, 5);
    crypto::Bytes out = crypto::Rijndael256CbcEncrypt(crypto::AsBytes(KEY), iv, padded).value();
    out.insert(out.end(), SecurityNetwork::MARKER.begin(), SecurityNetwork::MARKER.end());
    out.insert(out.end(), iv.begin(), iv.end());
    return encode(out);
  };
  // The good text holds 73 bytes: one block, the marker and the vector. Cutting its last four
  // characters drops the final byte. Index size - 33 is the byte just before the vector, the last
  // one of the marker. The NUL case gives its length explicitly because a plain literal would end
  // at the NUL. The last text stays a multiple of four characters while exceeding the length
  // limit.
  const std::string cases[] = {
      "",
      good + "\n",
      good.substr(0, good.size() - 4),
      "%" + good.substr(1),
      with([](crypto::Bytes& b) { b.pop_back(); }),           // 40-byte tail
      with([](crypto::Bytes& b) { b.push_back(0); }),         // 42-byte tail
      with([](crypto::Bytes& b) { b.erase(b.begin()); }),     // partial block
      with([](crypto::Bytes& b) { b[b.size() - 33] ^= 1; }),  // marker damaged
      sealed("ab\xff"),                                       // not UTF-8
      sealed("a\xc0\xafz"),                                   // overlong
      sealed("a\xed\xa0\x80"),                                // surrogate
      sealed(std::string_view("a\0b", 3)),                    // NUL inside
      std::string(SecurityNetwork::MAX_TEXT_LENGTH + 4, 'A'),
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FALSE(SecurityNetwork::Decrypt(cases[i], KEY)) << "case " << i;
  }
  // Marker and vector alone are the empty message, which is valid.
  EXPECT_EQ(SecurityNetwork::Decrypt(with([](crypto::Bytes& b) { b.erase(b.begin(), b.begin() + 32); }), KEY),
            "");
  // The counterpart to the refusals: sealed can also produce a text that is accepted, so those
  // cases did not fail because of how it builds them.
  EXPECT_EQ(SecurityNetwork::Decrypt(sealed("ok \u2b50"), KEY), "ok \u2b50");
  // A wrong key turns the text into bytes that are not clean UTF-8.
  EXPECT_FALSE(SecurityNetwork::Decrypt(good, "00000000000000000000000000000000"));
  EXPECT_FALSE(SecurityNetwork::Decrypt(good, "short"));
}

}  // namespace
}  // namespace protocol
