// Cryptographic primitives the client and the server share: Rijndael with a 256-bit block (written here,
// since no library offers a 32-byte block) and, through OpenSSL, AES-256-CBC, MD5, PBKDF2-HMAC-SHA1,
// Base64 and a secure random source. Stateless; safe on any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace protocol::crypto {

using Bytes = std::vector<uint8_t>;

inline constexpr size_t RIJNDAEL256_BLOCK_BYTES = 32;
inline constexpr size_t RIJNDAEL256_KEY_BYTES = 32;
inline constexpr size_t AES256_KEY_BYTES = 32;
inline constexpr size_t AES_BLOCK_BYTES = 16;

inline std::span<const uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
inline std::string AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Rijndael with a 256-bit key and a 256-bit block (14 rounds). Holds the expanded key schedule.
class Rijndael256 {
 public:
  explicit Rijndael256(std::span<const uint8_t, RIJNDAEL256_KEY_BYTES> key);

  void EncryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                    std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const;
  void DecryptBlock(std::span<const uint8_t, RIJNDAEL256_BLOCK_BYTES> in,
                    std::span<uint8_t, RIJNDAEL256_BLOCK_BYTES> out) const;

 private:
  static constexpr int ROUNDS = 14;
  // One word per state column and round; the decryption keys are those of the equivalent inverse cipher.
  std::array<uint32_t, 8 * (ROUNDS + 1)> _encryptKeys{};
  std::array<uint32_t, 8 * (ROUNDS + 1)> _decryptKeys{};
};

// CBC over Rijndael-256 without padding: `data` must be a whole number of 32-byte blocks and key and iv
// 32 bytes each, otherwise nullopt.
std::optional<Bytes> Rijndael256CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> data);
std::optional<Bytes> Rijndael256CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                           std::span<const uint8_t> data);

// AES-256-CBC with PKCS#7 padding (key 32 bytes, iv 16). Decrypt gives nullopt on bad padding or length.
std::optional<Bytes> Aes256CbcEncrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                      std::span<const uint8_t> data);
std::optional<Bytes> Aes256CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                      std::span<const uint8_t> data);

std::array<uint8_t, 16> Md5(std::span<const uint8_t> data);
// MD5 of the text's bytes as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view text);

// PBKDF2 (RFC 2898) with HMAC-SHA1; nullopt only if the library fails.
std::optional<Bytes> Pbkdf2HmacSha1(std::string_view password, std::span<const uint8_t> salt, int iterations,
                                    size_t length);

// Standard Base64 with "+", "/" and "=" padding.
std::string Base64Encode(std::span<const uint8_t> data);
// Accepts only the canonical encoding (no whitespace, padding exactly as Base64Encode writes it,
// unused bits zero), so each byte string has exactly one accepted text.
std::optional<Bytes> Base64Decode(std::string_view text);

std::string ToHex(std::span<const uint8_t> data);
std::optional<Bytes> FromHex(std::string_view hex);

// Fills `out` from the operating system's cryptographic generator; false if it cannot.
bool SecureRandom(std::span<uint8_t> out);

}  // namespace protocol::crypto
